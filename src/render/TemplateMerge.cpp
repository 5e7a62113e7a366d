/*
 * Fills the placeholders of a page template and applies the keyword links to an article. Every
 * replacement goes through ReplacePlaceholder, which rebuilds the page's line list when a value
 * brings line breaks. MergeTemplate runs the eight shared placeholders in a fixed order, so a
 * later step can replace a token that an earlier value put in. FeedNumber and HeaderFlag use the
 * page number to decide which feed a page shows and whether it shows the logo. ParseKeywordLinks
 * turns the KeywordLinks setting into finished anchors, which ApplyKeywordLinks puts in one after
 * another, up to a growth limit.
 */
#include "render/TemplateMerge.h"

#include "base/LeafwrightError.h"

#include <filesystem>
#include <system_error>

#include "base/PercentEncoding.h"
#include "base/TextFold.h"
#include "base/TextLines.h"
#include "render/SiteMetadata.h"

namespace leafwright {

bool ChangesLines(std::string_view value)
{
    // One pass over the value: find_first_of searches the set once per byte of it, the
    // article's bytes on every page.
    for (const char c : value)
        if (c == '\r' || c == '\n' || c == '\0')
            return true;
    return false;
}

bool ReplacePlaceholder(std::string& page, std::string_view token, std::string_view value)
{
    if (!ReplaceAllNoCaseIn(page, token, value))
        return false;
    // Only a value with a CR, LF or NUL sends the page through ToLinesText again; most values skip
    // that pass.
    if (ChangesLines(value))
        page = ToLinesText(page);
    return true;
}

std::string HeaderImageValue(const ProjectSettings& settings)
{
    if (IsBlank(settings.HeaderLogo))
        return {};
    // With an error_code, a path that can't be examined gives false instead of throwing, and so
    // gives no image.
    std::error_code ec;
    const std::filesystem::path logo(settings.HeaderLogo);
    if (!std::filesystem::is_regular_file(logo, ec))
        return {};
    // The name stands inside src="...": percent-encoded, no character of it can leave the
    // attribute.
    return "Images/" + leafwright::EncodePathSegment(logo.filename().string());
}

void MergeTemplate(std::string& page, const ProjectSettings& settings, std::string_view feedSnippet,
    std::string_view headerImage)
{
    // The order matters: a token typed into ProjectName can be replaced by the steps after it, but
    // not by the one before it.
    ReplacePlaceholder(page, "%JOBTITLE%", settings.ProjectName);
    ReplacePlaceholder(page, "%RSS%", feedSnippet);
    ReplacePlaceholder(page, "%HEADERIMAGE%", headerImage);
    ReplacePlaceholder(page, "%HEADER%", settings.HeaderTitle);
    ReplacePlaceholder(page, "%SLOGAN%", settings.HeaderSlogan);
    ReplacePlaceholder(page, "%AFFILIATEFIRST%", settings.AffiliateCodes);
    ReplacePlaceholder(page, "%FORMCODE%", settings.FormCode);
    ReplacePlaceholder(page, "%BOTTOMLINKS%", settings.BottomLinks);
}

std::size_t FeedNumber(std::uint64_t h, std::size_t feedCount)
{
    // h counts pages from 1; h == 0 and a feed list with no entries both give feed 0.
    if (feedCount == 0 || h == 0)
        return 0;
    return static_cast<std::size_t>((h - 1) % feedCount);
}

bool HeaderFlag(std::uint64_t h, std::uint64_t headerOnPage)
{
    // headerOnPage 3 shows the logo on pages 3, 6 and 9, and 1 shows it on every page; 0 shows it
    // on none and is tested before the modulo.
    return headerOnPage != 0 && h % headerOnPage == 0;
}

std::string FeedSnippet(
    std::string_view rssText, const std::vector<std::string>& feeds, std::size_t feedNumber)
{
    // With no feeds, every %RSSURL% is removed. Otherwise feedNumber must be below feeds.size(),
    // or at() throws std::out_of_range.
    const std::string address = feeds.empty() ? std::string() : EncodeFeedAddress(feeds.at(feedNumber));
    return ReplaceAllNoCase(rssText, "%RSSURL%", address);
}

std::string EncodeFeedAddress(std::string_view text)
{
    return PercentEncode(text, [](unsigned char u) {
        // Only letters and digits are kept, so ":" "/" "?" of a feed address all become escapes;
        // "a b" gives "a%20b".
        return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
    });
}

std::vector<KeywordLink> ParseKeywordLinks(std::string_view keywordLinks)
{
    std::vector<KeywordLink> links;
    std::size_t start = 0;
    while (start < keywordLinks.size()) {
        // Lines end only at CR LF, so a bare LF stays inside a line. Moving two bytes past the end
        // also stops the loop after the last line.
        std::size_t end = keywordLinks.find("\r\n", start);
        if (end == std::string_view::npos)
            end = keywordLinks.size();
        const std::string_view line = keywordLinks.substr(start, end - start);
        start = end + 2;

        const std::size_t comma = line.find(',');
        if (comma == std::string_view::npos)
            continue;
        const std::string_view keyword = line.substr(0, comma);
        const std::string_view rest = line.substr(comma + 1);
        const std::size_t bar = rest.find('|');
        if (bar == std::string_view::npos)
            continue;
        const std::string_view address = rest.substr(0, bar);
        const std::string_view text = rest.substr(bar + 1);
        if (IsBlank(keyword) || IsBlank(address) || IsBlank(text))
            continue;
        std::string link;
        link.reserve(address.size() + text.size() + 15);
        // The address and the text go in exactly as typed, with no escaping.
        link.append("<a href=\"").append(address).append("\">").append(text).append("</a>");
        links.push_back({ std::string(keyword), std::move(link) });
    }
    return links;
}

std::string ApplyKeywordLinks(std::string article, const std::vector<KeywordLink>& links)
{
    // Later keywords are found inside the links earlier lines put in, so a few lines whose
    // keyword stands in their own link text double the article each time. Far past any real
    // use, the build stops with a message instead of exhausting the memory.
    const std::size_t limit = kKeywordGrowthFloor + kKeywordGrowthFactor * article.size();
    for (const auto& l : links) {
        // A keyword that matches nothing skips the size check.
        if (!ReplaceAllNoCaseIn(article, l.keyword, l.link))
            continue;
        if (article.size() > limit)
            throw LeafwrightError("The keyword links make a page's article too long at the keyword \""
                + l.keyword + "\": each keyword is also replaced inside the links put in before it, so "
                + "keywords that stand in their own link texts multiply. Change or remove that keyword "
                  "line.");
    }
    return article;
}

std::string ApplyKeywordLinks(std::string_view article, std::string_view keywordLinks)
{
    return ApplyKeywordLinks(std::string(article), ParseKeywordLinks(keywordLinks));
}

} // namespace leafwright
