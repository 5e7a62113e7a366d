/*
 * Keeps each project as a section of Projects.ini named by LineValue of its name, and turns
 * ProjectSettings into keys and back, field by field in ProjectFields order. Every operation that
 * changes the file takes the folder lock first and only then opens a fresh TBigIniFile. What it
 * changes is therefore the file as read under the lock, and each such change ends in FlushProject.
 * Texts are stored with every CR LF as the list marker; on reading, non-file texts are brought to
 * UTF-8. SaveProject and CreateProject check the name before the lock is taken; RenameProject
 * checks it under the lock.
 */
#include "store/ProjectStore.h"

#include "store/ProjectFields.h"

#include <cstdio>
#include <optional>

#include "base/LeafwrightError.h"
#include "base/MappedBuffer.h"
#include "base/TextDecoding.h"
#include "base/TextLines.h"
#include "store/TBigIniFile.h"
#include "store/TIniSectionReader.h"

using leafwright::DecodeListValue;
using leafwright::EncodeListValue;
using leafwright::FieldKind;
using leafwright::ProjectSettings;
using leafwright::SaveOutcome;
using leafwright::TBigIniFile;

namespace {

// Any "~$~" in a list-decoded value comes back as CR LF, whether or not it was a line break when
// written.
constexpr std::string_view ListMarker = "~$~";
constexpr char CtrlZ = 26;
constexpr const char* kBlankNameMessage = "Please enter a valid project title in the Step 1 - Basic tab!";
constexpr const char* kControlNameMessage
    = "Please enter a project title without line breaks, tabs or other control characters!";

// Line breaks of every kind become CR LF, so the list encoding carries them all; a Ctrl-Z is
// left out, since reading the file stops at one and everything after it would be lost.
std::string NormalizeBreaks(std::string_view text)
{
    // Example: "a\rb\nc\r\nd" becomes "a\r\nb\r\nc\r\nd": a lone CR or LF gains its partner, and a
    // CR LF pair is copied once because its LF is skipped.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out.append("\r\n");
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out.append("\r\n");
        } else if (c != CtrlZ) {
            out.push_back(c);
        }
    }
    return out;
}

// True for any CR, LF or Ctrl-Z, even in text that already uses CR LF; normalizing that text again
// changes nothing but dropping Ctrl-Z.
bool NeedsNormalizing(std::string_view text)
{
    return text.find_first_of(std::string_view("\r\n\x1a", 3)) != std::string_view::npos;
}

// A memo's text as stored: values without lone breaks are encoded exactly as typed.
std::string MemoValue(std::string_view text)
{
    return EncodeListValue(NeedsNormalizing(text) ? NormalizeBreaks(text) : std::string(text));
}

// A one-line value (or a section name) can't hold a line break in the file: one that does
// anyway is stored with its breaks as markers rather than cut the file's line.
std::string LineValue(std::string_view text)
{
    // Also used for every section name, so a lookup must pass the name through it exactly as the
    // write did. "x\ny" is stored as "x~$~y"; "xy" is stored unchanged and is not list-encoded.
    return NeedsNormalizing(text) ? EncodeListValue(NormalizeBreaks(text)) : std::string(text);
}

// Each item is followed by CR LF, so ["a", "b"] is stored as "a~$~b~$~" and an empty list as "".
std::string FeedsValue(const std::vector<std::string>& items)
{
    std::string text;
    for (const auto& item : items) {
        text.append(NeedsNormalizing(item) ? NormalizeBreaks(item) : item);
        text.append("\r\n");
    }
    return EncodeListValue(text);
}

// The final CR LF ends the last item without adding an empty one, so "a~$~b~$~" reads back as
// ["a", "b"]. An empty item in the middle is kept. An item that held line breaks when written
// reads back as several items.
std::vector<std::string> FeedsFromValue(const std::string& value)
{
    const std::string text = DecodeListValue(value);
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t br = text.find("\r\n", start);
        if (br == std::string::npos) {
            items.push_back(text.substr(start));
            break;
        }
        items.push_back(text.substr(start, br - start));
        start = br + 2;
    }
    return items;
}

