// ReadInteger on arbitrary value text, compared with a reference written here from the parsing
// rules: a leading "0x" becomes "$"; leading spaces; an optional sign; decimal digits, or
// hexadecimal digits after "$" or "0x" taken as a 32-bit pattern; anything else gives Default.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "store/TBigIniFile.h"

using namespace leafwright;

namespace {

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsDecDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Counts significant digits instead of watching an accumulator overflow, so it fails in
// different ways from the store's parser if either is wrong.
std::optional<std::int32_t> Reference(std::string text)
{
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text = "$" + text.substr(2);
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos)
        return std::nullopt;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-')
        negative = text[i++] == '-';
    bool hex = false;
    if (text.compare(i, 1, "$") == 0) {
        hex = true;
        i += 1;
    } else if (text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0) {
        hex = true;
        i += 2;
    }
    const std::string digits = text.substr(i);
    if (digits.empty())
        return std::nullopt;
    for (const char c : digits)
        if (!(hex ? IsHexDigit(c) : IsDecDigit(c)))
            return std::nullopt;
    const std::size_t firstSignificant = digits.find_first_not_of('0');
    const std::string significant
        = firstSignificant == std::string::npos ? "0" : digits.substr(firstSignificant);
    if (hex) {
        if (significant.size() > 8)
            return std::nullopt;
        const auto pattern = static_cast<std::uint32_t>(std::stoul(significant, nullptr, 16));
        const std::uint32_t bits = negative ? static_cast<std::uint32_t>(0u - pattern) : pattern;
        return static_cast<std::int32_t>(bits);
    }
    if (significant.size() > 10)
        return std::nullopt;
    const long long magnitude = std::stoll(significant);
    const long long value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string value(reinterpret_cast<const char*>(data), size);
    TBigIniFile ini(""); // in memory: any bytes make a value
    ini.WriteString("s", "k", value);
    FUZZ_CHECK(ini.ReadString("s", "k", "?") == value, "value stored exactly");

    const std::optional<std::int32_t> expected = Reference(value);
    // Two different defaults tell a parsed value from a fallback to Default.
    const int a = ini.ReadInteger("s", "k", 7);
    const int b = ini.ReadInteger("s", "k", -99);
    if (expected) {
        if (a != *expected || b != *expected) {
            std::fprintf(stderr, "value \"%s\": expected %d, got %d and %d\n", fuzz::Printable(value).c_str(),
                *expected, a, b);
            FUZZ_CHECK(false, "ReadInteger matches the reference");
        }
    } else {
        if (a != 7 || b != -99) {
            std::fprintf(stderr, "value \"%s\": expected Default, got %d and %d\n",
                fuzz::Printable(value).c_str(), a, b);
            FUZZ_CHECK(false, "ReadInteger falls back to Default");
        }
    }
    FUZZ_CHECK(
        ini.ReadBool("s", "k", true) == (expected ? *expected != 0 : true), "ReadBool follows ReadInteger");
    return 0;
}
