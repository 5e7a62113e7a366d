#pragma once

#include <string>
#include <string_view>

// Text for page file names and for the links to them.
namespace leafwright {

// Appends `word` as it stands in a page name made from text: in NFC form, every character
// whose first code point is a letter or a digit of any script (Unicode categories L and N)
// kept whole with its marks, every other character (and every byte that is not valid UTF-8)
// as one "_". ASCII letters and digits are kept and every other ASCII byte becomes "_".
void AppendNameText(std::string& out, std::string_view word);

// A file name as one path segment of a relative URL (RFC 3986): the unreserved characters
// and ! $ ' ( ) * + , ; = @ stay, every other byte (non-ASCII bytes, the space, quotes, "&",
// "%", "#", "?", ":" and "/") becomes "%" and two capital hexadecimal digits. The result holds
// nothing that could end an HTML attribute or start a character reference.
std::string EncodePathSegment(std::string_view name);

} // namespace leafwright