void WriteField(TBigIniFile& ini, const std::string& section, const leafwright::ProjectField& field,
    const ProjectSettings& s)
{
    using leafwright::FieldKind;
    switch (field.kind) {
    case FieldKind::Line:
        ini.WriteString(section, field.key, LineValue(s.*field.text));
        break;
    // Deleting the key, rather than writing it empty, keeps the sections of projects without this
    // value in their old form.
    case FieldKind::OptionalLine:
        if ((s.*field.text).empty())
            ini.DeleteKey(section, field.key);
        else
            ini.WriteString(section, field.key, LineValue(s.*field.text));
        break;
    case FieldKind::Integer:
        ini.WriteInteger(section, field.key, s.*field.number);
        break;
    case FieldKind::Memo:
        ini.WriteString(section, field.key, MemoValue(s.*field.text));
        break;
    case FieldKind::Feeds:
        ini.WriteString(section, field.key, FeedsValue(s.*field.list));
        break;
    }
}

// The fields that name files: their bytes are the names on disk, whatever their encoding.
bool NamesFiles(const leafwright::ProjectField& field)
{
    // Compares member pointers. Integer and Feeds fields have a null text pointer, so they never
    // match.
    return field.text == &ProjectSettings::ContentFile || field.text == &ProjectSettings::PageTemplate
        || field.text == &ProjectSettings::OutputLocation || field.text == &ProjectSettings::HeaderLogo;
}

// A stored text as UTF-8: one that another program or an editor stored in an 8-bit encoding is
// read as content files are (base/TextDecoding.h); `note` then gets what the decoding did.
std::string Utf8Value(std::string value, std::string& note)
{
    // When the decoding leaves no note, the value is returned as it came. A later field's note
    // replaces an earlier one, so the note holds the last decoding's words.
    leafwright::DecodedText decoded = leafwright::DecodeText(value, leafwright::TextDecoder::Encoding::Utf8);
    if (decoded.note.empty())
        return value;
    note = std::move(decoded.note);
    return std::move(decoded.text);
}

// A missing key gives the field's empty default (0 for the two lists' choices). Texts are read as
// UTF-8 (Utf8Value), file names as stored.
void ReadField(TBigIniFile& ini, const std::string& section, const leafwright::ProjectField& field,
    ProjectSettings& s, std::string& note)
{
    using leafwright::FieldKind;
    // Read as a string for every kind. For an Integer this string goes unused and ReadInteger
    // reads the key again.
    std::string value = ini.ReadString(section, field.key, "");
    if (field.kind != FieldKind::Integer && !NamesFiles(field))
        value = Utf8Value(std::move(value), note);
    switch (field.kind) {
    case FieldKind::Line:
    case FieldKind::OptionalLine:
        s.*field.text = std::move(value);
        break;
    case FieldKind::Integer:
        s.*field.number = ini.ReadInteger(section, field.key, 0);
        break;
    case FieldKind::Memo:
        s.*field.text = DecodeListValue(value);
        break;
    case FieldKind::Feeds:
        s.*field.list = FeedsFromValue(value);
        break;
    }
}

// LastRun is reset to "N/A" on every write, after all the fields.
void WriteProject(TBigIniFile& ini, const std::string& section, const ProjectSettings& settings)
{
    for (const auto& field : leafwright::ProjectFields())
        WriteField(ini, section, field, settings);
    ini.WriteString(section, "LastRun", "N/A");
}

// Flushes `ini`; a failed write was reported by the store through its sink.
SaveOutcome FlushProject(TBigIniFile& ini)
{
    // Modified() still being true after Flush is taken to mean the write did not reach the disk.
    ini.Flush();
    if (ini.Modified()) {
        // The warning went out once; the store's end must not try, and warn, again.
        ini.DiscardChanges();
        return SaveOutcome::WriteFailed;
    }
    return SaveOutcome::Written;
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// The outcome for a name that can't be saved, its warning sent; nothing for a good name.
std::optional<SaveOutcome> RefuseName(const std::string& name, const leafwright::WarningSink& warn)
{
    // Blankness is checked first, so NameFault only judges names with some visible text. For
    // example, "a\tb" gives BadName, and "" gives BlankName.
    const bool blank = leafwright::IsBlank(name);
    const std::string fault = blank ? kBlankNameMessage : leafwright::NameFault(name);
    if (fault.empty())
        return std::nullopt;
    if (warn)
        warn(fault);
    return blank ? SaveOutcome::BlankName : SaveOutcome::BadName;
}

} // namespace

