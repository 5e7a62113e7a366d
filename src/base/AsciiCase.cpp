/*
 * Copies text with the ASCII letters mapped byte by byte, and compares two strings under the same
 * mapping.
 */
#include "base/AsciiCase.h"

#include <algorithm>

namespace leafwright {

std::string ToLowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = LowerAscii(c);
    return out;
}

std::string ToUpperAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = UpperAscii(c);
    return out;
}

bool SameAscii(std::string_view a, std::string_view b)
{
    // The lengths are compared first, which also keeps std::equal within b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return LowerAscii(x) == LowerAscii(y);
    });
}

} // namespace leafwright
