#include "base/TextCase.h"

#include <bit>
#include <cstring>

#include "base/AsciiCase.h"
#include "base/TextFold.h"

namespace {

// The folded value of the character starting at s[i]; moves i past it.
inline std::uint32_t NextUnit(std::string_view s, std::size_t& i)
{
    const leafwright::CodePoint unit = leafwright::FoldedAt(s, i);
    i += unit.length;
    return static_cast<std::uint32_t>(unit.value);
}

int CompareUnits(std::string_view a, std::string_view b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const std::uint32_t x = NextUnit(a, i);
        const std::uint32_t y = NextUnit(b, j);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

} // namespace

namespace leafwright {

bool SameText(std::string_view a, std::string_view b)
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if ((x | y) >= 0x80)
            return CompareUnits(a.substr(i), b.substr(i)) == 0;
        if (x != y && LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    // Every character is at least one byte, so a longer rest never folds to nothing.
    return a.size() == b.size();
}

int CompareText(std::string_view a, std::string_view b)
{
    return CompareUnits(a, b);
}

namespace {

    constexpr std::uint64_t HighBits = 0x8080808080808080ull;

    // Up to eight bytes from `p` as one word, the first byte lowest; missing bytes are zero.
    inline std::uint64_t LoadWord(const char* p, std::size_t n)
    {
        std::uint64_t w = 0;
        if (n >= 8) {
            std::memcpy(&w, p, 8);
            if constexpr (std::endian::native == std::endian::big)
                w = __builtin_bswap64(w);
            return w;
        }
        // Byte by byte in registers: a short copy through memory would stall the load after it.
        for (std::size_t i = 0; i < n; ++i)
            w |= std::uint64_t { static_cast<unsigned char>(p[i]) } << (8 * i);
        return w;
    }

    inline std::uint64_t HashStep(std::uint64_t h, std::uint64_t w)
    {
        h = (h ^ w) * 0x9E3779B97F4A7C15ull;
        return h ^ (h >> 32);
    }

    inline std::uint64_t HashEnd(std::uint64_t h)
    {
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        return h ^ (h >> 32);
    }

    // A - Z made a - z in a word of ASCII bytes.
    inline std::uint64_t LowerAsciiWord(std::uint64_t w)
    {
        const std::uint64_t atLeastA = w + 0x3F3F3F3F3F3F3F3Full; // top bit set from 'A' (0x41) up
        const std::uint64_t aboveZ = w + 0x2525252525252525ull; // top bit set above 'Z' (0x5A)
        return w | (((atLeastA & ~aboveZ) & HighBits) >> 2);
    }

} // namespace

// The hash of the folded form (AppendFoldedText), taken eight bytes at a time. Pure ASCII is
// folded word by word on the way; anything else is folded first.
std::uint64_t TextHash(std::string_view text)
{
    std::uint64_t h = HashStep(0x243F6A8885A308D3ull, text.size());
    std::size_t i = 0;
    for (; i < text.size(); i += 8) {
        const std::uint64_t w = LoadWord(text.data() + i, text.size() - i);
        if ((w & HighBits) != 0)
            break;
        h = HashStep(h, LowerAsciiWord(w));
    }
    if (i >= text.size())
        return HashEnd(h);
    // Not ASCII: the hash of the folded form, whose length may differ.
    std::string folded;
    AppendFoldedText(text, folded);
    h = HashStep(0x243F6A8885A308D3ull, folded.size());
    for (std::size_t k = 0; k < folded.size(); k += 8)
        h = HashStep(h, LoadWord(folded.data() + k, folded.size() - k));
    return HashEnd(h);
}

void AppendFoldedText(std::string_view text, std::string& out)
{
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t ascii = i;
        while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80)
            ++ascii;
        if (ascii > i) {
            const std::size_t at = out.size();
            out.resize(at + (ascii - i));
            char* to = out.data() + at;
            for (std::size_t k = i; k < ascii; ++k)
                *to++ = LowerAscii(text[k]);
            i = ascii;
            continue;
        }
        const std::uint32_t unit = NextUnit(text, i);
        if (unit < 0x80) {
            out.push_back(static_cast<char>(unit));
        } else {
            // Units stop below 0x110000 + 0x100, so three bytes carry them all.
            const char bytes[4] = { static_cast<char>(0xFF), static_cast<char>(unit >> 16),
                static_cast<char>((unit >> 8) & 0xFF), static_cast<char>(unit & 0xFF) };
            out.append(bytes, 4);
        }
    }
}

} // namespace leafwright
