#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/HexText.h"

namespace leafwright {

// Appends `text` to `out` with every byte for which `keep` (called with the byte as unsigned
// char) is false written as "%" and two upper-case hexadecimal digits. The addresses, file
// URLs and path segments the core writes each keep their own set of bytes; this is the one
// way they are written.
template <typename Keep> void AppendPercentEncoded(std::string& out, std::string_view text, Keep keep)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (keep(u)) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(digits[u >> 4]);
            out.push_back(digits[u & 0x0F]);
        }
    }
}

template <typename Keep> std::string PercentEncode(std::string_view text, Keep keep)
{
    std::string out;
    out.reserve(text.size());
    AppendPercentEncoded(out, text, keep);
    return out;
}

// `text` with every "%" and two hexadecimal digits (either case) turned back into its byte;
// nothing when a "%" is not followed by two such digits.
inline std::optional<std::string> PercentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        const int hi = i + 2 < text.size() ? HexDigitValue(text[i + 1]) : -1;
        const int lo = hi >= 0 ? HexDigitValue(text[i + 2]) : -1;
        if (lo < 0)
            return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return out;
}

} // namespace leafwright
