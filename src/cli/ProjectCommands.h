#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/ProjectSettings.h"
#include "cli/Commands.h"
#include "store/ProjectFields.h"

// The commands of leafwright-cli that read and change saved projects. Every change goes through
// ProjectStore, as the window's do: the same checks, messages and file handling.
//
//   list [--json]                            name, last run and output folder of every project
//   show NAME [--json]                       every setting, in the order of the projects file
//   new NAME [--from OTHER] [KEY=VALUE ...]  a project with the window's start values (or a
//                                            copy of OTHER), changed by the values given
//   set NAME KEY=VALUE ...                   changes settings
//   rename OLD NEW
//   delete NAME [--yes]                      asks first, on a terminal, unless --yes
//
// show prints "Key=value" a line. A value of several lines (a memo, the feeds one a line)
// continues on the following lines, each begun with a TAB; a memo ending in a line break ends
// with a line holding the TAB alone. --json prints one object: text as strings, ContentType,
// PrefixType, AllPage, CharsPerPage and HeaderOnPage as numbers (a count whose text is no whole
// number as null), FeedsList as an array of strings (bytes that are not UTF-8 as U+FFFD). list
// --json gives LastRun as stored and lastRunUtc, the same moment in ISO 8601 UTC.
//
// In KEY=VALUE the key is a key of the projects file, letters in either case. A memo's value
// (AffiliateCodes, FormCode, BottomLinks, KeywordLinks) or FeedsList written as @FILE is read
// from FILE; line breaks in a value may be LF or CR LF; FeedsList takes one address a line.

namespace leafwright {

class ProjectStore;

// Where a command talks. `in` answers the question of delete when `inIsTerminal`.
struct CommandStreams {
    std::FILE* out;
    std::FILE* err;
    std::FILE* in;
    bool inIsTerminal;
};

// Runs `command` (one of the six above) with its operands and options. Returns 0 done, 1 a
// delete not confirmed, 2 an error (its message on err) or a usage error. Throws
// LeafwrightError when Projects.ini can't be read.
int RunProjectCommand(const std::string& command, const cli::CommandArguments& arguments, ProjectStore& store,
    const CommandStreams& streams);

// "No project named "NAME" in "…/Projects.ini"": what every command says of a name it does
// not find.
std::string NoProjectMessage(const ProjectStore& store, const std::string& name);

// The LastRun stamp `lastRun` as stored, in ISO 8601 UTC ("2026-12-15T18:47:36Z"); nothing for
// "N/A" or a stamp not in the formats of this locale (LastRunTime).
std::optional<std::string> LastRunUtc(const std::string& lastRun);

// The value of `field` in `settings` as show prints it after "Key=" (LF between lines, before
// the continuation TABs are put in).
std::string FieldText(const ProjectSettings& settings, const ProjectField& field);

} // namespace leafwright
