#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace leafwright {

// The first `count` words of `text` (longest runs of bytes other than the space), or all of
// them when it holds fewer.
std::vector<std::string_view> FirstWords(std::string_view text, std::size_t count = 3);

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
//
// By paragraphs the source is the text of the line list, as by characters; a page takes about
// perPage characters and ends at a paragraph's end, a sentence's end or white space, as
// ParagraphPageEnd (cut/ParagraphCut.h) says. The white space at a cut, and at the start
// of the text, reaches no page; CR LF becomes "<br>".
//
// Compulsory page breaks: `breaks` are the places in the source where the marker of one stood
// (Content::pageBreaks; the markers are no longer in the source). A page that reaches a break
// within its share ends there, whatever the count; the next page starts after it and counts
// afresh. The white space around a break reaches no page, as at a cut by paragraphs: by
// characters and paragraphs spaces, tabs and line breaks, by words also the words that are
// only a line break ("<br>", and the CR LF that ends a file). So a break at the start or the
// end of the text, two breaks in a row, or breaks with only white space between them make no
// page of their own: a page that would hold nothing but white space is not cut, and its break
// is passed over. A break may stand inside a word (by words the word is split there). Without
// breaks every page is what it was before there were any.
//
// The cost stays linear in the source: the breaks are taken in order, once each, and the white
// space around them is looked at once.
class ContentCutter {
public:
    enum class Mode { Characters, Words, Paragraphs };

    // `source` and `breaks` (ascending offsets into the source, repeats allowed) must outlive
    // the cutter; perPage >= 1. `unitCount` is the number of characters or words of the
    // source; it serves only the count of pages left.
    ContentCutter(std::string_view source, Mode mode, std::uint64_t perPage, std::uint64_t unitCount,
        std::span<const std::size_t> breaks = {});

    Mode mode() const { return mode_; }

    // Whether the whole text is placed.
    bool AtEnd() const { return offset_ == source_.size(); }

    // The pages still to come if no later page takes a line break's LF beyond its share:
    // the units left divided by perPage, rounded up; at least 1 until AtEnd. By paragraphs the
    // characters left are estimated from the bytes left, and pages may end early: an estimate;
    // so it is wherever compulsory breaks end pages early.
    std::uint64_t PagesLeft() const;

    // The first three words of the words still to be cut, up to the next compulsory break (by
    // words: a page named "by text" is named after them before it takes its share).
    std::vector<std::string_view> NextWords() const;

    // The first three words of the page cut last, as cutting by words shows them (by
    // paragraphs, a page named "by text" is named after them).
    std::vector<std::string> PageWords() const;

    // Cuts the next page's article text (empty at the end).
    std::string NextPage();

    // What stands between the page cut last and the one before it in the whole text, as the
    // whole article on one page puts it: nothing by characters, by words what stands between
    // two words of a page (a space, or nothing where no separator stood), the white
    // space at the cut (CR LF as "<br>") by paragraphs. At a compulsory break, the white space
    // around it (by words as the pages show words and the space between them, which is
    // nothing where the break split a word).
    std::string Joint() const;

private:
    std::string NextCharacters();
    std::string NextWordsPage();
    std::string NextParagraphs();
    // The next compulsory break after the offset (npos when none is left).
    std::size_t NextBreak() const;
    // Passes the breaks at or before the offset, and every break that only white space (or
    // blank words) stands before: the offset moves past that white space.
    void PassBreaks();
    // The first place at or after `from` that is no white space (by words: the start of a word
    // that is not blank); calls come with `from` never decreasing, and a stretch is looked at
    // once.
    std::size_t TextFrom(std::size_t from);

    std::string_view source_;
    Mode mode_;
    std::uint64_t perPage_;
    std::uint64_t unitCount_;
    std::uint64_t unitsTaken_ = 0;
    std::size_t offset_ = 0;
    std::size_t pageStart_ = 0; // where the page cut last starts in the source
    std::size_t pageEnd_ = 0; // ... and where it ends
    std::size_t previousEnd_ = 0; // where the page before it ended
    std::span<const std::size_t> breaks_;
    std::size_t nextBreak_ = 0; // the first break after the offset
    bool passedBreak_ = false; // a break lies between the page cut last and the next one
    bool pageAfterBreak_ = false; // ... between the page cut last and the one before it
    std::size_t textFrom_; // the last TextFrom(textFrom_) was textAt_
    std::size_t textAt_ = 0;
};

} // namespace leafwright
