#pragma once

#include <string>
#include <string_view>

// Letter case of the ASCII letters alone, for names that protocols and file formats define
// in ASCII (host names, HTTP header fields, XML charset names, file extensions). Every byte
// outside A to Z and a to z stays as it is. Text in a user's script is compared with
// base/TextCase.h or searched with base/TextFold.h instead.
namespace leafwright {

constexpr char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string ToLowerAscii(std::string_view text);
std::string ToUpperAscii(std::string_view text);

// Whether `a` and `b` are equal with A to Z and a to z taken as the same.
bool SameAscii(std::string_view a, std::string_view b);

} // namespace leafwright
