/*
 * Draws a build's percentage on the error stream, redrawing it only when it changes and not at all
 * once the final information message is out. Warnings and that message clear the line first.
 */
#include "cli/StreamReporter.h"

#include "cli/CliOutput.h"

StreamReporter::StreamReporter(std::FILE* out, std::FILE* err, bool showProgress, bool json)
    : out_(out)
    , err_(err)
    , showProgress_(showProgress)
    , json_(json)
{
}

StreamReporter::~StreamReporter()
{
    ClearProgress();
}

void StreamReporter::Progress(int percent)
{
    // A build reports once per page; the terminal only hears of a change.
    if (!showProgress_ || finished_ || percent == shown_)
        return;
    std::fprintf(err_, "\r%3d%%", percent);
    std::fflush(err_);
    shown_ = percent;
}

void StreamReporter::ClearProgress()
{
    if (shown_ < 0)
        return;
    // Four spaces cover the widest text "%3d%%" draws, "100%".
    std::fputs("\r    \r", err_);
    std::fflush(err_);
    shown_ = -1;
}

void StreamReporter::Warning(const std::string& text)
{
    ClearProgress();
    warnings_.push_back(text);
    leafwright::cli::PrintMessage(err_, text);
}

void StreamReporter::Information(const std::string& text)
{
    ClearProgress();
    finished_ = true;
    if (!json_)
        leafwright::cli::PrintLine(out_, text);
}
