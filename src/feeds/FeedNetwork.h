#pragma once

#include <string>
#include <string_view>

#include "feeds/FeedFetcher.h"
#include "feeds/FeedItem.h"

namespace leafwright {

// What the network module (leafwright_net, see net/NetModule.cpp) does for the feeds: the
// download through libcurl and the reading of the document through libxml2. The core calls
// FetchFeed and ParseFeed, which load the module the first time they are called, so a program
// that never reads a feed never loads those libraries.
struct FeedNetwork {
    FetchAnswer (*download)(const std::string& address, const FetchValidators&, const FetchLimits&);
    FeedItems (*parse)(std::string_view document, const std::string& address, const std::string& encoding);
};
inline constexpr const char* kFeedNetworkSymbol = "LeafwrightFeedNetwork";

// The module's side, as FetchFeed and ParseFeed describe them.
FetchAnswer DownloadFeed(
    const std::string& address, const FetchValidators& validators, const FetchLimits& limits);
FeedItems ParseFeedDocument(
    std::string_view document, const std::string& address, const std::string& encoding);

} // namespace leafwright
