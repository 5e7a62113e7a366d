/*
 * Cuts the article into pages by characters, words or paragraphs, keeping offset_ at the start of
 * what is still uncut and turning every CR LF of a page into "<br>". NextPage picks the cut by
 * mode. PagesLeft estimates the pages to come from the units taken so far. Joint gives the text
 * that goes between two consecutive pages; by paragraphs that is the gap skipped after the
 * previous page. The constructor starts offset_ where SkipSeparators or SkipWhiteSpace put it.
 */
#include "builder/ContentCutter.h"

#include "base/TextUnits.h"
#include "builder/PageNavigation.h"
#include "builder/ParagraphCut.h"

namespace {

// Appends `piece` with every CR LF in it as "<br>".
void AppendWithBreaks(std::string& article, std::string_view piece)
{
    // Each break grows by 2 bytes (CR LF to "<br>"); size/16 allows one break per 32 bytes before
    // the string must grow again.
    article.reserve(article.size() + piece.size() + piece.size() / 16);
    std::size_t i = 0;
    while (i < piece.size()) {
        const std::size_t cr = piece.find("\r\n", i);
        if (cr == std::string_view::npos) {
            article.append(piece.substr(i));
            break;
        }
        article.append(piece.substr(i, cr - i)).append("<br>");
        // Both bytes of the CR LF are passed; a lone CR or LF is copied as it stands.
        i = cr + 2;
    }
}

} // namespace

namespace leafwright {

ContentCutter::ContentCutter(
    std::string_view source, Mode mode, std::uint64_t perPage, std::uint64_t unitCount)
    : source_(source)
    , mode_(mode)
    , perPage_(perPage == 0 ? 1 : perPage)
    , unitCount_(unitCount)
{
    if (mode_ == Mode::Words)
        offset_ = leafwright::SkipSeparators(source_, 0);
    else if (mode_ == Mode::Paragraphs)
        offset_ = leafwright::SkipWhiteSpace(source_, 0);
}

std::uint64_t ContentCutter::PagesLeft() const
{
    if (AtEnd())
        return 0;
    // More units taken than unitCount_ gives 0 left instead of wrapping.
    std::uint64_t left = unitCount_ > unitsTaken_ ? unitCount_ - unitsTaken_ : 0;
    // By paragraphs the characters left are estimated from the bytes left: counting them would
    // take another pass over the text.
    if (mode_ == Mode::Paragraphs)
        left = static_cast<std::uint64_t>(static_cast<long double>(unitCount_)
            * static_cast<long double>(source_.size() - offset_) / static_cast<long double>(source_.size()));
    // Rounded up: 250 units left at 100 per page gives 2 + 1 = 3 pages.
    const std::uint64_t pages = left / perPage_ + (left % perPage_ != 0 ? 1 : 0);
    // While not AtEnd at least one page remains, even when the count says 0.
    return pages == 0 ? 1 : pages;
}

std::vector<std::string_view> ContentCutter::NextWords() const
{
    return FirstWords(source_.substr(offset_), 3);
}

std::vector<std::string> ContentCutter::PageWords() const
{
    return leafwright::PageWordsAsCutByWords(source_, pageStart_, pageEnd_, 3);
}

std::string ContentCutter::NextPage()
{
    switch (mode_) {
    case Mode::Characters:
        return NextCharacters();
    case Mode::Words:
        return NextWordsPage();
    case Mode::Paragraphs:
        break;
    }
    return NextParagraphs();
}

std::string ContentCutter::Joint() const
{
    switch (mode_) {
    case Mode::Characters:
        break;
    case Mode::Words:
        return " ";
    case Mode::Paragraphs: {
        std::string joint;
        // The bytes skipped between the previous page's end and this page's start, with CR LF as
        // "<br>".
        AppendWithBreaks(joint, source_.substr(previousEnd_, pageStart_ - previousEnd_));
        return joint;
    }
    }
    return {};
}

std::string ContentCutter::NextParagraphs()
{
    if (AtEnd())
        return {};
    // previousEnd_ must be saved before pageEnd_ moves on, since Joint reads the gap between the
    // two.
    previousEnd_ = pageEnd_;
    pageStart_ = offset_;
    pageEnd_ = leafwright::ParagraphPageEnd(source_, offset_, perPage_);
    offset_ = leafwright::SkipWhiteSpace(source_, pageEnd_);
    std::string article;
    AppendWithBreaks(article, source_.substr(pageStart_, pageEnd_ - pageStart_));
    return article;
}

std::string ContentCutter::NextCharacters()
{
    const std::size_t start = offset_;
    const leafwright::Step step = leafwright::StepCharacters(source_, offset_, perPage_);
    offset_ = step.end;
    unitsTaken_ += step.count;
    // The LF of a CR LF goes with its CR: a page never ends inside a line break.
    if (offset_ < source_.size() && source_[offset_] == '\n' && offset_ > start
        && source_[offset_ - 1] == '\r') {
        ++offset_;
        // The added LF counts as one more unit taken, so PagesLeft stays in step.
        ++unitsTaken_;
    }
    std::string article;
    AppendWithBreaks(article, source_.substr(start, offset_ - start));
    return article;
}

std::string ContentCutter::NextWordsPage()
{
    std::string article;
    std::uint64_t taken = 0;
    std::size_t i = offset_;
    std::size_t previousEnd = i;
    const std::size_t n = source_.size();
    while (taken < perPage_ && i < n) {
        const std::size_t end = leafwright::WordEnd(source_, i);
        // Between two words of a page, a gap of spaces only becomes one space and any other gap is
        // copied whole; words with no gap (i == previousEnd) are joined directly.
        if (taken != 0 && i > previousEnd) {
            const std::string_view gap = source_.substr(previousEnd, i - previousEnd);
            if (gap.find_first_not_of(' ') == std::string_view::npos)
                article.push_back(' ');
            else
                article.append(gap);
        }
        article.append(source_.substr(i, end - i));
        ++taken;
        previousEnd = end;
        // The separators after a page's last word are skipped too, so offset_ leaves the next page
        // starting at a word and AtEnd can hold after the last one.
        i = leafwright::SkipSeparators(source_, end);
    }
    offset_ = i;
    unitsTaken_ += taken;
    return article;
}

} // namespace leafwright
