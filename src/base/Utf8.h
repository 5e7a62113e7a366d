#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// UTF-8 sequences, read strictly: no overlong forms, no encoded surrogates, nothing above
// U+10FFFF.
namespace leafwright {

struct CodePoint {
    std::int32_t value; // -1 for a byte that starts no valid sequence
    std::size_t length; // bytes taken: the sequence's length, or 1 for such a byte
};

// The length of the valid sequence starting at s[i] (i < s.size()); 0 when the bytes there
// start none. `complete` is set false when they could still become one, had s gone on.
inline std::size_t Utf8SequenceLength(std::string_view s, std::size_t i, bool& complete)
{
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char c = at(0);
    complete = true;
    if (c < 0x80)
        return 1;
    std::size_t len;
    unsigned char low = 0x80; // the second byte's range
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    const std::size_t have = s.size() - i;
    for (std::size_t k = 1; k < len; ++k) {
        if (k == have) {
            complete = false;
            return 0;
        }
        const unsigned char b = at(k);
        if (k == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF))
            return 0;
    }
    return len;
}

// The length of the run of ASCII bytes at the front of s[i..], plus i: where it ends.
inline std::size_t AsciiRunEnd(std::string_view s, std::size_t i)
{
    const char* p = s.data();
    const std::size_t n = s.size();
#if defined(__SSE2__)
    while (i + 16 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const int high = _mm_movemask_epi8(v);
        if (high != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(high)));
        i += 16;
    }
#endif
    while (i < n && static_cast<unsigned char>(p[i]) < 0x80)
        ++i;
    return i;
}

inline CodePoint DecodeUtf8(std::string_view s, std::size_t i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80)
        return { c, 1 };
    bool complete;
    const std::size_t len = Utf8SequenceLength(s, i, complete);
    if (len == 0)
        return { -1, 1 };
    std::int32_t cp = c & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return { cp, len };
}

// Appends the UTF-8 form of a code point (U+FFFD for one that has none).
void AppendUtf8(std::string& out, std::int32_t cp);

// The code point a Windows-1252 byte stands for (its five unassigned bytes stand for the C1
// controls of the same number).
std::int32_t Windows1252(unsigned char byte);

// Whether the whole of `s` is valid UTF-8.
bool IsValidUtf8(std::string_view s);

} // namespace leafwright
