#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Cuts the article text of a build into pages, from the front, holding an offset into the
// content instead of copying what remains: the cost of a page grows with the page, not with
// the content. Pages are cut until the whole text is placed.
//
// By characters the source is the text of the content's line list (every line followed by
// CR LF); a page takes the next perPage characters (see base/TextUnits.h; fewer at the end),
// and CR LF becomes "<br>" in its piece. A line break is never split: when a page's last
// character is the CR of a CR LF, the page takes the LF as well.
//
// By words the source is the content's words separated by spaces; a page takes the next
// perPage words. Words that the source separates by spaces only are joined by one space;
// other separators (an ideographic space) stay as they stand, and words with none between
// them (Chinese or Japanese characters) stay together.
class ContentCutter {
public:
    enum class Mode { Characters, Words };

    // `source` must outlive the cutter; perPage >= 1. `unitCount` is the number of characters
    // or words of the source; it serves only the count of pages left.
    ContentCutter(std::string_view source, Mode mode, std::uint64_t perPage, std::uint64_t unitCount);

    // Whether the whole text is placed.
    bool AtEnd() const { return offset_ == source_.size(); }

    // The pages still to come if no later page takes a line break's LF beyond its share:
    // the units left divided by perPage, rounded up; at least 1 until AtEnd.
    std::uint64_t PagesLeft() const;

    // The first three words of the words still to be cut (by words: a page named "by text"
    // is named after them before it takes its share).
    std::vector<std::string_view> NextWords() const;

    // Cuts the next page's article text (empty at the end).
    std::string NextPage();

private:
    std::string NextCharacters();
    std::string NextWordsPage();

    std::string_view source_;
    Mode mode_;
    std::uint64_t perPage_;
    std::uint64_t unitCount_;
    std::uint64_t unitsTaken_ = 0;
    std::size_t offset_ = 0;
};
