/*
 * Splits, joins and rewrites text as line lists in which every line ends in CR LF, and replaces
 * substrings either exactly or without regard to case. ToLinesText and SplitLines both use one
 * line walker, so both stop at the first NUL and treat CR LF, a lone CR and a lone LF alike. The
 * two case-blind replacements share one helper that drives a NoCaseFinder from left to right and
 * fills the result only after a first match.
 */
#include "base/TextLines.h"

#include <algorithm>

#include "base/TextFold.h"

namespace {

// Calls `line` for every line of `text` (see the header for the rules).
template <typename F> void ForEachLine(std::string_view text, F&& line)
{
    // Nothing after the first NUL is ever seen as a line.
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    std::size_t start = 0;
    const std::size_t n = text.size();
    // A final break starts no further line: "a\n" gives the one line "a", while "a\n\n" gives "a"
    // and "".
    while (start < n) {
        std::size_t end = start;
        while (end < n && text[end] != '\r' && text[end] != '\n')
            ++end;
        line(text.substr(start, end - start));
        // CR followed by LF is one break, so two bytes are skipped; any other CR or LF is a break
        // of its own.
        if (end < n && text[end] == '\r' && end + 1 < n && text[end + 1] == '\n')
            start = end + 2;
        else
            start = end + 1;
    }
}

} // namespace

namespace leafwright {

std::string ToLinesText(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 32 + 2);
    ForEachLine(text, [&](std::string_view l) {
        out.append(l);
        out.append("\r\n");
    });
    return out;
}

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    ForEachLine(text, [&](std::string_view l) { lines.emplace_back(l); });
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& l : lines) {
        out.append(l);
        out.append("\r\n");
    }
    return out;
}

bool IsBlank(std::string_view text)
{
    // Empty text counts as blank, since all_of holds over no characters.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

std::string_view Trim(std::string_view text)
{
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= 32)
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32)
        --e;
    return text.substr(b, e - b);
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    // An empty `from` would be found at `pos` again and again, and the loop would never end.
    if (from.empty())
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (;;) {
        const std::size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos)
            break;
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        // Searching again past the match keeps hits from overlapping: "aaa" with "aa" replaced by
        // "b" gives "ba".
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

namespace {

    // `text` with every `from` replaced into `out`; false (out untouched) when there is none.
    bool ReplaceInto(std::string_view text, std::string_view from, std::string_view to, std::string& out)
    {
        leafwright::NoCaseFinder finder(from);
        std::size_t copied = 0;
        bool any = false;
        for (;;) {
            // `copied` only grows, which NoCaseFinder::Find needs in order to read the text once;
            // an empty `from` gives no match, so the result is false.
            const leafwright::TextMatch m = finder.Find(text, copied);
            if (m.position == std::string_view::npos)
                break;
            // Reserving only at the first match leaves `out` without an allocation when nothing
            // matches.
            if (!any)
                out.reserve(text.size() + to.size());
            any = true;
            out.append(text.substr(copied, m.position - copied));
            out.append(to);
            copied = m.position + m.length;
        }
        if (any)
            out.append(text.substr(copied));
        return any;
    }

} // namespace

std::string ReplaceAllNoCase(std::string_view text, std::string_view from, std::string_view to)
{
    std::string out;
    if (!ReplaceInto(text, from, to, out))
        return std::string(text);
    return out;
}

bool ReplaceAllNoCaseIn(std::string& text, std::string_view from, std::string_view to)
{
    std::string out;
    if (!ReplaceInto(text, from, to, out))
        return false;
    text = std::move(out);
    return true;
}

std::string LfToCrLf(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // An LF already after a CR gets no second CR, and a lone CR stays: "a\nb\r\n" becomes
        // "a\r\nb\r\n".
        if (c == '\n' && (i == 0 || text[i - 1] != '\r'))
            out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

std::string CrLfToLf(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly before an LF is dropped; a lone CR is kept.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out.push_back(text[i]);
    }
    return out;
}

} // namespace leafwright
