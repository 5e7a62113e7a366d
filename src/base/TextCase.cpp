#include "base/TextCase.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

namespace {

// Folded characters are code points; a byte outside any valid sequence gets a value above
// every code point so it never equals a character.
constexpr std::uint32_t RawByteBase = 0x110000;

locale_t Utf8Locale()
{
    static const locale_t loc = [] {
        for (const char* name : { "C.UTF-8", "C.utf8", "en_US.UTF-8" }) {
            if (locale_t l = newlocale(LC_CTYPE_MASK, name, locale_t(nullptr)))
                return l;
        }
        return locale_t(nullptr);
    }();
    return loc;
}

inline std::uint32_t FoldAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

std::uint32_t FoldCodePoint(std::uint32_t cp)
{
    if (cp < 0x80)
        return FoldAscii(static_cast<unsigned char>(cp));
    const locale_t loc = Utf8Locale();
    if (!loc)
        return cp;
    const wint_t upper = towupper_l(static_cast<wint_t>(cp), loc);
    return static_cast<std::uint32_t>(towlower_l(upper, loc));
}

// The folded value of the character starting at s[i]; moves i past it.
std::uint32_t NextUnit(std::string_view s, std::size_t& i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return FoldAscii(c);
    }
    std::size_t len;
    std::uint32_t cp;
    std::uint32_t least;
    if ((c & 0xE0) == 0xC0) {
        len = 2, cp = c & 0x1Fu, least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3, cp = c & 0x0Fu, least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4, cp = c & 0x07u, least = 0x10000;
    } else {
        ++i;
        return RawByteBase + c;
    }
    if (len > s.size() - i) {
        ++i;
        return RawByteBase + c;
    }
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return RawByteBase + c;
        }
        cp = (cp << 6) | (b & 0x3Fu);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return RawByteBase + c;
    }
    i += len;
    return FoldCodePoint(cp);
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

bool SameText(std::string_view a, std::string_view b)
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if ((x | y) >= 0x80)
            return CompareUnits(a.substr(i), b.substr(i)) == 0;
        if (x != y && FoldAscii(x) != FoldAscii(y))
            return false;
    }
    // Every character is at least one byte, so a longer rest never folds to nothing.
    return a.size() == b.size();
}

int CompareText(std::string_view a, std::string_view b)
{
    return CompareUnits(a, b);
}

std::uint64_t TextHash(std::string_view text)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::uint32_t unit = c < 0x80 ? (++i, FoldAscii(c)) : NextUnit(text, i);
        h = (h ^ unit) * 0x100000001b3ull;
    }
    return h;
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
                *to++ = static_cast<char>(FoldAscii(static_cast<unsigned char>(text[k])));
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
