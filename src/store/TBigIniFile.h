#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/WarningSink.h"
#include "store/TSectionList.h"

namespace leafwright {

// An INI file held wholly in memory and written back whole.
//
// File form: "[" name "]" header lines, each followed by its section's lines (key "=" value,
// stored exactly as read: nothing trimmed, unquoted or decoded) and one empty line; CR LF after
// every line. Reading: a UTF-8 byte-order mark at the start is skipped, LF or CR LF ends a
// line, any other CR is dropped, a Ctrl-Z ends the file, the last line needs no line end; empty
// lines, lines before the first header and lines without "=" are dropped; of sections whose
// names differ only in letter case the first is held, and the later ones are set aside
// (TSectionList::SetAside): no lookup finds them, and every rewrite carries them unchanged
// after the held sections, so a rewrite never drops a section.
// Section names and keys compare without regard to case (TextCase.h); values byte for byte.
//
// Writing never leaves the file cut short: the whole new file is written beside the old one,
// synced, and renamed over it. A failed write reports the write-failure warning through the
// sink given at construction, leaves the old file as it was and keeps Modified set.
// Reading leaves some text out (lines without "=", text after a Ctrl-Z) and moves duplicate
// sections to the end. When the file read held such text, the first rewrite keeps the old
// file, whole, as BackupName(file), so nothing the user wrote there is lost.
class TBigIniFile {
public:
    // Reads `fileName` (empty: the store lives in memory only and never writes). A missing file
    // is an empty store. Throws LeafwrightError when the file exists but can't be read.
    // `warn` receives the write-failure warning (standard error when empty). `letPendingWorkRun`
    // is called during long searches (FindKey, ReadSection, ExportLines), never while writing.
    explicit TBigIniFile(
        std::filesystem::path fileName, WarningSink warn = {}, std::function<void()> letPendingWorkRun = {});
    // Flushes; a failure there goes to the warning sink, never out of the destructor.
    ~TBigIniFile();
    TBigIniFile(const TBigIniFile&) = delete;
    TBigIniFile& operator=(const TBigIniFile&) = delete;

    // The value of `key` in `section`; `def` when either is missing. A present key with an
    // empty value gives the empty text.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view def);
    // Sets key=value, appending the section or the line when missing; an unchanged line changes
    // nothing. Empty key: with section and value empty it flushes, otherwise erases `section`.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    // Leading spaces, optional sign, then decimal digits or hexadecimal after "$" or "0x"
    // (a 32-bit pattern); anything else, or a value out of range, gives `def`.
    int ReadInteger(std::string_view section, std::string_view key, int def);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    bool ReadBool(std::string_view section, std::string_view key, bool def);
    void WriteBool(std::string_view section, std::string_view key, bool value);

    // Replaces `names` with the keys of `section`, in order (empty when it is missing).
    void ReadSection(std::string_view section, std::vector<std::string>& names);
    // Replaces `names` with every section's name in order, empty sections included.
    void ReadSections(std::vector<std::string>& names) const;
    // Replaces `lines` with the lines of `section` as stored.
    void ReadSectionValues(std::string_view section, std::vector<std::string>& lines);
    void EraseSection(std::string_view section);
    // Gives `section` the header `newName`, keeping its place and lines; false when there is no
    // such section. The caller makes sure no other section already bears `newName`.
    bool RenameSection(std::string_view section, std::string_view newName);
    bool SectionExists(std::string_view section);
    // Removes the first line of `key`. A missing section is added, empty (as a lookup for
    // writing does), and nothing else changes.
    void DeleteKey(std::string_view section, std::string_view key);
    // Appends the image of the sections held, line by line, without emptying `lines` first.
    void ExportLines(std::vector<std::string>& lines);

    // Writes the file when Modified is set (see the class comment). Without a file name it only
    // clears Modified.
    void Flush();
    // Reads `fileName` and appends its sections; throws LeafwrightError when it exists but
    // can't be read.
    void MergeFile(const std::filesystem::path& fileName);
    // Flushes to the old file, empties the store, reads the new one; Modified ends clear.
    void SetFileName(std::filesystem::path fileName);
    // Forgets the pending changes, so neither a later Flush nor the destructor writes them.
    void DiscardChanges() { modified_ = false; }

    const std::filesystem::path& FileName() const { return fileName_; }
    bool Modified() const { return modified_; }
    int CurrentSection() const { return currentSection_; }
    TSectionList& Sections() { return sections_; }

    // Where the old file is kept when a rewrite leaves text of it out: fileName + ".bak".
    static std::filesystem::path BackupName(const std::filesystem::path& fileName);

    // The write-failure warning for `fileName`, which the system refused for `reason` (its
    // text, e.g. "No space left on device"): three lines joined by LF, the file's name in
    // capitals, then the whole path with the reason, then what to check.
    static std::string WriteFailureMessage(const std::filesystem::path& fileName, const std::string& reason);

private:
    struct KeyPlace {
        int section = -1; // -1: no section
        long line = -1; // -1: no line
    };
    KeyPlace FindKey(std::string_view section, std::string_view key, bool createSection);
    void LetPendingWorkRun() const
    {
        if (letPendingWorkRun_)
            letPendingWorkRun_();
    }
    // Writes the file image through AtomicFile; throws LeafwrightError, the old file untouched.
    void WriteWhole() const;
    void Warn(const std::string& text) const;

    std::filesystem::path fileName_;
    bool modified_ = false;
    bool keepOldFile_ = false; // the file read held text the store left out
    TSectionList sections_;
    int currentSection_ = 0;
    WarningSink warn_;
    std::function<void()> letPendingWorkRun_;
};

} // namespace leafwright
