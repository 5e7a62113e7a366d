#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "feeds/FeedFetcher.h"
#include "feeds/FeedItem.h"

namespace leafwright {

// How a build (or the window's preview) gets its feeds.
struct FeedOptions {
    // Only what the cache holds, whatever its age; nothing is downloaded.
    bool offline = false;
    // Where downloads are kept between builds (FeedCacheFolder); empty keeps nothing.
    std::filesystem::path cacheFolder;
    // A copy younger than this is used without asking the server; an older one is revalidated
    // with its ETag and Last-Modified.
    std::chrono::seconds freshFor { 3600 };
    FetchLimits limits;
    // Downloads at once, at most: a site's feeds usually all fit in one round.
    std::size_t parallel = 16;
};

// One feed as a page shows it.
struct FeedRead {
    FeedItems items;
    // Empty when the feed was read. Otherwise one line naming the feed and the reason, and what
    // its box shows instead (the items of the cached copy, or the heading link alone).
    std::string warning;
};

// Reads the feed at `address` (blanks at both ends ignored): from the cache while it is fresh,
// else from the server, keeping what it sends in the cache. Never throws: every failure ends
// up in the warning.
FeedRead ReadFeed(const std::string& address, const FeedOptions& options);

// The feeds of a build, in the order of FeedsList.
struct FeedBoxes {
    std::vector<FeedItems> items; // one per entry of the list
    std::vector<std::string> warnings; // one per distinct feed that failed, in list order
};

// Reads each distinct address of `feeds` once (blanks at both ends ignored), up to
// options.parallel at a time on threads of its own. The calling thread waits and calls `idle`
// (when set) about every 50 ms meanwhile, so a window can go on painting.
FeedBoxes ReadFeeds(const std::vector<std::string>& feeds, const FeedOptions& options,
    const std::function<void()>& idle = {});

} // namespace leafwright
