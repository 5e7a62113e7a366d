/*
 * Reads a file in blocks of one reused 256 KiB buffer and hands each block to a callback until the
 * file ends or a block holds a NUL. Also splits a bar-separated content value into its pieces, and
 * counts words as runs of bytes other than the space. CountWords carries prevSpace from call to
 * call, so a text fed block by block counts as one text.
 */
#include "builder/ContentBlocks.h"

#include <bit>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/InputFile.h"

namespace fs = std::filesystem;

namespace leafwright {

namespace {

    constexpr std::size_t kBlockSize = std::size_t { 256 } * 1024;

} // namespace

void ReadBlocks(const fs::path& file, const std::function<void(std::string_view)>& block)
{
    InputFile in(file);
    const auto buffer = std::make_unique_for_overwrite<char[]>(kBlockSize);
    for (;;) {
        const std::size_t got = in.ReadSome(buffer.get(), kBlockSize);
        if (got == 0)
            return;
        std::string_view bytes(buffer.get(), got);
        // With no NUL, substr(0, npos) passes the whole block; with one, the block is cut there
        // and the rest of the file is never read.
        const std::size_t nul = bytes.find('\0');
        block(bytes.substr(0, nul));
        if (nul != std::string_view::npos)
            return;
    }
}

std::vector<std::string_view> SplitContentPieces(std::string_view value)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = value.find('|', start);
        // Adjacent bars or a bar at either end give empty pieces: "a||b" gives "a", "", "b".
        pieces.push_back(value.substr(start, bar == std::string_view::npos ? bar : bar - start));
        if (bar == std::string_view::npos)
            return pieces;
        start = bar + 1;
    }
}

std::uint64_t CountWords(std::string_view text, bool& prevSpace)
{
    const char* p = text.data();
    const std::size_t n = text.size();
    std::uint64_t count = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    // carry says whether the byte before the current 64-byte chunk is a space, and is shifted into
    // bit 0 below.
    std::uint64_t carry = prevSpace ? 1 : 0;
    const __m128i spaces = _mm_set1_epi8(' ');
    for (; i + 64 <= n; i += 64) {
        std::uint64_t mask = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16 * k));
            const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, spaces)));
            mask |= static_cast<std::uint64_t>(bits) << (16 * k);
        }
        // A word starts at a byte that is no space and follows a space.
        count += static_cast<std::uint64_t>(std::popcount(~mask & ((mask << 1) | carry)));
        // Bit 63 is the chunk's last byte, which the next chunk's first byte follows.
        carry = mask >> 63;
    }
    prevSpace = carry != 0;
#endif
    // The tail of fewer than 64 bytes, or the whole text without SSE2, is counted byte by byte.
    for (; i < n; ++i) {
        const bool isSpace = p[i] == ' ';
        if (!isSpace && prevSpace)
            ++count;
        prevSpace = isSpace;
    }
    return count;
}

} // namespace leafwright
