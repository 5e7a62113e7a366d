/*
 * Each reporter call appends its argument to the matching public vector, so a test can read back
 * what a build reported, in call order.
 */
#include "RecordingBuildReporter.h"

void RecordingBuildReporter::Progress(int percent)
{
    progress.push_back(percent);
}

void RecordingBuildReporter::ProcessEvents()
{
    ++events;
    // With no callback set, the call is only counted.
    if (onEvents)
        onEvents(events);
}

void RecordingBuildReporter::Warning(const std::string& text)
{
    warnings.push_back(text);
}

void RecordingBuildReporter::Information(const std::string& text)
{
    information.push_back(text);
}
