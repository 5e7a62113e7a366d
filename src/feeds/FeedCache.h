#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "feeds/FeedFetcher.h"

namespace leafwright {

// Where downloaded feeds are kept between builds. The portable form (the app folder holds
// Themes/ and the user may write to it, as when the program runs from its build or unpacked
// folder) keeps them beside everything else, in <appFolder>/Cache/feeds; an installed program
// uses $XDG_CACHE_HOME/leafwright, or ~/.cache/leafwright when that is unset or not absolute.
// Empty when none of these can be worked out (no HOME): feeds are then fetched every build.
std::filesystem::path FeedCacheFolder(const std::filesystem::path& appFolder);

// Where builds keep their stamps (what each output folder was last built from), beside the
// feeds: <appFolder>/Cache/builds, or the builds folder in $XDG_CACHE_HOME/leafwright. Empty
// when FeedCacheFolder is.
std::filesystem::path BuildStampFolder(const std::filesystem::path& appFolder);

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
