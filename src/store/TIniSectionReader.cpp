#include "store/TIniSectionReader.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <functional>

#include "base/AsciiCase.h"
#include "base/InputFile.h"
#include "base/MappedBuffer.h"
#include "base/TextCase.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LEAFWRIGHT_X86 1
#endif

namespace fs = std::filesystem;

namespace {

using leafwright::TIniSectionReader;

constexpr char CtrlZ = 26;
constexpr std::size_t Chunk = 64; // bytes to a word of line-end bits

using ByteClass = TIniSectionReader::ByteClass;

// Fills `lf` with a bit for every LF among the `n` bytes at `p`, word k holding bytes 64k to
// 64k + 63, and `look` with a bit for every byte of `look`'s class (a finder that can't tell
// sets every bit); `p` must be readable to the next whole multiple of 64. Gives where the
// first Ctrl-Z stands, or n; no LF bit is set from there on.
using LineEndFinder = std::size_t (*)(
    const char* p, std::size_t n, const ByteClass& c, std::uint64_t* lf, std::uint64_t* look);

// Clears the bits from `end` on in the words of `lf` (a Ctrl-Z or the end of the data).
std::size_t CutAt(std::size_t end, std::uint64_t* lf)
{
    const std::size_t word = end / Chunk;
    const std::size_t bit = end % Chunk;
    if (bit != 0)
        lf[word] &= (std::uint64_t { 1 } << bit) - 1;
    return end;
}

std::size_t FindLineEndsPlain(
    const char* p, std::size_t n, const ByteClass&, std::uint64_t* lf, std::uint64_t* look)
{
    const std::size_t words = (n + Chunk - 1) / Chunk;
    for (std::size_t k = 0; k < words; ++k) {
        look[k] = ~std::uint64_t { 0 };
        std::uint64_t bits = 0;
        const std::size_t from = k * Chunk;
        const std::size_t to = from + Chunk < n ? from + Chunk : n;
        for (std::size_t i = from; i < to; ++i) {
            if (p[i] == CtrlZ) {
                lf[k] = bits;
                return i;
            }
            if (p[i] == '\n')
                bits |= std::uint64_t { 1 } << (i - from);
        }
        lf[k] = bits;
    }
    return n;
}

#ifdef LEAFWRIGHT_X86

// What the vector loops share once a word is known: a Ctrl-Z in it ends the data there.
inline bool TakeWord(const char* p, std::size_t k, std::size_t n, std::uint64_t bits, bool ctrlZ,
    std::uint64_t* lf, std::size_t& end)
{
    lf[k] = bits;
    if (ctrlZ) {
        const std::size_t from = k * Chunk;
        const std::size_t to = from + Chunk < n ? from + Chunk : n;
        if (const void* z = std::memchr(p + from, CtrlZ, to - from)) {
            end = CutAt(static_cast<std::size_t>(static_cast<const char*>(z) - p), lf);
            return false;
        }
    }
    return true;
}

std::size_t FindLineEndsSse2(
    const char* p, std::size_t n, const ByteClass&, std::uint64_t* lf, std::uint64_t* look)
{
    const __m128i nl = _mm_set1_epi8('\n');
    const __m128i z = _mm_set1_epi8(CtrlZ);
    const std::size_t words = (n + Chunk - 1) / Chunk;
    std::size_t end = n;
    for (std::size_t k = 0; k < words; ++k) {
        look[k] = ~std::uint64_t { 0 };
        const char* q = p + k * Chunk;
        std::uint64_t bits = 0;
        __m128i anyZ = _mm_setzero_si128();
        for (int part = 0; part < 4; ++part) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * part));
            bits |= static_cast<std::uint64_t>(
                        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, nl))))
                << (16 * part);
            anyZ = _mm_or_si128(anyZ, _mm_cmpeq_epi8(v, z));
        }
        if (!TakeWord(p, k, n, bits, _mm_movemask_epi8(anyZ) != 0, lf, end))
            return end;
    }
    return CutAt(n, lf);
}

