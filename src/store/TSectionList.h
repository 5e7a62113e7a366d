#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/MappedBuffer.h"

namespace leafwright {

// One section of an INI file: its name and its lines, each stored exactly as read or written
// (key "=" value). The lines of a section as read sit in a table shared by the whole file;
// the section takes its own copy of them only when they first change.
struct TIniSection {
    std::string_view Name;
    // TextHash of Name, taken while the name is at hand: RemoveDuplicates would otherwise
    // visit every name of a large file once more.
    std::uint64_t NameHash = 0;
    const std::string_view* ReadLines = nullptr;
    std::size_t ReadCount = 0;
    bool OwnsLines = false;
    std::vector<std::string_view> Lines; // used once OwnsLines is set
};

// The ordered, unsorted list of sections of a TBigIniFile. The texts that names and lines view
// belong to the list: either a file buffer it adopted or a copy it keeps (Keep). They live until
// Clear or the list's end, so a view taken from the list stays valid while the list is unchanged.
class TSectionList {
public:
    TSectionList() = default;
    TSectionList(const TSectionList&) = delete;
    TSectionList& operator=(const TSectionList&) = delete;

    int Count() const { return static_cast<int>(sections_.size()); }
    std::string_view Name(int index) const { return sections_[static_cast<std::size_t>(index)].Name; }
    // The lines of the entry at `index`, to read.
    std::span<const std::string_view> Lines(int index) const;
    // The lines of the entry at `index`, to change.
    std::vector<std::string_view>& SectionLines(int index);

    // Index of the section named `name` (letter case ignored), or -1. The search starts at
    // LastFound, wraps round and examines every entry once; a match becomes LastFound.
    int IndexOf(std::string_view name);

    // Appends an empty section named `name` (copied); gives its index.
    int Add(std::string_view name);

    // Appends a section whose name and lines already view text the list owns; `lines` is a
    // run of `count` entries in a table the list owns (AdoptBuffer).
    void AddRead(std::string_view name, const std::string_view* lines, std::size_t count);

    // Gives the entry at `index` the name `name` (copied); its place and lines stay.
    void Rename(int index, std::string_view name);

    // Removes the entry at `index` with its lines.
    void Delete(int index);

    // Removes every section and sets LastFound to 0; the texts kept so far are freed.
    void Clear();

    // Keeps one section of each name (letter case ignored): the first in the list. The others
    // leave the list with their lines, nothing of them merged into the one kept, and are set
    // aside in their order (SetAside), so that a rewrite of the file can carry them unchanged.
    // True when any left. Sorts a copy of the names, so the cost is n log n.
    bool RemoveDuplicates();

    // The sections RemoveDuplicates took out since the last Clear, in list order. Their names and
    // lines view text the list owns.
    const std::vector<TIniSection>& SetAside() const { return setAside_; }
    // The lines of `section`, one of the list's or one set aside.
    static std::span<const std::string_view> LinesOf(const TIniSection& section);

    // Keeps `text` for the list's life and gives a view of it.
    std::string_view Keep(std::string text);

    // Takes a buffer that names and lines view (a file image or a table of lines).
    void AdoptBuffer(MappedBuffer buffer);
    // Makes room for `count` more sections.
    void Reserve(std::size_t count);

    int LastFound = 0;

private:
    std::vector<TIniSection> sections_;
    std::vector<TIniSection> setAside_;
    std::deque<std::string> kept_; // deque: elements never move, views stay valid
    std::vector<MappedBuffer> buffers_;
};

} // namespace leafwright
