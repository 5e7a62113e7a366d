#include "cut/ContentCutter.h"

#include <algorithm>

#include "base/TextUnits.h"
#include "cut/ParagraphCut.h"

namespace {

// Appends `piece` with every CR LF in it as "<br>".
void AppendWithBreaks(std::string& article, std::string_view piece)
{
    article.reserve(article.size() + piece.size() + piece.size() / 16);
    std::size_t i = 0;
    while (i < piece.size()) {
        const std::size_t cr = piece.find("\r\n", i);
        if (cr == std::string_view::npos) {
            article.append(piece.substr(i));
            break;
        }
        article.append(piece.substr(i, cr - i)).append("<br>");
        i = cr + 2;
    }
}

// A word of the words that is only a line break: "<br>" (an empty line, or a line break after
// white space) or the CR LF that ends a file's words.
bool IsBlankWord(std::string_view word)
{
    return word == "<br>" || word == "\r\n";
}

// The start of the first word at or after text[i] that is not blank (text.size() if none); a
// break splits the word it stands in, as the pages do.
std::size_t NonBlankWordFrom(std::string_view text, std::size_t i, std::span<const std::size_t> breaks)
{
    for (;;) {
        i = leafwright::SkipSeparators(text, i);
        if (i == text.size())
            return i;
        std::size_t end = leafwright::WordEnd(text, i);
        const auto split = std::upper_bound(breaks.begin(), breaks.end(), i);
        if (split != breaks.end() && *split < end)
            end = *split;
        if (!IsBlankWord(text.substr(i, end - i)))
            return i;
        i = end;
    }
}

constexpr std::size_t kNone = std::string_view::npos;

} // namespace

