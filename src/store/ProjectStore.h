#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/FolderLock.h"
#include "base/ProjectSettings.h"
#include "base/WarningSink.h"

namespace leafwright {

enum class SaveOutcome {
    Written, // the project is on disk
    BlankName, // the name was refused as blank; the warning was sent; nothing written
    BadName, // the name holds a control character (NameFault); the warning was sent; nothing written
    WriteFailed, // Projects.ini could not be written; the store's warning was sent
};

// One row of the saved-projects list.
struct ProjectRow {
    std::string name; // the section's name as stored
    std::string lastRun; // LastRun, "N/A" when missing
    std::string outputLocation; // OutputLocation, empty when missing
};

// A row as the list is read: the same texts, viewed for the length of the call that gives it.
struct ProjectRowView {
    std::string_view name;
    std::string_view lastRun;
    std::string_view outputLocation;
};

// The owner of dataFolder/Projects.ini. Keeps nothing between calls: every operation opens
// its own store on the file and closes it before it returns. Operations throw
// LeafwrightError when the file exists but can't be read.
class ProjectStore {
public:
    ProjectStore(std::filesystem::path dataFolder, WarningSink warn);

    std::filesystem::path FilePath() const;

    // Writes `settings` under settings.ProjectName (untrimmed) with every key of the table
    // (ProjectFields; PublishTo only when it is set) and LastRun. A blank name, or one that
    // NameFault refuses, is refused with a warning and writes nothing.
    // `beforeWrite` runs after the blank-name check and before the file is touched: the
    // window appends its saved-projects row there.
    SaveOutcome SaveProject(const ProjectSettings& settings, const std::function<void()>& beforeWrite = {});

    // The project stored under `name`; a missing section gives every field's empty default
    // (ContentType and PrefixType 0, HeaderOnPage empty).
    ProjectSettings LoadProject(const std::string& name) const;

    // Writes one value into the section `section`, which must exist: a section that is missing
    // (deleted or renamed since the caller looked, as under a running build's LastRun stamp) is
    // never made again, and false is returned with nothing written. Otherwise the value is on
    // disk when the call returns, or the write-failure warning was sent; true either way.
    bool WriteValue(const std::string& section, const std::string& key, const std::string& value);

    // Every section in file order with its LastRun and OutputLocation.
    std::vector<ProjectRow> ListProjects() const;
    // The same rows, given one at a time while the file is read front to back through a small
    // buffer (TIniSectionReader): a list of any length costs no memory for the file. Throws
    // LeafwrightError when the file exists but can't be read, possibly after some rows.
    void ForEachProject(const std::function<void(const ProjectRowView&)>& row) const;

    // Whether a section of that name exists (letter case ignored).
    bool HasProject(const std::string& name) const;

    // Erases the section of that name (letter case ignored); a missing one writes nothing.
    // WriteFailed when Projects.ini could not be written (the project is still there).
    SaveOutcome DeleteProject(const std::string& name);

    // SaveProject for a project that must be new: throws LeafwrightError naming the project,
    // writing nothing, when a section of that name exists (letter case ignored), found on the
    // same reading of the file that the write starts from.
    SaveOutcome CreateProject(const ProjectSettings& settings);

    // Reads the project stored under `name`, lets `change` alter its settings and writes them
    // back as SaveProject does (LastRun "N/A" included), all from one reading of the file, so
    // a change that another writer made to the file before that reading is kept. The section
    // keeps its name; a blank ProjectName key is given the section's name. Throws
    // LeafwrightError naming the project when there is no such section (nothing written), and
    // whatever `change` throws (nothing written either).
    SaveOutcome UpdateProject(const std::string& name, const std::function<void(ProjectSettings&)>& change);

    // Gives the project `oldName` the name `newName`: its section's header and its ProjectName
    // key; the section keeps its place, its other keys and LastRun. A change of letter case
    // only is a rename too. Throws LeafwrightError, writing nothing, when `oldName` has no
    // section, `newName` is blank or refused by NameFault, or another project already bears
    // `newName`.
    SaveOutcome RenameProject(const std::string& oldName, const std::string& newName);

    // Every change of Projects.ini (read, change, write) happens under a lock on the app folder
    // that binds every process and thread, and re-reads the file once it holds the lock, so no
    // change is lost to another writer's. A lock held longer than this by another holder stops
    // the change with an error that says so (LeafwrightError). 10 seconds unless set.
    static void SetLockWait(std::chrono::milliseconds wait);

private:
    leafwright::FolderLock LockForChange() const;
    static std::chrono::milliseconds lockWait_;

    std::filesystem::path dataFolder_;
    WarningSink warn_;
};

// Why `name` can't be a project's name, as a message that names the rule; empty when it can.
// A name is one line of plain text: no line break, tab or other control character (below 32,
// or 127). Blank names are refused on their own terms (SaveProject).
std::string NameFault(std::string_view name);

// The list encoding of Projects.ini: every CR LF becomes "~$~" (and back).
std::string EncodeListValue(const std::string& text);
std::string DecodeListValue(const std::string& value);

} // namespace leafwright
