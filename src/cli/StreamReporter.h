#pragma once

#include <cstdio>
#include <string>

#include "builder/PageBuilder.h"

// A build's reporter for the command line: the information message on standard output,
// warnings on standard error, each as its text on a line of its own. On a terminal the
// progress shows on standard error as a percentage that updates in place.
class StreamReporter : public leafwright::BuildReporter {
public:
    StreamReporter(std::FILE* out, std::FILE* err, bool showProgress);
    ~StreamReporter() override;

    void Progress(int percent) override;
    void Warning(const std::string& text) override;
    void Information(const std::string& text) override;

    // Clears the progress line, so what follows starts on a clean line.
    void ClearProgress();

private:
    std::FILE* out_;
    std::FILE* err_;
    bool showProgress_;
    int shown_ = -1; // the percentage on screen, -1 when none
};
