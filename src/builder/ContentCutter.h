#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Cuts the article text of a build into pages, from the front, holding an offset into the
// content instead of copying what remains: the cost of a page grows with the page, not with
// the content.
//
// By characters the source is the text of the content's line list (every line followed by
// CR LF); a page takes the next min(perPage, remaining) characters, and CR LF becomes "<br>"
// in its piece. A cut between the CR and the LF of a line break keeps the CR at the end of
// the piece; the LF then starts the rest as an empty line ("\r\n" + what follows), so the rest
// is one character longer than what the cut left.
//
// By words the source is the content's words separated by spaces; a page takes the next
// min(perPage, remaining) words joined by single spaces.
class ContentCutter {
public:
    enum class Mode { Characters, Words };

    // `source` must outlive the cutter. `wordCount` is used by Words only; perPage >= 1.
    ContentCutter(std::string_view source, Mode mode, std::uint64_t perPage, std::uint64_t wordCount = 0);

    // ceil(characters / perPage) or ceil(words / perPage).
    std::uint64_t PageCount() const { return pageCount_; }

    // The first three words of the words still to be cut (by words: a page named "by text"
    // is named after them before it takes its share).
    std::vector<std::string_view> NextWords() const;

    // Cuts the next page's article text.
    std::string NextPage();

private:
    std::string NextCharacters();
    std::string NextWordsPage();

    std::string_view source_;
    Mode mode_;
    std::uint64_t perPage_;
    std::uint64_t pageCount_ = 0;
    std::size_t offset_ = 0;
};
