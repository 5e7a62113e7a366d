#pragma once

#include <filesystem>
#include <string>

#include "builder/ProjectSettings.h"

// What a build tells the one who started it. The window fills it with its progress bar and
// message boxes, the command-line tool with its streams.
class BuildReporter {
public:
    virtual ~BuildReporter() = default;
    // Progress from 0 to 100.
    virtual void Progress(int percent) = 0;
    // Called once per page: let pending work (repaints, clicks) run.
    virtual void ProcessEvents() {}
    // A check stopped the build, or the store could not write; box titled "Warning".
    virtual void Warning(const std::string& text) = 0;
    // The final count; box titled "Information".
    virtual void Information(const std::string& text) = 0;
};

enum class BuildStatus {
    Built,   // the site is written and its page count was reported
    Stopped, // a check, or the zero-page case, stopped the build with a warning
};

struct BuildResult {
    BuildStatus status = BuildStatus::Stopped;
    long long pageCount = 0;
};

// Builds the site from `settings` (a copy taken when the build starts) and stamps LastRun in
// the section `projectName` of appFolder/Projects.ini. Any other failure throws
// LeafwrightError naming the file and the system's reason; a second build while one runs
// throws as well.
BuildResult BuildPages(const ProjectSettings& settings, const std::string& projectName,
                       const std::filesystem::path& appFolder, BuildReporter& reporter);
