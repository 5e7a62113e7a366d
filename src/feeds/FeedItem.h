#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace leafwright {

// One entry of a feed as a page shows it. Text is UTF-8 with its white space folded to single
// spaces; nothing in it is escaped yet.
struct FeedItem {
    std::string title;
    // An absolute http or https address, or empty when the feed gave none that is safe to link.
    std::string link;
    // Seconds since 1970-01-01 UTC, when the feed gave a date that could be read.
    std::optional<std::int64_t> date;

    bool operator==(const FeedItem&) const = default;
};

using FeedItems = std::vector<FeedItem>;

} // namespace leafwright
