#pragma once

#include <span>
#include <string>
#include <vector>

#include "base/ProjectSettings.h"

namespace leafwright {

// How a field is held in Projects.ini.
enum class FieldKind {
    Line, // one line of text; a line break in it is stored as the list marker
    Integer, // a decimal whole number, written by WriteInteger
    Memo, // lines joined by the list marker "~$~"
    Feeds, // a list of items, each followed by a line break, then list-encoded
    OptionalLine, // a Line kept only when not empty: files of projects without it keep their form
};

// One key of a project's section and the member of ProjectSettings it holds. Exactly one of
// the three member pointers is set, the one `kind` names (text for Line, OptionalLine and Memo).
struct ProjectField {
    const char* key;
    FieldKind kind;
    std::string ProjectSettings::*text = nullptr;
    int ProjectSettings::*number = nullptr;
    std::vector<std::string> ProjectSettings::*list = nullptr;
};

// Every setting of a project in the order Projects.ini stores them. LastRun, the build's
// stamp, follows them in the file and is not part of the settings.
std::span<const ProjectField> ProjectFields();

// The field whose key is `key` (letter case ignored, as in the INI store), or nullptr.
const ProjectField* FindProjectField(std::string_view key);

} // namespace leafwright
