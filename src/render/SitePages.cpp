/*
 * Assembles each kind of output page from the template's text and a PageRecipe. Ordinary pages
 * take two steps: MergePage fills the shared placeholders and returns a PageFrame, then FinishPage
 * puts in the navigation, the tags and the article. The index page and the whole-article page take
 * both steps at once and use feed 0.
 */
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
    // This empty list is used when feedItems has no entry for k, for example when no items were
    // read.
    static const FeedItems none;
    const std::string snippet = FeedSnippet(rssText, recipe.feeds, k);
    return FillFeedItems(snippet, k < recipe.feedItems.size() ? recipe.feedItems[k] : none);
}

PageFrame MergePage(std::string page, const PageRecipe& recipe, std::string_view rssText, std::uint64_t h,
    MergedTemplates& merged)
{
    // Page h takes feed (h - 1) mod the feed count, so with 3 feeds, pages 1, 2, 3 and 4 use feeds
    // 0, 1, 2 and 0.
    const std::string feed = FeedBox(recipe, rssText, FeedNumber(h, recipe.feeds.size()));
    const bool showHeader = HeaderFlag(h, recipe.headerOnPage);
    merged.Merge(page, feed, showHeader ? std::string_view(recipe.headerImage) : std::string_view());
    ReplacePlaceholder(page, "%ALLPAGE%", recipe.allPageLink);
    return PageFrame(page);
}

std::string FinishPage(
    PageFrame& frame, std::string_view navigation, std::string_view tags, std::string_view article)
{
    frame.Replace("%PAGES%", navigation);
    PlaceMetaTags(frame, tags);
    return frame.Fill(article);
}

void MergeIndexPage(std::string& page, const PageRecipe& recipe, std::string_view rssText,
    const std::vector<std::string>& pageNames, std::string_view articleStart)
{
    MergeTemplate(page, *recipe.texts, FeedBox(recipe, rssText, 0), recipe.headerImage);
    ReplacePlaceholder(page, "%ALLPAGE%", recipe.allPageLink);
    PageFrame frame(page);
    // The index has no neighbours and is described by the start of the article, not by its own
    // table of pages.
    page = FinishPage(
        frame, {}, PageTags(recipe.site, "index.html", {}, {}, articleStart), PagesTable(pageNames));
}

void MergeAllPage(
    std::string& page, const PageRecipe& recipe, std::string_view rssText, std::string wholeArticle)
{
    MergeTemplate(page, *recipe.texts, FeedBox(recipe, rssText, 0), recipe.headerImage);
    // The whole-article page gets no link to itself.
    ReplacePlaceholder(page, "%ALLPAGE%", "");
    PageFrame frame(page);
    // The description reads only the first kDescribedStart bytes of the article, taken before the
    // keyword links are applied.
    const std::string tags = PageTags(
        recipe.site, recipe.allPageName, {}, {}, std::string_view(wholeArticle).substr(0, kDescribedStart));
    page = FinishPage(frame, {}, tags, ApplyKeywordLinks(std::move(wholeArticle), recipe.keywordLinks));
}

} // namespace leafwright