namespace leafwright {

std::vector<std::string_view> FirstWords(std::string_view text, std::size_t count)
{
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (words.size() < count) {
        const leafwright::WordSpan w = leafwright::NextWord(text, i);
        if (w.start == text.size())
            break;
        words.push_back(text.substr(w.start, w.end - w.start));
        i = w.end;
    }
    return words;
}

ContentCutter::ContentCutter(std::string_view source, Mode mode, std::uint64_t perPage,
    std::uint64_t unitCount, std::span<const std::size_t> breaks)
    : source_(source)
    , mode_(mode)
    , perPage_(perPage == 0 ? 1 : perPage)
    , unitCount_(unitCount)
    , breaks_(breaks)
    , textFrom_(kNone) // nothing known yet: no `from` lies in [kNone, 0]
{
    if (mode_ == Mode::Words)
        offset_ = leafwright::SkipSeparators(source_, 0);
    else if (mode_ == Mode::Paragraphs)
        offset_ = leafwright::SkipWhiteSpace(source_, 0);
    PassBreaks();
}

std::size_t ContentCutter::NextBreak() const
{
    return nextBreak_ < breaks_.size() ? breaks_[nextBreak_] : kNone;
}

std::size_t ContentCutter::TextFrom(std::size_t from)
{
    // The stretch [textFrom_, textAt_) is white space: from anywhere in it the text starts at
    // textAt_.
    if (from < textFrom_ || from > textAt_) {
        textFrom_ = from;
        textAt_ = mode_ == Mode::Words ? NonBlankWordFrom(source_, from, breaks_)
                                       : leafwright::SkipWhiteSpace(source_, from);
    }
    return textAt_;
}

void ContentCutter::PassBreaks()
{
    for (; nextBreak_ < breaks_.size(); ++nextBreak_) {
        if (breaks_[nextBreak_] < offset_)
            continue;
        // A break at the offset (the start of the text), or with only white space before it:
        // the offset moves past the white space around it.
        const std::size_t text = TextFrom(offset_);
        if (text < breaks_[nextBreak_])
            return;
        offset_ = text;
        passedBreak_ = true;
    }
}

std::uint64_t ContentCutter::PagesLeft() const
{
    if (AtEnd())
        return 0;
    std::uint64_t left = unitCount_ > unitsTaken_ ? unitCount_ - unitsTaken_ : 0;
    // By paragraphs the characters left are estimated from the bytes left: counting them would
    // take another pass over the text.
    if (mode_ == Mode::Paragraphs)
        left = static_cast<std::uint64_t>(static_cast<long double>(unitCount_)
            * static_cast<long double>(source_.size() - offset_) / static_cast<long double>(source_.size()));
    const std::uint64_t pages = left / perPage_ + (left % perPage_ != 0 ? 1 : 0);
    return pages == 0 ? 1 : pages;
}

std::vector<std::string_view> ContentCutter::NextWords() const
{
    const std::size_t stop = NextBreak();
    return FirstWords(source_.substr(offset_, stop == kNone ? kNone : stop - offset_), 3);
}

std::vector<std::string> ContentCutter::PageWords() const
{
    return leafwright::PageWordsAsCutByWords(source_, pageStart_, pageEnd_, 3);
}

std::string ContentCutter::NextPage()
{
    if (AtEnd())
        return {};
    previousEnd_ = pageEnd_;
    pageStart_ = offset_;
    pageAfterBreak_ = passedBreak_;
    passedBreak_ = false;
    std::string article;
    switch (mode_) {
    case Mode::Characters:
        article = NextCharacters();
        break;
    case Mode::Words:
        article = NextWordsPage();
        break;
    case Mode::Paragraphs:
        article = NextParagraphs();
        break;
    }
    PassBreaks();
    return article;
}

std::string ContentCutter::Joint() const
{
    std::string joint;
    if (mode_ != Mode::Words) {
        AppendWithBreaks(joint, source_.substr(previousEnd_, pageStart_ - previousEnd_));
        return joint;
    }
    if (!pageAfterBreak_) {
        // As between two words of one page: nothing where no separator stood (a Japanese
        // sentence), a space for spaces, other separators as they stand.
        if (pageStart_ <= previousEnd_)
            return joint;
        const std::string_view gap = source_.substr(previousEnd_, pageStart_ - previousEnd_);
        return gap.find_first_not_of(' ') == std::string_view::npos ? " " : std::string(gap);
    }
    // The words and separators between the pages, as a page would show them.
    std::size_t i = previousEnd_;
    while (i < pageStart_) {
        const std::size_t word = std::min(leafwright::SkipSeparators(source_, i), pageStart_);
        const std::string_view gap = source_.substr(i, word - i);
        if (gap.find_first_not_of(' ') == std::string_view::npos)
            joint.append(gap.empty() ? "" : " ");
        else
            joint.append(gap);
        if (word == pageStart_)
            break;
        const std::size_t end = std::min(leafwright::WordEnd(source_, word), pageStart_);
        joint.append(source_.substr(word, end - word));
        i = end;
    }
    return joint;
}

std::string ContentCutter::NextParagraphs()
{
    pageEnd_ = leafwright::ParagraphPageEnd(source_, offset_, perPage_, NextBreak());
    offset_ = leafwright::SkipWhiteSpace(source_, pageEnd_);
    std::string article;
    AppendWithBreaks(article, source_.substr(pageStart_, pageEnd_ - pageStart_));
    return article;
}

std::string ContentCutter::NextCharacters()
{
    const std::size_t start = offset_;
    const std::size_t stop = NextBreak();
    const leafwright::Step step = leafwright::StepCharacters(source_.substr(0, stop), start, perPage_);
    unitsTaken_ += step.count;
    if (stop != kNone && step.end == stop) {
        // A compulsory break within the share. Text stands before it (PassBreaks), so the page
        // is not empty without the white space before it.
        pageEnd_ = leafwright::BackOverWhiteSpace(source_, start, stop);
        offset_ = TextFrom(stop);
        passedBreak_ = true;
    } else {
        offset_ = step.end;
        // The LF of a CR LF goes with its CR: a page never ends inside a line break.
        if (offset_ < source_.size() && source_[offset_] == '\n' && offset_ > start
            && source_[offset_ - 1] == '\r') {
            ++offset_;
            ++unitsTaken_;
        }
        pageEnd_ = offset_;
    }
    std::string article;
    AppendWithBreaks(article, source_.substr(start, pageEnd_ - start));
    return article;
}

std::string ContentCutter::NextWordsPage()
{
    const std::size_t stop = NextBreak();
    std::string article;
    std::uint64_t taken = 0;
    std::size_t i = offset_;
    std::size_t previousEnd = i;
    // The article and the source up to the last word that is not blank.
    std::size_t keptSize = 0;
    std::size_t keptEnd = i;
    const std::size_t n = source_.size();
    while (taken < perPage_ && i < n && i < stop) {
        // A compulsory break inside a word splits it.
        const std::size_t end = std::min(leafwright::WordEnd(source_, i), stop);
        if (taken != 0 && i > previousEnd) {
            const std::string_view gap = source_.substr(previousEnd, i - previousEnd);
            if (gap.find_first_not_of(' ') == std::string_view::npos)
                article.push_back(' ');
            else
                article.append(gap);
        }
        const std::string_view word = source_.substr(i, end - i);
        article.append(word);
        ++taken;
        previousEnd = end;
        if (!IsBlankWord(word)) {
            keptSize = article.size();
            keptEnd = end;
        }
        i = leafwright::SkipSeparators(source_, end);
    }
    unitsTaken_ += taken;
    if (stop != kNone && i >= stop && keptSize > 0) {
        // The page reached a compulsory break: the blank words around it reach no page.
        article.resize(keptSize);
        pageEnd_ = keptEnd;
        offset_ = TextFrom(stop);
        passedBreak_ = true;
    } else {
        pageEnd_ = previousEnd;
        offset_ = i;
    }
    return article;
}

} // namespace leafwright