// The bits of the bytes of class `c` among the 32 at `v`.
__attribute__((target("avx2"))) inline std::uint64_t ClassBits(__m256i v, __m256i low, __m256i high)
{
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i l = _mm256_shuffle_epi8(low, _mm256_and_si256(v, nibble));
    const __m256i h = _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
    const __m256i none = _mm256_cmpeq_epi8(_mm256_and_si256(l, h), _mm256_setzero_si256());
    // Bytes from 0x80 up carry their own top bit.
    return static_cast<std::uint32_t>(~_mm256_movemask_epi8(none) | _mm256_movemask_epi8(v));
}

__attribute__((target("avx2"))) std::size_t FindLineEndsAvx2(
    const char* p, std::size_t n, const ByteClass& c, std::uint64_t* lf, std::uint64_t* look)
{
    const __m256i nl = _mm256_set1_epi8('\n');
    const __m256i z = _mm256_set1_epi8(CtrlZ);
    const __m256i low = _mm256_load_si256(reinterpret_cast<const __m256i*>(c.low));
    const __m256i high = _mm256_load_si256(reinterpret_cast<const __m256i*>(c.high));
    const std::size_t words = (n + Chunk - 1) / Chunk;
    std::size_t end = n;
    for (std::size_t k = 0; k < words; ++k) {
        const char* q = p + k * Chunk;
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32));
        const std::uint64_t low32
            = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, nl)));
        const std::uint64_t high32
            = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, nl)));
        look[k] = ClassBits(a, low, high) | (ClassBits(b, low, high) << 32);
        const __m256i anyZ = _mm256_or_si256(_mm256_cmpeq_epi8(a, z), _mm256_cmpeq_epi8(b, z));
        if (!TakeWord(p, k, n, low32 | (high32 << 32), !_mm256_testz_si256(anyZ, anyZ), lf, end))
            return end;
    }
    return CutAt(n, lf);
}

__attribute__((target("avx512bw"))) std::size_t FindLineEndsAvx512(
    const char* p, std::size_t n, const ByteClass& c, std::uint64_t* lf, std::uint64_t* look)
{
    const __m512i nl = _mm512_set1_epi8('\n');
    const __m512i z = _mm512_set1_epi8(CtrlZ);
    const __m512i nibble = _mm512_set1_epi8(0x0F);
    const __m512i low = _mm512_load_si512(c.low);
    const __m512i high = _mm512_load_si512(c.high);
    const std::size_t words = (n + Chunk - 1) / Chunk;
    std::size_t end = n;
    for (std::size_t k = 0; k < words; ++k) {
        const __m512i v = _mm512_loadu_si512(p + k * Chunk);
        const __m512i l = _mm512_shuffle_epi8(low, _mm512_and_si512(v, nibble));
        const __m512i h = _mm512_shuffle_epi8(high, _mm512_and_si512(_mm512_srli_epi16(v, 4), nibble));
        // Bytes from 0x80 up carry their own top bit.
        look[k] = _mm512_test_epi8_mask(l, h) | _mm512_movepi8_mask(v);
        if (!TakeWord(p, k, n, _mm512_cmpeq_epi8_mask(v, nl), _mm512_cmpeq_epi8_mask(v, z) != 0, lf, end))
            return end;
    }
    return CutAt(n, lf);
}

#endif

struct Scanner {
    const char* name;
    LineEndFinder find;
};

// The scanners this processor can run, fastest first.
std::vector<Scanner> AvailableScanners()
{
    std::vector<Scanner> scanners;
#ifdef LEAFWRIGHT_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw"))
        scanners.push_back({ "avx512", FindLineEndsAvx512 });
    if (__builtin_cpu_supports("avx2"))
        scanners.push_back({ "avx2", FindLineEndsAvx2 });
    if (__builtin_cpu_supports("sse2"))
        scanners.push_back({ "sse2", FindLineEndsSse2 });
#endif
    scanners.push_back({ "plain", FindLineEndsPlain });
    return scanners;
}

std::atomic<LineEndFinder> FindLineEnds { AvailableScanners().front().find };

