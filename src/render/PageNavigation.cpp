#include "render/PageNavigation.h"

#include <limits>

#include "base/TextUnits.h"
#include "render/NameText.h"
#include "render/SiteMetadata.h"

namespace {

constexpr std::string_view kHtml = ".html";
constexpr std::size_t kMaxName = 255; // bytes, the most a file name may hold
constexpr std::size_t kMaxStem = kMaxName - kHtml.size();

// A file name inside the output folder: "/" and NUL become "_", and so does every leading
// "." of a stem that is "." or starts with "..". The stem is cut at a character boundary to
// leave room for ".html".
std::string FinishName(std::string stem)
{
    for (char& c : stem) {
        if (c == '/' || c == '\0')
            c = '_';
    }
    if (stem == "." || stem.starts_with("..")) {
        for (std::size_t i = 0; i < stem.size() && stem[i] == '.'; ++i)
            stem[i] = '_';
    }
    stem.resize(leafwright::CutToBytes(stem, kMaxStem).size());
    return stem.append(kHtml);
}

} // namespace

namespace leafwright {

NamedPage CutNamedPage(
    ContentCutter& cutter, std::uint64_t h, PageNaming naming, std::string_view prefix, PageNames& names)
{
    const bool byNumbers = naming == PageNaming::ByNumbers;
    const ContentCutter::Mode mode = cutter.mode();
    NamedPage page;
    if (byNumbers)
        page.name = PageNameByNumber(prefix, h);
    else if (mode == ContentCutter::Mode::Words)
        page.name = PageNameByText(prefix, cutter.NextWords());
    page.article = cutter.NextPage();
    if (!byNumbers && mode == ContentCutter::Mode::Characters)
        page.name = PageNameByText(prefix, FirstWords(page.article, 3));
    if (!byNumbers && mode == ContentCutter::Mode::Paragraphs) {
        const std::vector<std::string> words = cutter.PageWords();
        page.name = PageNameByText(prefix, std::vector<std::string_view>(words.begin(), words.end()));
    }
    page.name = names.Claim(std::move(page.name), h);
    return page;
}

std::string PageNameByNumber(std::string_view prefix, std::uint64_t h)
{
    std::string stem(prefix);
    return FinishName(stem.append(std::to_string(h)));
}

std::string AllPageName(std::string_view prefix)
{
    std::string stem(prefix);
    return FinishName(stem.append("all"));
}

std::string PrefixFault(std::string_view prefix)
{
    static_assert(
        kMaxPrefixBytes + std::numeric_limits<std::uint64_t>::digits10 + 1 + kHtml.size() <= kMaxName);
    if (prefix.size() <= kMaxPrefixBytes)
        return {};
    return "The page name prefix \"" + std::string(prefix) + "\" is too long: it may hold at most "
        + std::to_string(kMaxPrefixBytes) + " bytes.";
}

std::string PageNameByText(std::string_view prefix, const std::vector<std::string_view>& words)
{
    std::string stem(prefix);
    for (const auto w : words) {
        stem.push_back('_');
        // A name keeps at most 250 bytes: the front of a long word (a URL, a line of Japanese
        // without spaces) is all it can use.
        leafwright::AppendNameText(stem, leafwright::CutToBytes(w, 4 * kMaxStem));
    }
    return FinishName(std::move(stem));
}

PageNames::PageNames()
{
    taken_.insert("index.html");
}

std::string PageNames::Claim(std::string name, std::uint64_t h)
{
    // The suffix goes before ".html" (every page name ends in it); repeated while some
    // earlier page happens to hold the suffixed name too. The stem gives way to the suffix
    // when the name would pass 255 bytes; a suffix that would crowd out the stem takes a
    // running count instead, so the search always ends.
    // Most names are new: trying to add the name first looks it up once.
    if (taken_.insert(name).second)
        return name;
    const std::string_view base = std::string_view(name).substr(0, name.size() - kHtml.size());
    const std::string number = "_" + std::to_string(h);
    std::string suffix;
    for (std::uint64_t k = 1;; ++k) {
        if (suffix.size() + number.size() <= 64)
            suffix += number;
        else
            suffix = number + "_" + std::to_string(k);
        std::string candidate(leafwright::CutToBytes(base, kMaxStem - suffix.size()));
        candidate.append(suffix).append(kHtml);
        if (taken_.count(candidate) == 0) {
            name = std::move(candidate);
            break;
        }
    }
    taken_.insert(name);
    return name;
}

std::string NavigationText(std::string_view previous, std::string_view next)
{
    std::string nav;
    if (!previous.empty())
        nav.append("<a href=\"")
            .append(leafwright::EncodePathSegment(previous))
            .append("\"><< Previous Page</a>");
    if (!previous.empty() && !next.empty())
        nav.append("&nbsp;&nbsp;&nbsp;&nbsp;");
    if (!next.empty())
        nav.append("<a href=\"").append(leafwright::EncodePathSegment(next)).append("\">Next Page >></a>");
    return nav;
}

std::string PagesTable(const std::vector<std::string>& names)
{
    const std::size_t rows = (names.size() + 3) / 4;
    std::string table = "<table width=\"96%\" border=\"0\" cellpadding=\"5\" cellspacing=\"5\">";
    table.reserve(table.size() + names.size() * 100 + 64);
    std::size_t k = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        table.append("<tr>");
        for (int c = 0; c < 4; ++c, ++k) {
            if (k < names.size()) {
                table.append("<th scope=\"col\"><div align=\"left\"><a href=\"")
                    .append(leafwright::EncodePathSegment(names[k]))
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

} // namespace leafwright
