/*
 * Keeps a TBigIniFile's sections in file order, each viewing text the list owns through Keep or
 * AdoptBuffer, so views stay valid until Clear. Sections read from a file share one line table
 * until SectionLines gives one its own copy to change, and LinesOf picks whichever is current.
 * RemoveDuplicates moves later same-named sections aside and keeps the rest in order.
 */
#include "store/TSectionList.h"

#include <algorithm>
#include <cstdint>

#include "base/MappedBuffer.h"
#include "base/TextCase.h"

namespace leafwright {

int TSectionList::IndexOf(std::string_view name)
{
    const int count = Count();
    if (count == 0)
        return -1;
    // LastFound may lie past the end after Delete, so it is used only when in range. With 5
    // sections and LastFound 3, the entries tried are 3, 4, 0, 1, 2.
    const int start = (LastFound >= 0 && LastFound < count) ? LastFound : 0;
    for (int n = 0; n < count; ++n) {
        int i = start + n;
        if (i >= count)
            i -= count;
        if (SameText(sections_[static_cast<std::size_t>(i)].Name, name)) {
            LastFound = i;
            return i;
        }
    }
    return -1;
}

void TSectionList::Rename(int index, std::string_view name)
{
    TIniSection& section = sections_[static_cast<std::size_t>(index)];
    section.Name = Keep(std::string(name));
    section.NameHash = TextHash(section.Name);
}

int TSectionList::Add(std::string_view name)
{
    const std::string_view kept = Keep(std::string(name));
    sections_.push_back(TIniSection { kept, TextHash(kept), nullptr, 0, true, {} });
    return Count() - 1;
}

void TSectionList::AddRead(std::string_view name, const std::string_view* lines, std::size_t count)
{
    sections_.push_back(TIniSection { name, TextHash(name), lines, count, false, {} });
}

std::span<const std::string_view> TSectionList::Lines(int index) const
{
    return LinesOf(sections_[static_cast<std::size_t>(index)]);
}

std::span<const std::string_view> TSectionList::LinesOf(const TIniSection& s)
{
    if (s.OwnsLines)
        return s.Lines;
    return { s.ReadLines, s.ReadCount };
}

std::vector<std::string_view>& TSectionList::SectionLines(int index)
{
    TIniSection& s = sections_[static_cast<std::size_t>(index)];
    // Copy on first change: from here on LinesOf returns Lines, and the shared table is no longer
    // seen for this section.
    if (!s.OwnsLines) {
        s.Lines.assign(s.ReadLines, s.ReadLines + s.ReadCount);
        s.OwnsLines = true;
    }
    return s.Lines;
}

void TSectionList::Delete(int index)
{
    sections_.erase(sections_.begin() + index);
}

void TSectionList::Clear()
{
    sections_.clear();
    // shrink_to_fit gives the section array's memory back; clearing kept_ and buffers_ ends every
    // view taken before.
    sections_.shrink_to_fit();
    setAside_.clear();
    kept_.clear();
    buffers_.clear();
    LastFound = 0;
}

bool TSectionList::RemoveDuplicates()
{
    const std::size_t count = sections_.size();
    if (count < 2)
        return false;
    struct Entry {
        std::uint64_t hash;
        std::size_t index;
    };
    std::vector<Entry> sorted;
    sorted.reserve(count);
    // Advised after reserve and before resize, so the advice comes before the entries' memory is
    // first written.
    AdviseHugePages(sorted.data(), count * sizeof(Entry));
    sorted.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        sorted[i] = Entry { sections_[i].NameHash, i };
    // Ordered by hash first (cheap), then by the folded name, then by place in the list, so the
    // first of every run of equal names is the one that stands first in the list.
    std::sort(sorted.begin(), sorted.end(), [this](const Entry& a, const Entry& b) {
        if (a.hash != b.hash)
            return a.hash < b.hash;
        const int c = CompareText(sections_[a.index].Name, sections_[b.index].Name);
        if (c != 0)
            return c < 0;
        return a.index < b.index;
    });
    std::vector<bool> removed(count, false);
    bool any = false;
    std::size_t runStart = 0;
    // Each entry is compared with the first of its run, which by the sort order is the earliest in
    // the list. For Alpha, beta, ALPHA at 0, 1, 2, with Alpha and ALPHA hashing alike, the run is
    // 0 then 2, so 2 is marked.
    for (std::size_t k = 1; k < count; ++k) {
        const Entry& first = sorted[runStart];
        const Entry& e = sorted[k];
        if (e.hash == first.hash && SameText(sections_[e.index].Name, sections_[first.index].Name)) {
            removed[e.index] = true;
            any = true;
        } else {
            runStart = k;
        }
    }
    if (!any)
        return false;
    std::size_t out = 0;
    // A stable compaction: kept sections close up in order, and removed ones go to setAside_ in
    // list order.
    for (std::size_t i = 0; i < count; ++i) {
        if (removed[i]) {
            setAside_.push_back(std::move(sections_[i]));
        } else {
            if (out != i)
                sections_[out] = std::move(sections_[i]);
            ++out;
        }
    }
    sections_.resize(out);
    return true;
}

std::string_view TSectionList::Keep(std::string text)
{
    // A deque's elements keep their address as it grows at the end, so the view stays valid even
    // when the string holds its text inline.
    return kept_.emplace_back(std::move(text));
}

void TSectionList::AdoptBuffer(MappedBuffer buffer)
{
    buffers_.push_back(std::move(buffer));
}

void TSectionList::Reserve(std::size_t count)
{
    ReserveAdvised(sections_, sections_.size() + count);
}

} // namespace leafwright
