#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "render/PageFrame.h"

// What a build adds for search engines when the project has a site address: the tags in each
// page's head (canonical address, previous and next page, description, Open Graph), and
// sitemap.xml with robots.txt beside the pages. Without a site address none of it is made and
// the site keeps relative links only.

namespace leafwright {

// A file name as one segment of an address path: A-Z a-z 0-9 "-" "." "_" "~" as they are,
// every other byte as "%" and two capital hexadecimal digits.
std::string EncodePathSegment(std::string_view name);

// `text` with & < > " written as entities, for text and attribute values.
std::string EscapeHtml(std::string_view text);

// The description of a page from its article text as cut (before the keyword links): tags
// dropped ("<" followed by a letter, "/" or "!" opens one), "<br>" and the other tags that
// break a line (all but the inline ones: a, b, em, span, ...) and line breaks as spaces,
// runs of white space as one, &amp; &lt; &gt; &quot; &#39; &apos; &nbsp; decoded. Then the first
// sentence (up to its ".", "!" or "?" before a space or the end) when it ends within
// kDescriptionLength characters, otherwise the first kDescriptionLength characters cut back to
// the last word boundary (a single word that long is cut inside). Plain text, not escaped;
// characters are UTF-8 sequences and are never split.
inline constexpr std::size_t kDescriptionLength = 155;
std::string PageDescription(std::string_view article);

// One page's tags. Texts are plain (MetaTags escapes them); addresses are absolute and empty
// where there is none.
struct PageMeta {
    std::string title;
    std::string url;
    std::string previous;
    std::string next;
    std::string description;
    std::string image;
};

// The tags, one a line, lines joined by CR LF: canonical, prev, next, description, og:title,
// og:description, og:url, og:image; an empty address or description leaves its tags out.
std::string MetaTags(const PageMeta& meta);

// What the tags of every page of one build share. Without a base (no site address) a build
// makes no tags.
struct SiteTags {
    std::string base; // SiteBase of the site address
    std::string title; // the project's name
    std::string image; // absolute address of the header logo in Images/, or empty
};

// The tags of the page `name` (a file name of the output folder) between the pages `previous`
// and `next` (empty where there is none), with `article` as cut for its description; empty
// when the site has no base.
std::string PageTags(const SiteTags& site, std::string_view name, std::string_view previous,
    std::string_view next, std::string_view article);

// Puts `tags` in place of every %METATAGS% of `page` (letters in either case); a page without
// the placeholder gets them, followed by CR LF, just before its first "</head>" (either case);
// a page with neither gets none. Empty tags only take the placeholders away. A frame's article
// is never searched.
void PlaceMetaTags(PageFrame& page, std::string_view tags);
void PlaceMetaTags(std::string& page, std::string_view tags);

// SiteTags with `base` (SiteBase of the site address), `title` (the project's name) and, when
// `logo` is set, the address of the header logo's copy in Images/.
SiteTags MakeSiteTags(std::string base, std::string title, const std::filesystem::path& logo);

// The build time as the sitemap's lastmod: W3C date and time in UTC ("2026-12-15T09:25:16Z").
std::string SitemapTime(std::time_t time);

// The start of every sitemap.xml Leafwright writes, its XML declaration and a comment; one that
// does not begin with it was written by someone else and is left alone.
inline constexpr std::string_view kSitemapMark = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                 "<!-- Written by Leafwright: the site's pages. -->";

// sitemap.xml (sitemaps.org protocol 0.9), beginning with kSitemapMark: index.html, then every
// page in order, each with its absolute address and `lastmod`.
std::string SitemapXml(
    std::string_view base, const std::vector<std::string>& pageNames, std::string_view lastmod);

// How the sitemap.xml of earlier Leafwright releases, which carried no mark, begins for the site
// at `base`: the XML declaration, the urlset and index.html's address under `base`. One that
// begins so is Leafwright's own too, and is brought up to date.
std::string UnmarkedSitemapStart(std::string_view base);

// The first line of every robots.txt Leafwright writes; one that does not begin with it was
// written by someone else and is left alone.
inline constexpr std::string_view kRobotsMark = "# Written by Leafwright: it names the site's sitemap.";

// robots.txt that allows everything and names the sitemap.
std::string RobotsTxt(std::string_view base);

} // namespace leafwright
