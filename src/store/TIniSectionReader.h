#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/MappedBuffer.h"

namespace leafwright {

class InputFile;

// Reads the section names of an INI file and the values of a few keys in each, front to back
// through one small buffer that it uses again for every block of the file. It never holds the
// file in memory, so it suits a large file read for a list.
//
// What it gives is exactly what TBigIniFile gives for the same bytes (see its file form):
// a byte-order mark at the start is skipped, lines end at LF and every CR is dropped, a Ctrl-Z
// ends the file, "[" name "]" is a header, lines before the first header are left out; of
// sections whose names differ only in letter case the first is kept, in its place, and the
// later ones' lines are ignored. A key's value
// is that of the first line of the section whose key (the text before the first "=") equals
// it without regard to case; nothing is trimmed.
class TIniSectionReader {
public:
    struct Section {
        std::string_view name;
        // One entry per key asked for, in the order asked; nothing where the section has no line
        // of that key.
        std::span<const std::optional<std::string_view>> values;
    };
    using SectionFn = std::function<void(const Section&)>;

    // Small enough to stay in the processor's nearest caches between the copy into it and the
    // scan: larger blocks measured slower.
    static constexpr std::size_t DefaultBlockSize = 64 * 1024;

    // `blockSize` (1 byte to 1 GB) is how much of the file is read at a time; tests make it small.
    explicit TIniSectionReader(std::vector<std::string> keys, std::size_t blockSize = DefaultBlockSize);
    ~TIniSectionReader();
    TIniSectionReader(const TIniSectionReader&) = delete;
    TIniSectionReader& operator=(const TIniSectionReader&) = delete;

    // Reads `file`, opened once (a file renamed over it meanwhile is not seen), and calls
    // `section` for every section kept, in file order, once its last line is read; the views
    // it gets live until that call returns. A missing file has no sections. Throws
    // LeafwrightError when the file exists but can't be read, possibly after some sections
    // were given.
    void Read(const std::filesystem::path& file, const SectionFn& section);

    // A set of bytes below 0x80 as two tables for a vector nibble lookup: byte b is in it
    // when low[b & 15] & high[b >> 4] is not zero. Each table stands four times over, once for
    // every 16 bytes of the widest vector.
    struct ByteClass {
        alignas(64) std::uint8_t low[64] = {};
        alignas(64) std::uint8_t high[64] = {};
    };

    // The ways of scanning a block that this processor offers, fastest first ("avx512",
    // "avx2", "sse2", "plain"); the fastest is used unless UseScanner names another, for every
    // reader from then on (tests try each).
    static std::vector<std::string> Scanners();
    static void UseScanner(std::string_view name);

private:
    // The names of the sections kept so far, in an open-addressing table by TextHash.
    class NameSet {
    public:
        // Empties the set for a file of `fileSize` bytes.
        void Clear(std::uint64_t fileSize);
        // Asks for the table's memory that Add(…, hash) will look at.
        void Prefetch(std::uint64_t hash) const;
        // Adds `name`, whose TextHash is `hash`; false when a name equal to it without regard
        // to case is already there.
        bool Add(std::string_view name, std::uint64_t hash);

    private:
        struct Slot {
            std::uint64_t hash;
            std::size_t entry; // 0: empty; otherwise 1 + where the entry starts in entries_
        };
        // Memory fresh from the system, huge pages asked for: a list of 100,000 names would
        // otherwise spend much of its time on page faults as these grow.
        Slot* Slots() const { return reinterpret_cast<Slot*>(slots_.data()); }
        std::string_view Entry(std::size_t at) const;
        void Grow();
        MappedBuffer entries_; // each kept name: its length (a size_t), then its bytes
        std::size_t entriesUsed_ = 0;
        std::size_t count_ = 0;
        MappedBuffer slots_; // a power of two of Slots, at most half full
        std::size_t slotCount_ = 0;
    };

    // A section read whose name is not yet checked against the names met: that is done a few
    // sections later, so the table's memory it needs has been fetched by then.
    struct Pending {
        std::string name;
        std::uint64_t hash = 0;
        std::vector<std::string> valueText;
        std::vector<std::optional<std::string_view>> values;
    };
    static constexpr std::size_t Lookahead = 8;

    // Reads the file's first three bytes: a UTF-8 byte-order mark is skipped, other bytes go
    // through Block. False when the file ended there.
    bool Head(InputFile& in);
    // Goes through the `n` bytes at the front of the buffer; false once a Ctrl-Z ended the file.
    bool Block(std::size_t n);
    void Line(std::string_view line);
    void Header(std::string_view name);
    // Checks the oldest pending section's name and gives the section when it is the first of
    // that name.
    void GiveOldest();

    std::vector<std::string> keys_;
    std::size_t blockSize_;
    // Bytes that can begin a line the reader must look at: a header, a CR, one of the keys.
    std::array<bool, 256> lookAt_ {};
    // The same bytes below 0x80 for a vector lookup (ByteClass).
    ByteClass lookClass_;
    std::unique_ptr<char[]> buffer_;
    // A bit for every LF of the block, and for every byte of lookAt_, 64 bytes a word.
    std::vector<std::uint64_t> lineEnds_;
    std::vector<std::uint64_t> lookBits_;
    std::vector<std::uint32_t> starts_; // where the lines to look at start in the block

    // The state of one reading.
    const SectionFn* give_ = nullptr;
    bool lineStart_ = true; // the next byte begins a line
    bool carrying_ = false; // carried_ holds the start of a line that goes on in the next block
    std::string carried_;
    std::string compacted_;
    bool inSection_ = false; // the newest pending section's lines are being read
    std::array<Pending, Lookahead> pending_; // a ring, oldest first
    std::size_t pendingFirst_ = 0;
    std::size_t pendingCount_ = 0;
    NameSet names_;
};

} // namespace leafwright
