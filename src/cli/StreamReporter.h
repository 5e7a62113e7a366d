#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "builder/PageBuilder.h"

// A build's reporter for the command line: the information message on standard output,
// warnings on standard error, each as a message of leafwright-cli (cli/CliOutput.h). On a
// terminal the progress shows on standard error as a percentage that updates in place, until
// the final message: the reset to 0 that follows it is the window's, not the terminal's.
// With `json` the information message is kept for the JSON result instead of printed, and
// the warnings are kept besides.
class StreamReporter : public leafwright::BuildReporter {
public:
    StreamReporter(std::FILE* out, std::FILE* err, bool showProgress, bool json = false);
    ~StreamReporter() override;

    void Progress(int percent) override;
    void Warning(const std::string& text) override;
    void Information(const std::string& text) override;

    // Clears the progress line, so what follows starts on a clean line.
    void ClearProgress();

    // Every warning and notice of the build, in order.
    const std::vector<std::string>& Warnings() const { return warnings_; }

private:
    std::FILE* out_;
    std::FILE* err_;
    bool showProgress_;
    bool json_;
    bool finished_ = false; // the final message is out
    int shown_ = -1; // the percentage on screen, -1 when none
    std::vector<std::string> warnings_;
};
