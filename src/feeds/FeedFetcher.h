#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace leafwright {

// Limits of one feed download.
struct FetchLimits {
    std::chrono::milliseconds timeout { 10'000 }; // the whole exchange, redirects included
    std::size_t maxBytes = 5u << 20; // of the body, after any gzip or deflate is undone
    long maxRedirects = 5;
};

// What the cache knows of an earlier answer, sent back so an unchanged feed costs a 304.
struct FetchValidators {
    std::string etag;
    std::string lastModified;
};

struct FetchAnswer {
    enum class Kind {
        Body, // 200: `body` holds the document
        NotModified, // 304: the cached copy is still the feed
        Failed, // `error` says why, ready to follow "Feed "<address>": "
    };
    Kind kind = Kind::Failed;
    std::string body;
    std::string error;
    FetchValidators validators; // of the answer (Body only)
    std::string charset; // from its Content-Type, lower case; may be empty
};

// Whether `address` is one FetchFeed will try: http:// or https:// (either case) and a host.
bool IsHttpAddress(const std::string& address);

// One GET of `address` with libcurl: http and https only (redirects too), at most
// limits.maxRedirects redirects, limits.timeout in all, a body of at most limits.maxBytes
// (refused as soon as the size is known to be larger). Sends If-None-Match and
// If-Modified-Since from `validators` when they are set. Never throws for what the network
// or the server does; safe to call from several threads at once. libcurl is in the network
// module (FeedNetwork.h), which the first call loads; when it cannot be loaded the answer is
// Failed and says why.
FetchAnswer FetchFeed(
    const std::string& address, const FetchValidators& validators, const FetchLimits& limits);

} // namespace leafwright
