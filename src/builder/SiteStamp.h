#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/DataFolders.h"
#include "builder/BuildPlan.h"
#include "content/LinesTextCache.h"
#include "feeds/FeedItem.h"
#include "output/BuildStamp.h"

namespace leafwright {

// What one build's files are made from, beside its plan: the content as read (`source` and its
// page breaks), the feeds' items, and where RSS.INI is. Everything must outlive the stamp.
struct StampInputs {
    const BuildPlan& plan;
    const std::string& projectName;
    std::string_view source;
    std::span<const std::size_t> pageBreaks;
    const std::vector<FeedItems>& feedItems;
    const std::filesystem::path& rssFile;
};

// The stamp of a build's output folder (output/BuildStamp.h): looked at before any page is made,
// kept once every page is written. The template and RSS.INI are taken through the build's
// `texts`, as its pages take them.
class SiteStamp {
public:
    SiteStamp(const StampInputs& inputs, const DataFolders& folders, LinesTextCache& texts);

    // The stamp of the last build when `outputFolder` still holds every file it wrote and
    // these inputs are the same: the build then has nothing to write. `progress` hears how many
    // files were looked at. Otherwise nothing; the old stamp stays until Keep, since the build
    // changes the folder only once all its files are written, and one that stops leaves the
    // folder, and so the stamp, as they were.
    std::optional<BuildStamp> Reusable(const std::filesystem::path& outputFolder,
        const std::function<void(std::size_t done, std::size_t all)>& progress);

    // A stamp found reusable is kept, touched so that it is not pruned.
    void Touch();

    // Keeps the stamp of a finished build that wrote `files`, unless a file the pages read
    // changed while they were made (they may then mix two of its versions). Only the speed of
    // later builds depends on it, so a stamp that can't be written is left unsaid. The number of
    // earlier files removed.
    std::size_t Keep(
        long long pageCount, std::vector<std::string> sitemapNames, std::vector<StampedFile> files);

private:
    // What the build's files are made from, as the build takes it: the digest that tells a
    // later build whether it would make the same files, and the header logo as it is copied.
    struct Seen {
        Digest128 digest;
        std::optional<StampedFile> logo;
    };
    std::optional<Seen> DigestInputs(const StampInputs& in) const;

    // Removes the files an earlier build made that this one did not (pages of a longer
    // article, a one-page version no longer wanted), each only while it still holds the bytes
    // that build wrote: a file someone else put there or changed stays. The number removed.
    std::size_t RemoveEarlierFiles(const std::vector<StampedFile>& made);

    LinesTextCache& texts_;
    std::optional<Seen> seen_;
    std::filesystem::path file_; // empty when there is no cache to keep it in
    std::filesystem::path outputFolder_;
    std::vector<StampedFile> earlier_;
    std::size_t textReads_ = 0;
};

} // namespace leafwright
