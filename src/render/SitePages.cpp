#include "render/SitePages.h"

#include "feeds/FeedItemsHtml.h"
#include "render/PageNavigation.h"

namespace leafwright {

std::string AllPageLink(const std::string& allPageName)
{
    if (allPageName.empty())
        return {};
    return "<a href=\"" + EncodePathSegment(allPageName) + "\">Read the whole article on one page</a>";
}

std::string FeedBox(const PageRecipe& recipe, std::string_view rssText, std::size_t k)
{
    static const FeedItems none;
    const std::string snippet = FeedSnippet(rssText, recipe.feeds, k);
    return FillFeedItems(snippet, k < recipe.feedItems.size() ? recipe.feedItems[k] : none);
}

void MergePage(std::string& page, const PageRecipe& recipe, std::string_view rssText, std::uint64_t h,
    std::string article, MergedTemplates& merged)
{
    const std::string feed = FeedBox(recipe, rssText, FeedNumber(h, recipe.feeds.size()));
    const bool showHeader = HeaderFlag(h, recipe.headerOnPage);
    merged.Merge(page, feed, showHeader ? std::string_view(recipe.headerImage) : std::string_view());
    ReplacePlaceholder(page, "%ALLPAGE%", recipe.allPageLink);
    ReplacePlaceholder(page, "%ARTICLE%", ApplyKeywordLinks(std::move(article), recipe.keywordLinks));
}

void MergeIndexPage(std::string& page, const PageRecipe& recipe, std::string_view rssText,
    const std::vector<std::string>& pageNames, std::string_view articleStart)
{
    MergeTemplate(page, *recipe.texts, FeedBox(recipe, rssText, 0), recipe.headerImage);
    ReplacePlaceholder(page, "%ALLPAGE%", recipe.allPageLink);
    ReplacePlaceholder(page, "%ARTICLE%", PagesTable(pageNames));
    ReplacePlaceholder(page, "%PAGES%", "");
    PlaceMetaTags(page, PageTags(recipe.site, "index.html", {}, {}, articleStart));
}

void MergeAllPage(
    std::string& page, const PageRecipe& recipe, std::string_view rssText, std::string wholeArticle)
{
    MergeTemplate(page, *recipe.texts, FeedBox(recipe, rssText, 0), recipe.headerImage);
    ReplacePlaceholder(page, "%ALLPAGE%", "");
    const std::string tags = PageTags(
        recipe.site, recipe.allPageName, {}, {}, std::string_view(wholeArticle).substr(0, kDescribedStart));
    ReplacePlaceholder(page, "%ARTICLE%", ApplyKeywordLinks(std::move(wholeArticle), recipe.keywordLinks));
    ReplacePlaceholder(page, "%PAGES%", "");
    PlaceMetaTags(page, tags);
}

} // namespace leafwright