namespace leafwright {

std::string EncodeListValue(const std::string& text)
{
    return ReplaceAll(text, "\r\n", ListMarker);
}

std::string DecodeListValue(const std::string& value)
{
    return ReplaceAll(value, ListMarker, "\r\n");
}

std::string NameFault(std::string_view name)
{
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            return kControlNameMessage;
    return {};
}

ProjectStore::ProjectStore(std::filesystem::path dataFolder, WarningSink warn)
    : dataFolder_(std::move(dataFolder))
    , warn_(std::move(warn))
{
}

std::filesystem::path ProjectStore::FilePath() const
{
    return dataFolder_ / "Projects.ini";
}

// Shared by every ProjectStore in the process; SetLockWait changes it for all of them.
std::chrono::milliseconds ProjectStore::lockWait_ { std::chrono::seconds(10) };

void ProjectStore::SetLockWait(std::chrono::milliseconds wait)
{
    lockWait_ = wait;
}

leafwright::FolderLock ProjectStore::LockForChange() const
{
    // The wait in seconds for the message. 10000 ms prints as "10" and 1500 ms as "1.5".
    const auto seconds = std::chrono::duration_cast<std::chrono::milliseconds>(lockWait_).count() / 1000.0;
    char waited[32];
    std::snprintf(waited, sizeof waited, "%g", seconds);
    return leafwright::FolderLock(dataFolder_, lockWait_,
        "\"" + FilePath().string() + "\" is being changed by another program: it stayed locked for " + waited
            + " seconds, so nothing was changed. Try again once the other program is done.");
}

// beforeWrite runs after the name check but before the lock is taken, so it runs outside the lock.
SaveOutcome ProjectStore::SaveProject(
    const ProjectSettings& settings, const std::function<void()>& beforeWrite)
{
    if (const std::optional<SaveOutcome> refused = RefuseName(settings.ProjectName, warn_))
        return *refused;
    if (beforeWrite)
        beforeWrite();

    const leafwright::FolderLock lock = LockForChange();
    TBigIniFile ini(FilePath(), warn_);
    WriteProject(ini, LineValue(settings.ProjectName), settings);
    return FlushProject(ini);
}

// The duplicate check and the write use the same TBigIniFile under one lock, so no other writer
// can add the name between them. The message quotes the name as the file spells it.
SaveOutcome ProjectStore::CreateProject(const ProjectSettings& settings)
{
    if (const std::optional<SaveOutcome> refused = RefuseName(settings.ProjectName, warn_))
        return *refused;
    const leafwright::FolderLock lock = LockForChange();
    TBigIniFile ini(FilePath(), warn_);
    const std::string section = LineValue(settings.ProjectName);
    const int index = ini.Sections().IndexOf(section);
    if (index >= 0)
        throw LeafwrightError("A project named " + Quoted(std::string(ini.Sections().Name(index)))
                + " already exists in " + Quoted(FilePath().string()),
            FilePath());
    WriteProject(ini, section, settings);
    return FlushProject(ini);
}

// The section is read and written under the file's own spelling of the name (stored), so a lookup
// differing only in letter case keeps the stored header.
SaveOutcome ProjectStore::UpdateProject(
    const std::string& name, const std::function<void(ProjectSettings&)>& change)
{
    const leafwright::FolderLock lock = LockForChange();
    TBigIniFile ini(FilePath(), warn_);
    const std::string section = LineValue(name);
    const int index = ini.Sections().IndexOf(section);
    if (index < 0)
        throw LeafwrightError(
            "No project named " + Quoted(name) + " in " + Quoted(FilePath().string()), FilePath());
    const std::string stored(ini.Sections().Name(index));
    ProjectSettings settings;
    std::string note; // the rewrite stores the texts in UTF-8
    for (const auto& field : leafwright::ProjectFields())
        ReadField(ini, stored, field, settings, note);
    // Discarding before rethrowing leaves nothing for the store to write when it closes.
    try {
        change(settings);
    } catch (...) {
        ini.DiscardChanges();
        throw;
    }
    // A change that blanks the name gets back the section's name, so the ProjectName key is never
    // left blank.
    if (IsBlank(settings.ProjectName))
        settings.ProjectName = stored;
    WriteProject(ini, stored, settings);
    return FlushProject(ini);
}

// The checks run in this order: the old section exists, the new name is not blank, NameFault
// accepts it, and no other section bears it. other == index lets a change of letter case alone go
// through.
SaveOutcome ProjectStore::RenameProject(const std::string& oldName, const std::string& newName)
{
    const leafwright::FolderLock lock = LockForChange();
    TBigIniFile ini(FilePath(), warn_);
    const std::string from = LineValue(oldName);
    const std::string to = LineValue(newName);
    TSectionList& sections = ini.Sections();
    const int index = sections.IndexOf(from);
    if (index < 0)
        throw LeafwrightError(
            "No project named " + Quoted(oldName) + " in " + Quoted(FilePath().string()), FilePath());
    if (IsBlank(newName))
        throw LeafwrightError("The new name of " + Quoted(oldName) + " is blank: give it a name");
    if (const std::string fault = NameFault(newName); !fault.empty())
        throw LeafwrightError(fault);
    const int other = sections.IndexOf(to);
    if (other >= 0 && other != index)
        throw LeafwrightError("A project named " + Quoted(std::string(sections.Name(other)))
                + " already exists in " + Quoted(FilePath().string()),
            FilePath());
    ini.RenameSection(from, to);
    // The key receives the line-encoded name, the same text as the new header.
    ini.WriteString(to, "ProjectName", to);
    return FlushProject(ini);
}

// Reads without the lock. A missing section gives every field its default, and the one warning
// carries the last decoding note.
ProjectSettings ProjectStore::LoadProject(const std::string& name) const
{
    TBigIniFile ini(FilePath(), warn_);
    const std::string section = LineValue(name);
    ProjectSettings s;
    std::string note;
    for (const auto& field : leafwright::ProjectFields())
        ReadField(ini, section, field, s, note);
    if (!note.empty() && warn_)
        warn_(FilePath().string() + ", project " + Quoted(name) + ": " + note);
    return s;
}

// The value is line-encoded like a section name. FlushProject's outcome is not passed on, so a
// failed write still returns true after its warning.
bool ProjectStore::WriteValue(const std::string& section, const std::string& key, const std::string& value)
{
    const leafwright::FolderLock lock = LockForChange();
    TBigIniFile ini(FilePath(), warn_);
    if (!ini.SectionExists(LineValue(section)))
        return false;
    ini.WriteString(LineValue(section), key, LineValue(value));
    FlushProject(ini);
    return true;
}

std::vector<ProjectRow> ProjectStore::ListProjects() const
{
    std::vector<ProjectRow> rows;
    // The views are only valid during the callback, so each row is copied into owned strings.
    ForEachProject([&rows](const ProjectRowView& row) {
        ReserveOneMore(rows);
        rows.push_back(
            ProjectRow { std::string(row.name), std::string(row.lastRun), std::string(row.outputLocation) });
    });
    return rows;
}

void ProjectStore::ForEachProject(const std::function<void(const ProjectRowView&)>& row) const
{
    // The values come back in the order the keys are given here: [0] is LastRun and [1] is
    // OutputLocation.
    TIniSectionReader reader({ "LastRun", "OutputLocation" });
    reader.Read(FilePath(), [&row](const TIniSectionReader::Section& section) {
        row(ProjectRowView {
            section.name, section.values[0].value_or("N/A"), section.values[1].value_or("") });
    });
}

// Reads without the lock, so the answer can be outdated by the time the caller acts on it.
bool ProjectStore::HasProject(const std::string& name) const
{
    TBigIniFile ini(FilePath(), warn_);
    return ini.SectionExists(LineValue(name));
}

// No existence check: erasing a missing section changes nothing, and the flush then reports
// Written.
SaveOutcome ProjectStore::DeleteProject(const std::string& name)
{
    const leafwright::FolderLock lock = LockForChange();
    TBigIniFile ini(FilePath(), warn_);
    ini.EraseSection(LineValue(name));
    return FlushProject(ini);
}

} // namespace leafwright
