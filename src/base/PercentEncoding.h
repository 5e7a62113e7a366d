#pragma once

#include <string>
#include <string_view>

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

} // namespace leafwright
