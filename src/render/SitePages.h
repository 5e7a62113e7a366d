#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/ProjectSettings.h"
#include "feeds/FeedItem.h"
#include "render/MergedTemplates.h"
#include "render/PageFrame.h"
#include "render/SiteMetadata.h"
#include "render/TemplateMerge.h"

namespace leafwright {

// What every page of one build is filled with beside its own article. `texts` (which must
// outlive the recipe) gives the texts that go into the pages as typed (MergeTemplate); every
// other value is as the build took it from the settings.
struct PageRecipe {
    const ProjectSettings* texts = nullptr;
    std::string headerImage; // %HEADERIMAGE% on the pages that show the logo; empty: none does
    std::uint64_t headerOnPage = 0; // HeaderFlag
    std::vector<std::string> feeds; // the feed list, as FeedSnippet takes it
    std::vector<FeedItems> feedItems; // the items of each entry of the feed list; empty: none read
    std::vector<KeywordLink> keywordLinks;
    SiteTags site; // without a base: no tags
    std::string allPageName; // the whole-article page; empty when the build makes none
    std::string allPageLink; // AllPageLink(allPageName)
};

// How much of the article's start describes the index and the whole-article page: a
// description needs far less.
inline constexpr std::size_t kDescribedStart = 64 * 1024;

// The link to the whole-article page that %ALLPAGE% becomes; nothing without that page.
std::string AllPageLink(const std::string& allPageName);

// The feed box of feed number k: FeedSnippet of `rssText` (the text of RSS.INI) with that feed's
// address and items.
std::string FeedBox(const PageRecipe& recipe, std::string_view rssText, std::size_t k);

// The frame of page h from `page` (the template's text): placeholders, feed box and logo
// filled, the article's places (%ARTICLE%) left open; %PAGES% and the tags are left for the page
// writer (FinishPage).
PageFrame MergePage(std::string page, const PageRecipe& recipe, std::string_view rssText, std::uint64_t h,
    MergedTemplates& merged);

// The page from its frame: `navigation` in place of %PAGES%, the tags placed (PlaceMetaTags) and
// `article` (with its keyword links) in the article's places. Neither the navigation, the tags
// nor the article is searched for placeholders.
std::string FinishPage(
    PageFrame& frame, std::string_view navigation, std::string_view tags, std::string_view article);

// index.html from `page` (the template's text): the table of all pages as its article, no
// navigation, the first feed and the logo; described by the start of the article.
void MergeIndexPage(std::string& page, const PageRecipe& recipe, std::string_view rssText,
    const std::vector<std::string>& pageNames, std::string_view articleStart);

// The whole-article page from `page` (the template's text): every page's article, one after
// the other, with the keyword links, the first feed and the logo, and neither navigation nor a
// link to itself.
void MergeAllPage(
    std::string& page, const PageRecipe& recipe, std::string_view rssText, std::string wholeArticle);

} // namespace leafwright
