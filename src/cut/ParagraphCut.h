#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Cutting text into pages that end where a reader pauses. The text is UTF-8 with its line
// breaks written CR LF (the text of a line list); characters are those of base/TextUnits.h.
namespace leafwright {

// The first position at or after text[i] that holds no white space: the ASCII space, tab, CR,
// LF, VT and FF, and the word separators of base/TextUnits.h (text.size() if none).
std::size_t SkipWhiteSpace(std::string_view text, std::size_t i);

// Where the page that starts at text[start] (no white space, start < text.size()) ends, for
// about `perPage` (T >= 1) characters a page. The page may take up to T characters and ends,
// within them:
// - at the last paragraph end (the end of a line followed by a line that is empty or white
//   space only) that leaves the page more than T/2 characters; otherwise
// - at the last sentence end past T/2: ".", "!", "?" or "…", then any closing quotes or
//   brackets, then white space; or "。", "！", "？" or "｡" with any closing brackets, with or
//   without white space after them; otherwise
// - at the last white space, wherever it lies; otherwise (one word longer than T) after T
//   characters.
// When the rest of the text has at most T characters, the page takes all of it; so it does
// when a compulsory page break at `stop` (start < stop) comes within T characters: the page
// ends there. The page never ends with white space: the end is where the white space at the
// cut begins, and the next page starts after it (SkipWhiteSpace). A sentence end is judged by
// its marks alone: "Dr. Smith" ends a sentence after "Dr.".
std::size_t ParagraphPageEnd(std::string_view text, std::size_t start, std::uint64_t perPage,
    std::size_t stop = std::string_view::npos);

// What a character is to the rule of ParagraphPageEnd.
struct PauseUnit {
    enum Kind : unsigned char { kOther, kWhite, kMark, kClosing };
    Kind kind; // white space, a sentence's mark, a closing quote or bracket, or anything else
    bool fullWidthMark; // a mark that ends a sentence without white space after it
    std::size_t length; // its bytes
};

// The character that starts at text[i] (i < text.size()), as ParagraphPageEnd sees it.
PauseUnit PauseUnitAt(std::string_view text, std::size_t i);

// Where the white space that ends at text[end] starts (not before lo, a character boundary).
std::size_t BackOverWhiteSpace(std::string_view text, std::size_t lo, std::size_t end);

// The first `count` words of the page text[start..end) as cutting by words shows them: words
// end at white space and after a line break, and a line break at a word's end is "<br>" (a
// line break after white space, or on an empty line, is the word "<br>"). A line break right
// after the page counts as the page's. Looks at nothing beyond the page and that line break.
std::vector<std::string> PageWordsAsCutByWords(
    std::string_view text, std::size_t start, std::size_t end, std::size_t count);

} // namespace leafwright
