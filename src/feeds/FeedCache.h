#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "feeds/FeedFetcher.h"

namespace leafwright {

// One feed as last downloaded.
struct CachedFeed {
    std::string address;
    std::int64_t fetchedAt = 0; // seconds since 1970 UTC, the last download or 304
    FetchValidators validators;
    std::string charset;
    std::string body;
};

// The downloaded feeds in one folder, one file per address (named by a hash of it, the
// address kept inside). Files are replaced atomically (AtomicFile), so builds that run at once
// read either the old copy or the new one. A missing or damaged file reads as no copy; the
// empty path keeps nothing.
class FeedCache {
public:
    explicit FeedCache(std::filesystem::path folder);

    std::optional<CachedFeed> Load(const std::string& address) const;
    // Throws LeafwrightError naming the file and the system's reason.
    void Store(const CachedFeed& feed) const;

    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path FileOf(const std::string& address) const;

    std::filesystem::path folder_;
};

} // namespace leafwright
