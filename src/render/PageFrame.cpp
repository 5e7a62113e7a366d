#include "render/PageFrame.h"

#include "base/AsciiCase.h"
#include "base/TextFold.h"
#include "base/TextLines.h"
#include "render/TemplateMerge.h"

namespace {

// `text`, a stretch of a page, put back into the page's line list: lone CR and LF made CR LF.
// Only the page's last stretch, or one that a NUL ends (the page ends there too: `ended`), is
// followed by the line end that closes the page's last line.
std::string LineEnds(std::string_view text, bool lastOfPage, bool& ended)
{
    ended = text.find('\0') != std::string_view::npos;
    std::string lines = leafwright::ToLinesText(text);
    const bool closed = !text.empty() && (text.back() == '\r' || text.back() == '\n');
    if (!lastOfPage && !ended && !closed && !lines.empty())
        lines.resize(lines.size() - 2);
    return lines;
}

} // namespace

namespace leafwright {

PageFrame::PageFrame(std::string_view page, std::string_view articleToken)
{
    std::size_t copied = 0;
    if (!articleToken.empty()) {
        NoCaseFinder finder(articleToken);
        for (TextMatch m = finder.Find(page, 0); m.position != std::string_view::npos;
             m = finder.Find(page, copied)) {
            pieces_.emplace_back(page.substr(copied, m.position - copied));
            copied = m.position + m.length;
        }
    }
    pieces_.emplace_back(page.substr(copied));
}

bool PageFrame::Replace(std::string_view token, std::string_view value)
{
    bool any = false;
    const bool changesLines = ChangesLines(value);
    // Normalize may end the page at a NUL, dropping the pieces after it.
    for (std::size_t k = 0; k < pieces_.size(); ++k) {
        if (!ReplaceAllNoCaseIn(pieces_[k], token, value))
            continue;
        any = true;
        if (changesLines)
            Normalize(k);
    }
    return any;
}

void PageFrame::Normalize(std::size_t k)
{
    bool ended = false;
    pieces_[k] = LineEnds(pieces_[k], k + 1 == pieces_.size(), ended);
    if (ended)
        pieces_.resize(k + 1);
}

bool PageFrame::InsertBefore(std::string_view marker, std::string_view text)
{
    const std::string upper = ToUpperAscii(marker);
    for (std::string& piece : pieces_) {
        const std::size_t at = ToUpperAscii(piece).find(upper);
        if (at == std::string::npos)
            continue;
        piece.insert(at, text);
        return true;
    }
    return false;
}

std::string PageFrame::Fill(std::string_view article) const
{
    bool ended = false;
    std::string lines;
    if (ChangesLines(article)) {
        lines = LineEnds(article, false, ended);
        article = lines;
    }
    std::size_t size = 0;
    for (const std::string& piece : pieces_)
        size += piece.size() + article.size();
    std::string page;
    page.reserve(size);
    for (std::size_t k = 0; k < pieces_.size(); ++k) {
        page.append(pieces_[k]);
        if (k + 1 == pieces_.size())
            break;
        page.append(article);
        if (ended)
            break;
    }
    return page;
}

} // namespace leafwright
