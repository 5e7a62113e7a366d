#pragma once

#include <functional>
#include <string>
#include <vector>

#include "builder/PageBuilder.h"

// A build reporter that keeps everything a build tells it, for tests to look at afterwards.
// Notices go to `warnings`, as they do for a front end that does not tell them apart.
class RecordingBuildReporter : public leafwright::BuildReporter {
public:
    void Progress(int percent) override;
    // Counts the call (once per page) and then runs `onEvents` with the count so far.
    void ProcessEvents() override;
    void Warning(const std::string& text) override;
    void Information(const std::string& text) override;

    std::vector<int> progress;
    int events = 0;
    std::function<void(int events)> onEvents;
    std::vector<std::string> warnings;
    std::vector<std::string> information;
};
