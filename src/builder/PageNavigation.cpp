/*
 * Turns words of a text into page file names, keeps each name unique, and builds the navigation
 * links and the table of all pages from the chosen names. Names are unique only among those
 * claimed through the same PageNames object, which holds every name handed out so far.
 */
#include "builder/PageNavigation.h"

namespace {

bool IsNameByte(char c)
{
    // Only ASCII letters and digits stay in a page name; every other byte, including each byte of
    // a multi-byte UTF-8 character, becomes '_'.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

constexpr std::string_view kHtml = ".html";

} // namespace

std::vector<std::string_view> FirstWords(std::string_view text, std::size_t count)
{
    std::vector<std::string_view> words;
    std::size_t i = 0;
    // Words are split at spaces only, so tabs and line breaks stay inside a word; fewer than
    // `count` words come back when the text runs out, and each word is a view into `text`.
    while (words.size() < count) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        if (i == text.size())
            break;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ')
            ++i;
        words.push_back(text.substr(start, i - start));
    }
    return words;
}

std::string PageNameByNumber(std::string_view prefix, std::uint64_t h)
{
    std::string name(prefix);
    name.append(std::to_string(h)).append(kHtml);
    return name;
}

std::string AllPageName(std::string_view prefix)
{
    std::string name(prefix);
    name.append("all").append(kHtml);
    return name;
}

std::string PageNameByText(std::string_view prefix, const std::vector<std::string_view>& words)
{
    std::string name(prefix);
    for (const auto w : words) {
        // Each word adds '_' and then the word, so prefix "p" with words {"Hi!", "you"} gives
        // "p_Hi__you.html".
        name.push_back('_');
        for (const char c : w)
            name.push_back(IsNameByte(c) ? c : '_');
    }
    name.append(kHtml);
    return name;
}

PageNames::PageNames()
{
    // index.html is taken before any page is claimed, so no page can get the home page's name.
    taken_.insert("index.html");
}

std::string PageNames::Claim(std::string name, std::uint64_t h)
{
    // The suffix goes before ".html" (every page name ends in it); repeated while some
    // earlier page happens to hold the suffixed name too.
    while (taken_.count(name) != 0) {
        // Built anew rather than with insert, which g++ 12 at -O3 wrongly warns about
        // (-Wrestrict) and so fails a Release build.
        const std::size_t stem = name.size() - kHtml.size();
        // For example, with "p_a.html" taken and h = 7, the name becomes "p_a_7.html"; if that is
        // taken as well, it becomes "p_a_7_7.html".
        name = name.substr(0, stem) + "_" + std::to_string(h) + name.substr(stem);
    }
    taken_.insert(name);
    return name;
}

std::string NavigationText(std::string_view previous, std::string_view next)
{
    std::string nav;
    if (!previous.empty())
        nav.append("<a href=\"").append(previous).append("\"><< Previous Page</a>");
    // The spacing goes between two links only; when both names are empty, the text is empty.
    if (!previous.empty() && !next.empty())
        nav.append("&nbsp;&nbsp;&nbsp;&nbsp;");
    if (!next.empty())
        nav.append("<a href=\"").append(next).append("\">Next Page >></a>");
    return nav;
}

std::string PagesTable(const std::vector<std::string>& names)
{
    // There are four pages per row, rounded up: 5 names make 2 rows, and the last three cells of
    // the second row hold only a space.
    const std::size_t rows = (names.size() + 3) / 4;
    std::string table = "<table width=\"96%\" border=\"0\" cellpadding=\"5\" cellspacing=\"5\">";
    table.reserve(table.size() + names.size() * 100 + 64);
    std::size_t k = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        table.append("<tr>");
        for (int c = 0; c < 4; ++c, ++k) {
            if (k < names.size()) {
                table.append("<th scope=\"col\"><div align=\"left\"><a href=\"")
                    .append(names[k])
                    .append("\">Page #")
                    .append(std::to_string(k + 1))
                    .append("</a></div></th>");
            } else {
                table.append("<th scope=\"col\">&nbsp;</th>");
            }
        }
        table.append("</tr>");
    }
    table.append("</table>");
    return table;
}
