/*
 * Encodes code points as UTF-8, maps Windows-1252 bytes to code points, and tells whether a whole
 * string is valid UTF-8. The check walks the string one sequence at a time with the header's
 * strict DecodeUtf8, so it refuses exactly what that decoder refuses.
 */
#include "base/Utf8.h"

namespace leafwright {

void AppendUtf8(std::string& out, std::int32_t cp)
{
    // Negative values, values above U+10FFFF and surrogates have no strict UTF-8 form, so they are
    // written as U+FFFD instead.
    if (cp < 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    const auto u = static_cast<std::uint32_t>(cp);
    if (u < 0x80) {
        out.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
        // Two bytes cover U+0080 to U+07FF; for example, U+00E9 (233) gives 0xC3 (0xC0 | 3), then
        // 0xA9 (0x80 | 41).
        out.push_back(static_cast<char>(0xC0 | (u >> 6)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else if (u < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (u >> 12)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (u >> 18)));
        out.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
}

std::int32_t Windows1252(unsigned char byte)
{
    static constexpr std::uint16_t k80to9F[32]
        = { 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039,
              0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
              0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178 };
    // Only 0x80 to 0x9F are looked up; every other byte stands for the code point of its own
    // value.
    if (byte >= 0x80 && byte <= 0x9F)
        return k80to9F[byte - 0x80];
    return byte;
}

bool IsValidUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const CodePoint c = DecodeUtf8(s, i);
        // A value of -1 also covers a sequence cut off at the end of s.
        if (c.value < 0)
            return false;
        i += c.length;
    }
    return true;
}

} // namespace leafwright
