#include "cli/StreamReporter.h"

StreamReporter::StreamReporter(std::FILE* out, std::FILE* err, bool showProgress)
    : out_(out)
    , err_(err)
    , showProgress_(showProgress)
{
}

StreamReporter::~StreamReporter()
{
    ClearProgress();
}

void StreamReporter::Progress(int percent)
{
    // A build reports once per page; the terminal only hears of a change.
    if (!showProgress_ || percent == shown_)
        return;
    std::fprintf(err_, "\r%3d%%", percent);
    std::fflush(err_);
    shown_ = percent;
}

void StreamReporter::ClearProgress()
{
    if (shown_ < 0)
        return;
    std::fputs("\r    \r", err_);
    std::fflush(err_);
    shown_ = -1;
}

void StreamReporter::Warning(const std::string& text)
{
    ClearProgress();
    std::fwrite(text.data(), 1, text.size(), err_);
    std::fputc('\n', err_);
    std::fflush(err_);
}

void StreamReporter::Information(const std::string& text)
{
    ClearProgress();
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
}
