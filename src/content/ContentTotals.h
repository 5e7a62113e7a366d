#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace leafwright {

// The word and character totals of content files, which the window shows beside the files
// chosen, counted without making the text a build would cut. Files are decoded to UTF-8 first
// (base/TextDecoding.h); characters and words are those of base/TextUnits.h.

struct ContentTotals {
    std::uint64_t words = 0;
    std::uint64_t characters = 0;
};

// The file's words as SplitWords finds them in the text of its line list; 0 when unreadable.
std::uint64_t CountFileWords(const std::filesystem::path& file);

// The characters of the text of the file's line list; 0 when unreadable.
std::uint64_t CountFileCharacters(const std::filesystem::path& file);

// The totals of a ContentFile value: every piece that is not blank counts, untrimmed, read as
// plain text whatever its kind; a blank value counts 0. The markers of compulsory page breaks
// (`pageBreak`, as ProjectSettings::PageBreak holds it) are not counted: they are taken out of
// every line first, as a build takes them out (content/ContentIntake.h).
ContentTotals CountContentTotals(const std::string& contentFile, std::string_view pageBreak = {});

// "12,345 total words" and "12,345 total characters", with the locale's thousands separator.
std::string TotalWordsText(std::uint64_t words);
std::string TotalCharactersText(std::uint64_t characters);

// `value` in decimal with `separator` between its groups of digits, counted from the right;
// `grouping` in the form of the C locale's (each byte one group's size, the last repeated;
// 0, a negative value or CHAR_MAX ends the grouping). An empty separator or grouping gives
// the plain digits.
std::string GroupThousands(std::uint64_t value, std::string_view separator, std::string_view grouping);

} // namespace leafwright
