#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace leafwright {

// Comparison of section names and keys without regard to letter case, letters outside A to Z
// included. Text is UTF-8: each character is folded by Unicode simple case folding, the same
// folding that finds keywords and placeholders (base/TextFold.h), whatever locale the process
// runs under ("É" meets "é", final sigma meets sigma; the Turkish dotted capital I and dotless
// small i each equal only themselves). A byte that does not start a valid UTF-8 sequence stands
// for itself, so text in another encoding still compares byte for byte with A to Z folded.
// Pure ASCII takes a fast path.

// Whether `a` and `b` are equal without regard to case.
bool SameText(std::string_view a, std::string_view b);

// A total order consistent with SameText: 0 exactly when SameText(a, b).
int CompareText(std::string_view a, std::string_view b);

// A hash of the folded text: SameText(a, b) implies TextHash(a) == TextHash(b).
std::uint64_t TextHash(std::string_view text);

// Appends the folded form of `text` to `out`: two texts have equal folded forms exactly when
// SameText holds for them, so the forms can be hashed and compared byte for byte. A character
// that folds into A to Z or another ASCII character takes that one byte; any other takes four,
// the first 0xFF. Pure ASCII takes a fast path.
void AppendFoldedText(std::string_view text, std::string& out);

} // namespace leafwright
