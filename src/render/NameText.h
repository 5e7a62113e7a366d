#pragma once

#include <string>
#include <string_view>

// Text for page file names (the links to them: EncodePathSegment in render/SiteMetadata.h).
namespace leafwright {

// Appends `word` as it stands in a page name made from text: in NFC form, every character
// whose first code point is a letter or a digit of any script (Unicode categories L and N)
// kept whole with its marks, every other character (and every byte that is not valid UTF-8)
// as one "_". ASCII letters and digits are kept and every other ASCII byte becomes "_".
void AppendNameText(std::string& out, std::string_view word);

} // namespace leafwright
