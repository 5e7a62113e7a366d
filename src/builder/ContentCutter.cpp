#include "builder/ContentCutter.h"

#include "builder/PageNavigation.h"

namespace {

std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b)
{
    return a / b + (a % b != 0 ? 1 : 0);
}

} // namespace

ContentCutter::ContentCutter(
    std::string_view source, Mode mode, std::uint64_t perPage, std::uint64_t wordCount)
    : source_(source)
    , mode_(mode)
    , perPage_(perPage == 0 ? 1 : perPage)
{
    pageCount_ = CeilDiv(mode_ == Mode::Characters ? source_.size() : wordCount, perPage_);
}

std::vector<std::string_view> ContentCutter::NextWords() const
{
    return FirstWords(source_.substr(offset_), 3);
}

std::string ContentCutter::NextPage()
{
    return mode_ == Mode::Characters ? NextCharacters() : NextWordsPage();
}

std::string ContentCutter::NextCharacters()
{
    const std::size_t remaining = source_.size() - offset_;
    const std::size_t n = perPage_ < remaining ? static_cast<std::size_t>(perPage_) : remaining;
    const std::string_view piece = source_.substr(offset_, n);
    offset_ += n;
    // A cut between CR and LF: the rest, put back into a line list, reads "\r\n" + what
    // follows the LF, which is exactly the source from the CR on.
    if (offset_ < source_.size() && source_[offset_] == '\n' && offset_ > 0 && source_[offset_ - 1] == '\r')
        --offset_;

    std::string article;
    article.reserve(piece.size() + piece.size() / 16);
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
    return article;
}

std::string ContentCutter::NextWordsPage()
{
    std::string article;
    std::uint64_t taken = 0;
    std::size_t i = offset_;
    const std::size_t n = source_.size();
    while (taken < perPage_) {
        while (i < n && source_[i] == ' ')
            ++i;
        if (i == n)
            break;
        const std::size_t start = i;
        while (i < n && source_[i] != ' ')
            ++i;
        if (taken != 0)
            article.push_back(' ');
        article.append(source_.substr(start, i - start));
        ++taken;
    }
    offset_ = i;
    return article;
}
