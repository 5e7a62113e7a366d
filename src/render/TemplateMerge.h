#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/ProjectSettings.h"

namespace leafwright {

// Filling a page template. A page is the text of a line list (every line followed by CR LF).
// Placeholders are replaced in a fixed order, each over the whole page, letters in either case:
//   %JOBTITLE% %RSS% %HEADERIMAGE% %HEADER% %SLOGAN% %AFFILIATEFIRST% %FORMCODE% %BOTTOMLINKS%
//   (MergeTemplate), then %ARTICLE% and %PAGES% (the page builder and the index page).
// A value put in is not searched again by its own step, but later steps search it; a token
// that comes earlier in the order stays as typed.

// Whether `value` changes the lines of a page it goes into: it holds a CR, an LF or a NUL (which
// ends a line list's text).
bool ChangesLines(std::string_view value);

// Replaces every `token` in `page` (letters in either case, left to right) by `value`, then
// puts the page back into its line list so that a lone CR or LF in the value becomes a CR LF
// line end. Returns whether anything was replaced.
bool ReplacePlaceholder(std::string& page, std::string_view token, std::string_view value);

// The value of %HEADERIMAGE% for a page that shows the logo: "Images/" + the logo's file name
// as a URL path segment (EncodePathSegment) when HeaderLogo is set (not blank and names an existing file);
// empty otherwise.
std::string HeaderImageValue(const ProjectSettings& settings);

// Steps 1 to 8 for one page: `feedSnippet` goes in place of %RSS%, `headerImage` in place of
// %HEADERIMAGE% (empty on pages that don't show the logo).
void MergeTemplate(std::string& page, const ProjectSettings& settings, std::string_view feedSnippet,
    std::string_view headerImage);

// The feed number of page h (from 1): (h - 1) mod the number of feeds; 0 without feeds.
std::size_t FeedNumber(std::uint64_t h, std::size_t feedCount);

// Whether page h (from 1) shows the header image: h is a multiple of headerOnPage.
// 0 means that no page shows it.
bool HeaderFlag(std::uint64_t h, std::uint64_t headerOnPage);

// The feed snippet: `rssText` (the text of RSS.INI) with every %RSSURL% (either case) replaced
// by EncodeFeedAddress of feeds[feedNumber], or by nothing when there are no feeds.
std::string FeedSnippet(
    std::string_view rssText, const std::vector<std::string>& feeds, std::size_t feedNumber);

// Letters A-Z a-z and digits copied, a space as "%20", every other byte as "%" and two
// capital hexadecimal digits.
std::string EncodeFeedAddress(std::string_view text);

// One usable line of KeywordLinks: keyword "," address "|" link text.
struct KeywordLink {
    std::string keyword;
    std::string link; // <a href="address">text</a>
};

// The usable lines of KeywordLinks (lines separated by CR LF), in order. A line without ","
// or "|" after it, or with a blank keyword, address or link text, is left out.
std::vector<KeywordLink> ParseKeywordLinks(std::string_view keywordLinks);

// The article with every keyword (either case, also inside words, left to right) replaced by
// its link, line after line, each line working on what the earlier ones left. Throws
// LeafwrightError naming the keyword when the article grows past kKeywordGrowthFloor +
// kKeywordGrowthFactor times its size.
inline constexpr std::size_t kKeywordGrowthFloor = 16u << 20;
inline constexpr std::size_t kKeywordGrowthFactor = 32;
std::string ApplyKeywordLinks(std::string article, const std::vector<KeywordLink>& links);
std::string ApplyKeywordLinks(std::string_view article, std::string_view keywordLinks);

} // namespace leafwright
