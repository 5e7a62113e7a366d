#include "store/TBigIniFile.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "base/AtomicFile.h"
#include "base/FileIo.h"
#include "base/LeafwrightError.h"
#include "base/MappedBuffer.h"
#include "base/TextCase.h"
#include "base/TextLines.h"

namespace fs = std::filesystem;

using leafwright::MappedBuffer;
using leafwright::TSectionList;

namespace {

constexpr char CtrlZ = 26;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The first CR or LF in [p, end), or end.
const char* FindCrOrLf(const char* p, const char* end)
{
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
        if (hits != 0)
            return p + __builtin_ctz(static_cast<unsigned>(hits));
        p += 16;
    }
#endif
    while (p < end && *p != '\n' && *p != '\r')
        ++p;
    return p;
}

bool IsHeader(std::string_view line)
{
    return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

// A table with room for every line of a file image of n bytes. Every line but the last takes
// at least two bytes ("=" or "[]" and a line end), so n / 2 + 1 entries always suffice; pages
// not written cost nothing. Where the system won't lend that much address space, the lines
// are counted instead.
MappedBuffer LineTable(const char* buf, std::size_t n)
{
    try {
        return MappedBuffer((n / 2 + 1) * sizeof(std::string_view));
    } catch (const std::bad_alloc&) {
        std::size_t lines = 1;
        for (const char* p = buf;
             (p = static_cast<const char*>(std::memchr(p, '\n', n - static_cast<std::size_t>(p - buf)))); ++p)
            ++lines;
        return MappedBuffer(lines * sizeof(std::string_view));
    }
}

// Ends the file image at its first Ctrl-Z, if any (`n` becomes its offset); true when anything
// but line ends and Ctrl-Z stood after it.
bool CutAtCtrlZ(const char* buf, std::size_t& n)
{
    const void* z = std::memchr(buf, CtrlZ, n);
    if (z == nullptr)
        return false;
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(z) - buf);
    bool leftOut = false;
    for (std::size_t i = at; i < n && !leftOut; ++i)
        leftOut = buf[i] != CtrlZ && buf[i] != '\r' && buf[i] != '\n';
    n = at;
    return leftOut;
}

// The line starting at buf[pos], without its end (CR LF, LF, or the image's end), and `pos`
// moved past it. A line holding a lone CR is compacted in place: it and every other CR up to
// the line's LF are dropped.
inline std::string_view NextLine(char* buf, std::size_t n, std::size_t& pos)
{
    char* s = buf + pos;
    // One pass finds the line's end in the common case: the first CR or LF is the end,
    // unless it is a CR with no LF after it.
    const char* brk = FindCrOrLf(s, buf + n);
    std::size_t len = static_cast<std::size_t>(brk - s);
    if (brk == buf + n) {
        pos = n;
    } else if (*brk == '\n') {
        pos += len + 1;
    } else if (brk + 1 < buf + n && brk[1] == '\n') {
        pos += len + 2;
    } else {
        const auto* nl = static_cast<const char*>(std::memchr(brk, '\n', n - pos - len));
        const std::size_t end = nl ? static_cast<std::size_t>(nl - buf) : n;
        pos = nl ? end + 1 : n;
        len = end - static_cast<std::size_t>(s - buf);
        std::size_t w = 0;
        for (std::size_t r = 0; r < len; ++r)
            if (s[r] != '\r')
                s[w++] = s[r];
        len = w;
    }
    return { s, len };
}

// Hands the table's sections to `list`: each header with the run of lines that follows it.
// Every stored line has its header before it, and no stored line has a header's form.
void AddSections(TSectionList& list, MappedBuffer tableBuffer, std::size_t used, std::size_t headers)
{
    const auto* table = reinterpret_cast<const std::string_view*>(tableBuffer.data());
    list.Reserve(headers);
    std::size_t i = 0;
    while (i < used) {
        const std::size_t header = i++;
        while (i < used && !IsHeader(table[i]))
            ++i;
        const std::string_view h = table[header];
        list.AddRead(h.substr(1, h.size() - 2), table + header + 1, i - header - 1);
    }
    list.AdoptBuffer(std::move(tableBuffer));
}

// Splits the file image into sections. Headers and lines go, in file order, into one table of
// views into the buffer; a section's lines are the run that follows its header. A line holding
// a lone CR is compacted in place, which only ever shortens it. True when text was left out:
// lines without "=" or before the first header, or anything but line ends after a Ctrl-Z.
bool ParseInto(char* buf, std::size_t n, TSectionList& list)
{
    bool leftOut = CutAtCtrlZ(buf, n);
    MappedBuffer tableBuffer = LineTable(buf, n);
    auto* table = reinterpret_cast<std::string_view*>(tableBuffer.data());
    std::size_t used = 0;
    std::size_t headers = 0;
    std::size_t pos = 0;
    while (pos < n) {
        const std::string_view line = NextLine(buf, n, pos);
        if (line.empty())
            continue;
        if (IsHeader(line)) {
            ++headers;
            new (table + used++) std::string_view(line);
        } else if (headers > 0 && std::memchr(line.data(), '=', line.size())) {
            new (table + used++) std::string_view(line);
        } else {
            leftOut = true;
        }
    }
    AddSections(list, std::move(tableBuffer), used, headers);
    return leftOut;
}

