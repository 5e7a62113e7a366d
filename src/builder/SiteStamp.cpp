#include "builder/SiteStamp.h"

#include <chrono>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/FileIo.h"
#include "base/LeafwrightError.h"
#include "builder/PageBuilder.h"
#include "feeds/FeedCache.h"
#include "store/ProjectFields.h"

namespace fs = std::filesystem;

namespace leafwright {

namespace {

    // The most of a header logo that is read for its digest; a larger one leaves the build
    // unstamped.
    constexpr std::uint64_t kLogoDigestLimit = std::uint64_t { 64 } << 20;

    // How long the stamp of an output folder no longer built is kept.
    constexpr std::chrono::seconds kStampsKeptFor = std::chrono::hours(24 * 90);

    void AddSettings(DigestBuilder& d, const ProjectSettings& settings)
    {
        for (const ProjectField& field : ProjectFields()) {
            d.Add(field.key);
            if (field.text) {
                d.Add(settings.*field.text);
            } else if (field.number) {
                d.Add(static_cast<std::uint64_t>(static_cast<std::int64_t>(settings.*field.number)));
            } else {
                const std::vector<std::string>& list = settings.*field.list;
                d.Add(static_cast<std::uint64_t>(list.size()));
                for (const std::string& item : list)
                    d.Add(item);
            }
        }
    }

    void AddFeedItems(DigestBuilder& d, const std::vector<FeedItems>& feedItems)
    {
        d.Add(static_cast<std::uint64_t>(feedItems.size()));
        for (const FeedItems& items : feedItems) {
            d.Add(static_cast<std::uint64_t>(items.size()));
            for (const FeedItem& item : items)
                d.Add(item.title)
                    .Add(item.link)
                    .Add(std::uint64_t { item.date.has_value() })
                    .Add(static_cast<std::uint64_t>(item.date.value_or(0)));
        }
    }

} // namespace

SiteStamp::SiteStamp(const StampInputs& inputs, const DataFolders& folders, LinesTextCache& texts)
    : texts_(texts)
    , seen_(DigestInputs(inputs))
{
    const fs::path folder = folders.BuildStampFolder();
    if (!folder.empty())
        file_ = BuildStampFile(folder, inputs.plan.outputFolder);
}

// The digest of everything the files of a build are made from: the program itself, the
// project's name and every setting, the content as read, the template and RSS.INI as the pages
// take them, the logo, and the feeds' items. Nothing when one of them can't be read (the build
// then says why) or the program can't be told apart from another build of it.
std::optional<SiteStamp::Seen> SiteStamp::DigestInputs(const StampInputs& in) const
{
    const std::string program = ProgramIdentity();
    if (program.empty())
        return std::nullopt;
    DigestBuilder d;
    d.Add(program).Add(in.projectName);
    AddSettings(d, in.plan.settings);
    d.Add(in.source).Add(static_cast<std::uint64_t>(in.pageBreaks.size()));
    for (const std::size_t at : in.pageBreaks)
        d.Add(static_cast<std::uint64_t>(at));
    Seen seen;
    try {
        d.Add(texts_.Text(in.plan.templateFile))
            .Add(texts_.Text(in.rssFile, kFeedFileLimit))
            .Add(in.plan.headerImage);
        if (!in.plan.logo.empty()) {
            const std::string bytes = ReadFileBytes(in.plan.logo, kLogoDigestLimit);
            seen.logo = StampedFile { (fs::path("Images") / in.plan.logo.filename()).string(), bytes.size(),
                DigestOf(bytes) };
            d.Add(seen.logo->digest);
        }
    } catch (const LeafwrightError&) {
        return std::nullopt;
    }
    AddFeedItems(d, in.feedItems);
    seen.digest = d.Finish();
    return seen;
}

std::optional<BuildStamp> SiteStamp::Reusable(
    const fs::path& outputFolder, const std::function<void(std::size_t, std::size_t)>& progress)
{
    if (file_.empty())
        return std::nullopt;
    std::optional<BuildStamp> stamp = ReadBuildStamp(file_);
    if (seen_ && stamp && stamp->inputs == seen_->digest
        && FolderHolds(
            outputFolder, stamp->files, [&](std::size_t done) { progress(done, stamp->files.size()); }))
        return stamp;
    outputFolder_ = outputFolder;
    if (stamp)
        earlier_ = std::move(stamp->files);
    textReads_ = texts_.Reads();
    return std::nullopt;
}

std::size_t SiteStamp::RemoveEarlierFiles(const std::vector<StampedFile>& made)
{
    std::size_t removed = 0;
    std::unordered_set<std::string> names;
    for (const StampedFile& file : made)
        names.insert(file.name);
    for (const StampedFile& file : earlier_)
        if (!names.contains(file.name) && FolderHolds(outputFolder_, std::span(&file, 1))
            && ::unlink((outputFolder_ / file.name).c_str()) == 0)
            ++removed;
    earlier_.clear();
    return removed;
}

void SiteStamp::Touch()
{
    ::utimensat(AT_FDCWD, file_.c_str(), nullptr, 0); // in use: not one to prune
}

std::size_t SiteStamp::Keep(
    long long pageCount, std::vector<std::string> sitemapNames, std::vector<StampedFile> files)
{
    if (seen_ && seen_->logo)
        files.push_back(*seen_->logo);
    const std::size_t removed = RemoveEarlierFiles(files);
    if (file_.empty())
        return removed;
    // A stamp whose inputs match none still tells the next build which files this one made.
    BuildStamp kept { {}, 0, {}, std::move(files) };
    if (seen_ && texts_.Reads() == textReads_) {
        kept.inputs = seen_->digest;
        kept.pageCount = pageCount;
        kept.sitemapNames = std::move(sitemapNames);
    }
    try {
        WriteBuildStamp(file_, kept);
    } catch (const LeafwrightError&) {
    }
    PruneBuildStamps(file_.parent_path(), kStampsKeptFor);
    return removed;
}

} // namespace leafwright