bool IsHeader(std::string_view line)
{
    return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

} // namespace

namespace leafwright {

TIniSectionReader::TIniSectionReader(std::vector<std::string> keys, std::size_t blockSize)
    : keys_(std::move(keys))
    , blockSize_(std::clamp<std::size_t>(blockSize, 1, std::size_t { 1 } << 30)) // starts_ holds 32 bits
{
    // The first character left once the CRs are gone decides whether a line is a header or
    // may hold a key asked for. A line starting with a CR is looked at whole; a character
    // outside ASCII may fold into A to Z, so every such byte is looked at as well.
    lookAt_['['] = true;
    lookAt_['\r'] = true;
    for (int c = 0x80; c < 0x100; ++c)
        lookAt_[static_cast<std::size_t>(c)] = true;
    for (const std::string& key : keys_) {
        const auto c = static_cast<unsigned char>(key.empty() ? '=' : key[0]);
        if (c >= 0x80)
            lookAt_.fill(true);
        lookAt_[static_cast<unsigned char>(leafwright::LowerAscii(static_cast<char>(c)))] = true;
        lookAt_[static_cast<unsigned char>(leafwright::UpperAscii(static_cast<char>(c)))] = true;
    }
    for (int b = 0; b < 0x80; ++b) {
        if (!lookAt_[static_cast<std::size_t>(b)])
            continue;
        for (int lane = 0; lane < 64; lane += 16) {
            lookClass_.low[lane + (b & 15)] |= static_cast<std::uint8_t>(1u << (b >> 4));
            lookClass_.high[lane + (b >> 4)] = static_cast<std::uint8_t>(1u << (b >> 4));
        }
    }
    // Room for the vector loads past the data, to the next whole word.
    buffer_.reset(new char[blockSize_ + Chunk]());
    lineEnds_.resize((blockSize_ + Chunk - 1) / Chunk);
    lookBits_.resize(lineEnds_.size());
    starts_.resize(lineEnds_.size() * Chunk);
    for (Pending& pending : pending_) {
        pending.valueText.resize(keys_.size());
        pending.values.resize(keys_.size());
    }
}

TIniSectionReader::~TIniSectionReader() = default;

std::vector<std::string> TIniSectionReader::Scanners()
{
    std::vector<std::string> names;
    for (const Scanner& scanner : AvailableScanners())
        names.emplace_back(scanner.name);
    return names;
}

void TIniSectionReader::UseScanner(std::string_view name)
{
    for (const Scanner& scanner : AvailableScanners())
        if (scanner.name == name)
            FindLineEnds = scanner.find;
}

void TIniSectionReader::Read(const fs::path& file, const SectionFn& section)
{
    give_ = &section;
    lineStart_ = true;
    carrying_ = false;
    inSection_ = false;
    pendingFirst_ = 0;
    pendingCount_ = 0;
    std::optional<leafwright::InputFile> in = leafwright::InputFile::OpenIfPresent(file);
    names_.Clear(in ? in->Size() : 0);
    if (in) {
        bool more = Head(*in);
        while (more) {
            const std::size_t n = in->ReadFull(buffer_.get(), blockSize_);
            more = n > 0 && Block(n) && n == blockSize_;
        }
    }
    if (carrying_) {
        carrying_ = false;
        Line(carried_);
    }
    inSection_ = false;
    while (pendingCount_ > 0)
        GiveOldest();
    give_ = nullptr;
}

namespace {

    // The starts of the lines of a block of n bytes that are to be looked at (a line starts
    // after each LF of `lf`, and at 0 when `lineStart`; `look` marks the bytes to look at),
    // written to `starts` in order; gives how many. A line starting at n is the next block's.
    inline std::size_t GatherLineStarts(const std::uint64_t* lf, const std::uint64_t* look, std::size_t n,
        bool lineStart, std::uint32_t* starts)
    {
        const std::size_t words = (n + Chunk - 1) / Chunk;
        std::size_t count = 0;
        std::uint64_t startsNext = lineStart ? 1 : 0;
        for (std::size_t k = 0; k < words; ++k) {
            std::uint64_t bits = ((lf[k] << 1) | startsNext) & look[k];
            startsNext = lf[k] >> 63;
            const auto base = static_cast<std::uint32_t>(k * Chunk);
            for (; bits != 0; bits &= bits - 1)
                starts[count++] = base + static_cast<std::uint32_t>(std::countr_zero(bits));
        }
        while (count > 0 && starts[count - 1] >= n)
            --count;
        return count;
    }

