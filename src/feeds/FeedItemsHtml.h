#pragma once

#include <string>
#include <string_view>

#include "feeds/FeedItem.h"

namespace leafwright {

// How many items %RSSITEMS% shows, and the range %RSSITEMS:N% accepts (a number outside it is
// taken as the nearest end).
inline constexpr std::size_t kDefaultFeedItems = 5;
inline constexpr std::size_t kMaxFeedItemsShown = 20;

// The first `count` items as one line of static HTML, empty when there are none:
//   <ul class="lw-feed-items"><li><a href="LINK" rel="nofollow noopener">TITLE</a>
//   <time datetime="2026-12-15T09:00:00Z">15 Dec 2026</time></li>...</ul>
// (an item without a safe link has <span>TITLE</span>, one without a date no <time>).
// Titles and links are escaped, "%" included, so downloaded text can neither open a tag nor
// form a placeholder that a later step of the page merge would fill.
std::string FeedItemsHtml(const FeedItems& items, std::size_t count);

// `snippet` with every %RSSITEMS% and %RSSITEMS:N% (letters in either case, N of 1 to 3
// digits) replaced by FeedItemsHtml of `items` with 5 or N items.
std::string FillFeedItems(std::string_view snippet, const FeedItems& items);

// `text` with & < > " ' and % written as character references: downloaded text as a page shows
// it, unable to open a tag or to form a placeholder.
std::string EscapeFeedText(std::string_view text);

} // namespace leafwright
