#pragma once

#include <span>
#include <string>
#include <string_view>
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

// What a value typed for a field must be beyond its kind.
enum class FieldCheck {
    None,
    Renamed, // ProjectName: changed by renaming the project, never set
    Choice, // an Integer given by number or by one of its names (`choices`)
    CountFrom1, // a Line holding a whole number of 1 or more (CharsPerPage)
    CountFrom0, // a Line holding a whole number of 0 or more (HeaderOnPage)
    SiteAddress, // a Line that is blank or a web address (SiteBase)
    PublishAddress, // a Line that is empty or a publishing address (ParsePublishAddress)
};

// One key of a project's section and the member of ProjectSettings it holds. Exactly one of
// the three member pointers is set, the one `kind` names (text for Line, OptionalLine and Memo).
struct ProjectField {
    const char* key;
    FieldKind kind;
    std::string ProjectSettings::*text = nullptr;
    int ProjectSettings::*number = nullptr;
    std::vector<std::string> ProjectSettings::*list = nullptr;
    FieldCheck check = FieldCheck::None;
    std::span<const char* const> choices = {}; // Choice: the names of 0, 1, ...
};

// Every setting of a project in the order Projects.ini stores them. LastRun, the build's
// stamp, follows them in the file and is not part of the settings.
std::span<const ProjectField> ProjectFields();

// The field whose key is `key` (letter case ignored, as in the INI store), or nullptr.
const ProjectField* FindProjectField(std::string_view key);

// The field that holds `member`; every member of ProjectSettings has one.
const ProjectField& FieldOf(std::string ProjectSettings::*member);

// Why `value` does not fit `field`'s check, in words that follow "KEY=VALUE is refused: "
// ("give a whole number of 1 or more", the address's fault); empty when it fits. Only the
// check is looked at: the kind (a line break in a Line) is SetFieldText's.
std::string FieldFault(const ProjectField& field, const std::string& value);

// What `field` takes after "KEY=", in a few words, for help texts: "a whole number of 1 or
// more", "lines of text, or @FILE", "0 (characters), 1 (words) or 2 (paragraphs)".
std::string FieldValueText(const ProjectField& field);

// Sets `field` from `value` as typed after "KEY=" (leafwright-cli set and new): a Memo's lines
// may end in LF or CR LF, Feeds take one item a line, a Choice its number or name. Throws
// LeafwrightError naming the key and the value when the value does not fit ("CharsPerPage=0
// is refused: give a whole number of 1 or more"); a PublishTo that is no address is refused
// without its value, which may hold a password.
void SetFieldText(ProjectSettings& settings, const ProjectField& field, const std::string& value);

// A decimal whole number as typed in a settings field: an optional sign and digits, nothing
// else, within the range of a 32-bit integer. False when the text is not one.
bool ParseWholeNumber(const std::string& text, long long& value);

// The site address as the base of every absolute address of the site: empty for a blank
// address, otherwise the address with a "/" added when it has none at its end. Throws
// LeafwrightError naming the value unless it is an http or https address with a host, in
// printable ASCII, without spaces, quotes, angle brackets, a query or a fragment, without a
// user name or password before the host, and whose every "%" begins an escape of two
// hexadecimal digits. A user name and password are masked in the message.
std::string SiteBase(std::string_view siteAddress);

// Whether the address names a user (and maybe a password) before its host: "https://u:p@host/".
bool SiteAddressHoldsUserInfo(std::string_view siteAddress);

} // namespace leafwright