    // Where the line starting at s ends: the first LF from s, in s's word or found from the next
    // of the block's `words` on; n when the block holds none.
    inline std::size_t LineEndFrom(const std::uint64_t* lf, std::size_t words, std::size_t s, std::size_t n)
    {
        const std::size_t word = s / Chunk;
        if (const std::uint64_t later = lf[word] & (~std::uint64_t { 0 } << (s % Chunk)))
            return word * Chunk + static_cast<std::size_t>(std::countr_zero(later));
        for (std::size_t k = word + 1; k < words; ++k)
            if (lf[k] != 0)
                return k * Chunk + static_cast<std::size_t>(std::countr_zero(lf[k]));
        return n;
    }

} // namespace

bool TIniSectionReader::Head(leafwright::InputFile& in)
{
    char head[3];
    const std::size_t n = in.ReadFull(head, sizeof head);
    const bool bom = n == sizeof head && std::memcmp(head, "\xEF\xBB\xBF", sizeof head) == 0;
    for (std::size_t at = 0; !bom && at < n; at += blockSize_) {
        const std::size_t k = std::min(blockSize_, n - at);
        std::memcpy(buffer_.get(), head + at, k);
        if (!Block(k))
            return false;
    }
    return n == sizeof head;
}

bool TIniSectionReader::Block(std::size_t size)
{
    const char* p = buffer_.get();
    std::uint64_t* lf = lineEnds_.data();
    const std::uint64_t* look = lookBits_.data();
    const std::size_t n
        = FindLineEnds.load(std::memory_order_relaxed)(p, size, lookClass_, lf, lookBits_.data());

    // A line begun in an earlier block that must be looked at ends at the first LF here.
    if (carrying_) {
        const void* end = std::memchr(p, '\n', n);
        if (!end) {
            carried_.append(p, n);
            return n == size;
        }
        carried_.append(p, static_cast<std::size_t>(static_cast<const char*>(end) - p));
        carrying_ = false;
        Line(carried_);
    }

    // The lines to look at: their starts gathered first, in a loop that calls nothing.
    const std::size_t words = (n + Chunk - 1) / Chunk;
    const std::uint32_t* starts = starts_.data();
    const std::size_t count = GatherLineStarts(lf, look, n, lineStart_, starts_.data());

    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t s = starts[i];
        const char first = p[s];
        if (!lookAt_[static_cast<unsigned char>(first)] || (first == '\r' && s + 1 < n && p[s + 1] == '\n'))
            continue; // not one to look at, or an empty line
        const std::size_t e = LineEndFrom(lf, words, s, n);
        if (e == n) {
            // The line goes on in the next block (or ends the file).
            carried_.assign(p + s, n - s);
            carrying_ = true;
            break;
        }
        Line(std::string_view(p + s, e - s));
    }
    lineStart_ = n > 0 && p[n - 1] == '\n';
    return n == size;
}

void TIniSectionReader::Line(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (std::memchr(line.data(), '\r', line.size())) {
        compacted_.clear();
        for (const char c : line)
            if (c != '\r')
                compacted_.push_back(c);
        line = compacted_;
    }
    if (line.empty())
        return;
    if (IsHeader(line)) {
        Header(line.substr(1, line.size() - 2));
        return;
    }
    if (!inSection_)
        return;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return;
    const std::string_view key = line.substr(0, eq);
    Pending& section = pending_[(pendingFirst_ + pendingCount_ - 1) % Lookahead];
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (!section.values[i] && SameText(key, keys_[i])) {
            section.valueText[i].assign(line.substr(eq + 1));
            section.values[i] = section.valueText[i];
        }
    }
}