std::optional<std::int32_t> ParseInteger(std::string_view text)
{
    std::string swapped;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        swapped = "$";
        swapped.append(text.substr(2));
        text = swapped;
    }
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < text.size() && text[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // The rest is all digits (from_chars takes no sign or prefix of its own); more than 32 bits
    // is out of range.
    std::uint32_t value = 0;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data() + i, last, value, hex ? 16 : 10);
    if (error != std::errc() || end != last)
        return std::nullopt;
    if (hex) // taken as a 32-bit pattern: eight F digits are -1
        return static_cast<std::int32_t>(negative ? 0u - value : value);
    if (value > (negative ? 2147483648u : 2147483647u))
        return std::nullopt;
    return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(value))
                    : static_cast<std::int32_t>(value);
}

std::string_view KeyOf(std::string_view line)
{
    return line.substr(0, line.find('='));
}

} // namespace

namespace leafwright {

TBigIniFile::TBigIniFile(fs::path fileName, WarningSink warn, std::function<void()> letPendingWorkRun)
    : warn_(std::move(warn))
    , letPendingWorkRun_(std::move(letPendingWorkRun))
{
    SetFileName(std::move(fileName));
}

TBigIniFile::~TBigIniFile()
{
    try {
        Flush();
    } catch (...) {
        // A sink that throws must not end the program from a destructor.
    }
}

std::string TBigIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def)
{
    const KeyPlace place = FindKey(section, key, false);
    if (place.line < 0)
        return std::string(def);
    const std::string_view line = sections_.Lines(place.section)[static_cast<std::size_t>(place.line)];
    return std::string(line.substr(line.find('=') + 1));
}

void TBigIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    if (key.empty()) {
        if (section.empty() && value.empty())
            Flush();
        else
            EraseSection(section);
        return;
    }
    std::string line;
    line.reserve(key.size() + 1 + value.size());
    line.append(key).append("=").append(value);
    const KeyPlace place = FindKey(section, key, true);
    if (place.line < 0) {
        sections_.SectionLines(place.section).push_back(sections_.Keep(std::move(line)));
        modified_ = true;
    } else if (sections_.Lines(place.section)[static_cast<std::size_t>(place.line)] != line) {
        sections_.SectionLines(place.section)[static_cast<std::size_t>(place.line)]
            = sections_.Keep(std::move(line));
        modified_ = true;
    }
}

int TBigIniFile::ReadInteger(std::string_view section, std::string_view key, int def)
{
    return ParseInteger(ReadString(section, key, "")).value_or(def);
}

void TBigIniFile::WriteInteger(std::string_view section, std::string_view key, int value)
{
    WriteString(section, key, std::to_string(value));
}

bool TBigIniFile::ReadBool(std::string_view section, std::string_view key, bool def)
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TBigIniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

void TBigIniFile::ReadSection(std::string_view section, std::vector<std::string>& names)
{
    names.clear();
    const int index = sections_.IndexOf(section);
    if (index < 0)
        return;
    for (const std::string_view line : sections_.Lines(index)) {
        names.emplace_back(KeyOf(line));
        LetPendingWorkRun();
    }
}

void TBigIniFile::ReadSections(std::vector<std::string>& names) const
{
    names.clear();
    names.reserve(static_cast<std::size_t>(sections_.Count()));
    AdviseHugePages(names.data(), names.capacity() * sizeof(std::string));
    for (int i = 0; i < sections_.Count(); ++i)
        names.emplace_back(sections_.Name(i));
}

void TBigIniFile::ReadSectionValues(std::string_view section, std::vector<std::string>& lines)
{
    lines.clear();
    const int index = sections_.IndexOf(section);
    if (index < 0)
        return;
    for (const std::string_view line : sections_.Lines(index))
        lines.emplace_back(line);
}

void TBigIniFile::EraseSection(std::string_view section)
{
    const int index = sections_.IndexOf(section);
    if (index < 0)
        return;
    sections_.Delete(index);
    modified_ = true;
    sections_.LastFound = 0;
    if (currentSection_ > sections_.Count() - 1)
        currentSection_ = 0;
}

bool TBigIniFile::RenameSection(std::string_view section, std::string_view newName)
{
    const int index = sections_.IndexOf(section);
    if (index < 0)
        return false;
    if (sections_.Name(index) != newName) {
        sections_.Rename(index, newName);
        modified_ = true;
    }
    return true;
}

bool TBigIniFile::SectionExists(std::string_view section)
{
    return sections_.IndexOf(section) >= 0;
}

void TBigIniFile::DeleteKey(std::string_view section, std::string_view key)
{
    const KeyPlace place = FindKey(section, key, true);
    if (place.line < 0)
        return;
    auto& lines = sections_.SectionLines(place.section);
    lines.erase(lines.begin() + place.line);
    modified_ = true;
}

