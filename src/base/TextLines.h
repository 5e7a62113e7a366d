#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/AsciiCase.h"

namespace leafwright {

// Line lists. A text is split into lines at CR LF, at a lone CR and at a lone LF; the breaks
// are not kept, and the first NUL ends the text. The text of a line list is every line
// followed by CR LF; an empty list has the empty text.

// The text of `text` put into a line list: every line followed by CR LF.
std::string ToLinesText(std::string_view text);

// The lines of `text`, without their breaks.
std::vector<std::string> SplitLines(std::string_view text);

// Every line followed by CR LF.
std::string JoinLines(const std::vector<std::string>& lines);

// Blank: empty, or only characters of code 32 or below.
bool IsBlank(std::string_view text);

// `text` without the characters of code 32 or below at both ends.
std::string_view Trim(std::string_view text);

// Every occurrence of `from` replaced by `to`, left to right; what is put in is not searched again.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// The same without regard to letter case, in every script (base/TextFold.h).
std::string ReplaceAllNoCase(std::string_view text, std::string_view from, std::string_view to);
// The same in place, in one pass: false, with `text` untouched, when `from` is not in it.
bool ReplaceAllNoCaseIn(std::string& text, std::string_view from, std::string_view to);

// Text from a memo widget (lines separated by LF) to the core's form (CR LF), and back.
std::string LfToCrLf(std::string_view text);
std::string CrLfToLf(std::string_view text);

} // namespace leafwright