void TIniSectionReader::Header(std::string_view name)
{
    if (pendingCount_ == Lookahead)
        GiveOldest();
    Pending& section = pending_[(pendingFirst_ + pendingCount_) % Lookahead];
    ++pendingCount_;
    inSection_ = true;
    section.name.assign(name);
    section.hash = TextHash(name);
    names_.Prefetch(section.hash);
    for (auto& value : section.values)
        value.reset();
}

void TIniSectionReader::GiveOldest()
{
    const Pending& section = pending_[pendingFirst_];
    pendingFirst_ = (pendingFirst_ + 1) % Lookahead;
    --pendingCount_;
    // A later section of a name already met is left out, with its lines.
    if (names_.Add(section.name, section.hash))
        (*give_)(Section { section.name, section.values });
}

void TIniSectionReader::NameSet::Clear(std::uint64_t fileSize)
{
    // The names come from the file, so they fit in its size (plus a length each, the file's
    // eighth for sections of at least 8 bytes); address space costs nothing until written, and
    // the names are then never copied as they grow.
    const std::uint64_t room = fileSize + fileSize / 8 + 4096;
    entries_
        = MappedBuffer(static_cast<std::size_t>(std::min<std::uint64_t>(room, std::uint64_t { 1 } << 36)));
    entriesUsed_ = 0;
    count_ = 0;
    // Room, at most half full, for a section every kilobyte, which saved projects take at
    // least: a large list is then never copied into a larger table. Smaller sections grow it.
    slotCount_ = 1024;
    while (slotCount_ < (std::size_t { 1 } << 22) && slotCount_ < 2 * (fileSize / 1024))
        slotCount_ *= 2;
    slots_ = MappedBuffer(slotCount_ * sizeof(Slot)); // zero-filled: every slot empty
}

std::string_view TIniSectionReader::NameSet::Entry(std::size_t at) const
{
    std::size_t size = 0;
    std::memcpy(&size, entries_.data() + at, sizeof size);
    return std::string_view(entries_.data() + at + sizeof size, size);
}

void TIniSectionReader::NameSet::Prefetch(std::uint64_t hash) const
{
    __builtin_prefetch(Slots() + (hash & (slotCount_ - 1)));
}

bool TIniSectionReader::NameSet::Add(std::string_view name, std::uint64_t hash)
{
    std::size_t mask = slotCount_ - 1;
    Slot* slots = Slots();
    std::size_t i = hash & mask;
    for (; slots[i].entry != 0; i = (i + 1) & mask)
        if (slots[i].hash == hash && SameText(Entry(slots[i].entry - 1), name))
            return false;

    const std::size_t at = entriesUsed_;
    const std::size_t size = name.size();
    GrowMapped(entries_, at + sizeof size + size, at);
    std::memcpy(entries_.data() + at, &size, sizeof size);
    std::memcpy(entries_.data() + at + sizeof size, name.data(), size);
    entriesUsed_ = at + sizeof size + size;
    if (++count_ * 2 > slotCount_) {
        Grow();
        mask = slotCount_ - 1;
        slots = Slots();
        for (i = hash & mask; slots[i].entry != 0; i = (i + 1) & mask) { }
    }
    slots[i] = Slot { hash, at + 1 };
    return true;
}

void TIniSectionReader::NameSet::Grow()
{
    const std::size_t count = slotCount_ * 2;
    MappedBuffer larger(count * sizeof(Slot));
    auto* to = reinterpret_cast<Slot*>(larger.data());
    const Slot* from = Slots();
    for (std::size_t k = 0; k < slotCount_; ++k) {
        if (from[k].entry == 0)
            continue;
        std::size_t i = from[k].hash & (count - 1);
        while (to[i].entry != 0)
            i = (i + 1) & (count - 1);
        to[i] = from[k];
    }
    slots_ = std::move(larger);
    slotCount_ = count;
}

} // namespace leafwright