void TBigIniFile::ExportLines(std::vector<std::string>& lines)
{
    for (int i = 0; i < sections_.Count(); ++i) {
        LetPendingWorkRun();
        const auto sectionLines = sections_.Lines(i);
        if (sectionLines.empty())
            continue;
        lines.push_back("[" + std::string(sections_.Name(i)) + "]");
        for (const std::string_view line : sectionLines)
            lines.emplace_back(line);
        lines.emplace_back();
    }
}

TBigIniFile::KeyPlace TBigIniFile::FindKey(std::string_view section, std::string_view key, bool createSection)
{
    KeyPlace place;
    const int count = sections_.Count();
    if (count > 0) {
        const int start = (currentSection_ >= 0 && currentSection_ < count) ? currentSection_ : 0;
        int i = start;
        for (;;) {
            if (i != start)
                LetPendingWorkRun();
            currentSection_ = i;
            if (SameText(sections_.Name(i), section)) {
                place.section = i;
                break;
            }
            i = (i + 1 == count) ? 0 : i + 1;
            if (i == start)
                break;
        }
    }
    if (place.section < 0) {
        if (createSection) {
            place.section = sections_.Add(section);
            currentSection_ = place.section;
        }
        return place;
    }
    const auto lines = sections_.Lines(place.section);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::size_t eq = lines[n].find('=');
        if (eq != std::string_view::npos && SameText(lines[n].substr(0, eq), key)) {
            place.line = static_cast<long>(n);
            break;
        }
    }
    return place;
}

void TBigIniFile::Flush()
{
    if (!modified_)
        return;
    if (fileName_.empty()) {
        modified_ = false;
        return;
    }
    try {
        WriteWhole();
    } catch (const LeafwrightError& e) {
        Warn(WriteFailureMessage(fileName_, e.code() ? e.code().message() : e.what()));
        return;
    } catch (const std::bad_alloc&) {
        Warn(WriteFailureMessage(fileName_, std::generic_category().message(ENOMEM)));
        return;
    }
    modified_ = false;
    keepOldFile_ = false; // the file now holds everything the store does
}

void TBigIniFile::WriteWhole() const
{
    leafwright::AtomicFile file(fileName_);
    auto write = [&file](std::string_view name, std::span<const std::string_view> lines) {
        if (lines.empty())
            return;
        file.Write("[");
        file.Write(name);
        file.Write("]\r\n");
        for (const std::string_view line : lines) {
            file.Write(line);
            file.Write("\r\n");
        }
        file.Write("\r\n");
    };
    for (int i = 0; i < sections_.Count(); ++i)
        write(sections_.Name(i), sections_.Lines(i));
    // Sections of a name already held go on existing after the held ones: nothing the user
    // wrote there is dropped, and they show once the one before them is gone.
    for (const TIniSection& aside : sections_.SetAside())
        write(aside.Name, TSectionList::LinesOf(aside));
    // The file read held text that this one leaves out: it stays, whole, beside the new one.
    file.Commit(keepOldFile_);
}

void TBigIniFile::MergeFile(const fs::path& fileName)
{
    currentSection_ = 0;
    std::optional<leafwright::MappedFile> bytes = leafwright::ReadFileMapped(fileName);
    if (!bytes)
        return;
    char* data = bytes->buffer.data();
    std::size_t size = bytes->size;
    // A byte-order mark, which editors may put first, is no part of the first header.
    if (size >= kUtf8Bom.size() && std::string_view(data, kUtf8Bom.size()) == kUtf8Bom) {
        data += kUtf8Bom.size();
        size -= kUtf8Bom.size();
    }
    sections_.AdoptBuffer(std::move(bytes->buffer));
    bool leftOut = false;
    try {
        leftOut = ParseInto(data, size, sections_);
    } catch (const std::bad_alloc&) {
        leafwright::ThrowFileError("Cannot read file", fileName, ENOMEM);
    }
    const bool duplicates = sections_.RemoveDuplicates();
    if (duplicates)
        modified_ = true;
    if ((leftOut || duplicates) && fileName == fileName_)
        keepOldFile_ = true;
}

void TBigIniFile::SetFileName(fs::path fileName)
{
    Flush();
    sections_.Clear();
    keepOldFile_ = false;
    fileName_ = std::move(fileName);
    if (!fileName_.empty()) {
        try {
            MergeFile(fileName_);
        } catch (...) {
            // A store that could not read its file must never write over it.
            fileName_.clear();
            modified_ = false;
            throw;
        }
    }
    modified_ = false;
}

fs::path TBigIniFile::BackupName(const fs::path& fileName)
{
    return leafwright::AtomicFile::BackupName(fileName);
}

std::string TBigIniFile::WriteFailureMessage(const fs::path& fileName, const std::string& reason)
{
    return "Leafwright is unable to write to the " + ToUpperAscii(fileName.filename().string()) + " file.\n\""
        + fileName.string() + "\": " + reason
        + "\nCheck that you may write to this file and to its folder, that the disk has free space, "
          "and that no other program is holding the file.";
}

void TBigIniFile::Warn(const std::string& text) const
{
    if (warn_)
        warn_(text);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

} // namespace leafwright
