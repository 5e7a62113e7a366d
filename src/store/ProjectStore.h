#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/ProjectSettings.h"
#include "base/WarningSink.h"

enum class SaveOutcome {
    Written, // the project is on disk
    BlankName, // the name was refused as blank; the warning was sent; nothing written
    WriteFailed, // Projects.ini could not be written; the store's warning was sent
};

// One row of the saved-projects list.
struct ProjectRow {
    std::string name; // the section's name as stored
    std::string lastRun; // LastRun, "N/A" when missing
    std::string outputLocation; // OutputLocation, empty when missing
};

// The owner of appFolder/Projects.ini. Keeps nothing between calls: every operation opens
// its own store on the file and closes it before it returns. Operations throw
// LeafwrightError when the file exists but can't be read.
class ProjectStore {
public:
    ProjectStore(std::filesystem::path appFolder, WarningSink warn);

    std::filesystem::path FilePath() const;

    // Writes `settings` under settings.ProjectName (untrimmed) with the nineteen keys, and
    // PublishTo when it is set.
    // `beforeWrite` runs after the blank-name check and before the file is touched: the
    // window appends its saved-projects row there.
    SaveOutcome SaveProject(const ProjectSettings& settings, const std::function<void()>& beforeWrite = {});

    // The project stored under `name`; a missing section gives every field's empty default
    // (ContentType and PrefixType 0, HeaderOnPage empty).
    ProjectSettings LoadProject(const std::string& name) const;

    // Writes one value; on disk when the call returns, or the write-failure warning was sent.
    void WriteValue(const std::string& section, const std::string& key, const std::string& value);

    // Every section in file order with its LastRun and OutputLocation.
    std::vector<ProjectRow> ListProjects() const;

    // Whether a section of that name exists (letter case ignored).
    bool HasProject(const std::string& name) const;

    // Erases the section of that name (letter case ignored); a missing one writes nothing.
    void DeleteProject(const std::string& name);

private:
    std::filesystem::path appFolder_;
    WarningSink warn_;
};

// The list encoding of Projects.ini: every CR LF becomes "~$~" (and back).
std::string EncodeListValue(const std::string& text);
std::string DecodeListValue(const std::string& value);
