#include "publish/Publisher.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include <unistd.h>

#include "publish/PublishError.h"
#include "publish/PublishManifest.h"

namespace leafwright {

namespace {

    void ThrowIfCancelled(const PublishOptions& options, const PublishAddress& address)
    {
        if (options.cancel && options.cancel->load())
            throw PublishError(
                PublishFault::Cancelled, "Publishing to " + address.ToString() + " was cancelled.");
    }

    // `text` ended as a sentence: the reasons of the transports ("...: Connection refused")
    // often end without a stop.
    std::string Sentence(std::string text)
    {
        if (!text.empty() && text.back() != '.' && text.back() != '!' && text.back() != '?')
            text.push_back('.');
        return text;
    }

    // Runs `step` until it succeeds, tries run out or a failure is not a dropped connection.
    // A try that got files through starts the count afresh.
    template <typename Step>
    void WithRetries(const PublishOptions& options, const PublishAddress& address, PublishReporter& reporter,
        const std::size_t& confirmedCount, bool& connected, Step&& step)
    {
        int failures = 0;
        std::size_t confirmedAtFailure = confirmedCount;
        for (;;) {
            try {
                step();
                return;
            } catch (const PublishError& e) {
                connected = false;
                if (confirmedCount != confirmedAtFailure)
                    failures = 0;
                confirmedAtFailure = confirmedCount;
                if (!e.Retryable() || ++failures >= options.tries)
                    throw;
                const auto wait = options.firstWait * (1 << (failures - 1));
                reporter.Notice(Sentence(e.what()) + " Trying again in "
                    + std::to_string((wait.count() + 999) / 1000) + " s.");
                const auto until = std::chrono::steady_clock::now() + wait;
                while (std::chrono::steady_clock::now() < until) {
                    ThrowIfCancelled(options, address);
                    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                        until - std::chrono::steady_clock::now(), std::chrono::milliseconds(50)));
                }
            }
        }
    }

    // The checking, sending and removing of one publish: the transport, connected when first
    // needed and again after a dropped connection, and each confirmed file recorded in the
    // manifest, the result and the progress at once.
    class PublishRun {
    public:
        PublishRun(const PublishAddress& address, const PublishConnection& connection,
            const PublishOptions& options, PublishReporter& reporter, PublishManifest& manifest,
            PublishResult& result, PublishProgress& progress)
            : address_(address)
            , options_(options)
            , reporter_(reporter)
            , manifest_(manifest)
            , result_(result)
            , plan_(result.plan)
            , progress_(progress)
            , transport_(MakePublishTransport(address, connection, options.cancel))
        {
        }

        // Clears the digest of every entry of `published` that the destination does not hold
        // as recorded, so that the file goes again: all of them when the folder or its
        // index.html is not as last published, else (with options.verify) each file whose size
        // differs.
        void CheckDestination(
            std::map<std::string, ManifestEntry>& published, const std::vector<SiteFile>& site)
        {
            std::size_t distrusted = 0;
            WithRetries(options_, address_, reporter_, confirmedCount_, connected_, [&] {
                ConnectIfNeeded();
                const auto index = published.find("index.html");
                const std::string indexPath = "index.html";
                if (!transport_->FolderExists()
                    || (index != published.end()
                        && transport_->Sizes(std::span(&indexPath, 1))[0] != index->second.size)) {
                    for (auto& [path, entry] : published)
                        entry.sha256.clear();
                    distrusted = published.size();
                    return;
                }
                if (options_.verify)
                    distrusted = DistrustChangedSizes(published, site);
            });
            if (distrusted > 0)
                reporter_.Notice("The destination " + address_.ToString() + " does not hold "
                    + std::to_string(distrusted)
                    + " of the files last published there: they are sent again.");
        }

        // Removes the temporary files that a stopped publish may have left.
        void RemoveTemporaries()
        {
            const std::map<std::string, std::string> temporaries = manifest_.Temporaries();
            for (const auto& entry : temporaries) {
                ThrowIfCancelled(options_, address_);
                WithRetries(options_, address_, reporter_, confirmedCount_, connected_, [&] {
                    ConnectIfNeeded();
                    transport_->Remove(entry.second);
                });
                manifest_.TemporaryGone(entry.first);
            }
        }

        // Sends the files of the plan from `from` up to `to`, tried again from the first one
        // not yet confirmed when the connection drops.
        void SendRange(std::size_t from, std::size_t to)
        {
            sent_.resize(plan_.send.size(), false);
            WithRetries(options_, address_, reporter_, confirmedCount_, connected_, [&] {
                std::vector<UploadItem> items;
                std::vector<std::size_t> planIndex;
                for (std::size_t i = from; i < to; ++i) {
                    if (sent_[i])
                        continue;
                    const SiteFile& file = plan_.send[i];
                    items.push_back(UploadItem {
                        file.path, file.source, file.entry.size, UploadTemporaryName(file.path) });
                    planIndex.push_back(i);
                }
                if (items.empty())
                    return;
                ConnectIfNeeded();
                transport_->Upload(
                    items, [&](std::size_t k) { manifest_.Sending(items[k].path, items[k].temporary); },
                    [&](std::size_t k) { ConfirmSent(planIndex[k]); });
            });
        }

        // Removes the files the site no longer has, one at a time.
        void RemoveAll()
        {
            for (const std::string& path : plan_.remove) {
                ThrowIfCancelled(options_, address_);
                WithRetries(options_, address_, reporter_, confirmedCount_, connected_, [&] {
                    ConnectIfNeeded();
                    transport_->Remove(path);
                });
                ConfirmRemoved(path);
            }
        }

    private:
        void ConnectIfNeeded()
        {
            if (!connected_) {
                transport_->Connect();
                connected_ = true;
            }
        }

        std::size_t DistrustChangedSizes(
            std::map<std::string, ManifestEntry>& published, const std::vector<SiteFile>& site)
        {
            std::vector<std::string> paths;
            for (const SiteFile& file : site)
                if (published.contains(file.path))
                    paths.push_back(file.path);
            const std::vector<std::optional<std::uint64_t>> sizes = transport_->Sizes(paths);
            std::size_t distrusted = 0;
            for (std::size_t i = 0; i < paths.size(); ++i) {
                ManifestEntry& entry = published[paths[i]];
                if (sizes[i] != entry.size) {
                    entry.sha256.clear();
                    ++distrusted;
                }
            }
            return distrusted;
        }

        void ConfirmSent(std::size_t i)
        {
            const SiteFile& file = plan_.send[i];
            manifest_.Record(file.path, file.entry);
            sent_[i] = true;
            ++confirmedCount_;
            ++result_.sent;
            result_.bytesSent += file.entry.size;
            ++progress_.filesDone;
            progress_.bytesDone += file.entry.size;
            reporter_.Sent(file.path);
            reporter_.Progress(progress_);
        }

        void ConfirmRemoved(const std::string& path)
        {
            manifest_.Forget(path);
            ++confirmedCount_;
            ++result_.removed;
            ++progress_.filesDone;
            reporter_.Removed(path);
            reporter_.Progress(progress_);
        }

        const PublishAddress& address_;
        const PublishOptions& options_;
        PublishReporter& reporter_;
        PublishManifest& manifest_;
        PublishResult& result_;
        const PublishPlan& plan_;
        PublishProgress& progress_;
        const std::unique_ptr<PublishTransport> transport_;
        bool connected_ = false;
        std::size_t confirmedCount_ = 0;
        std::vector<bool> sent_;
    };

    // Refuses to publish to a destination that another project publishes to, unless asked to.
    void CheckOwners(
        const PublishManifest& manifest, const PublishAddress& address, const PublishOptions& options)
    {
        const std::vector<std::string> others = manifest.OtherOwners();
        if (others.empty() || options.shareDestination || manifest.Owned())
            return;
        throw PublishError(PublishFault::SharedDestination,
            "The project \"" + others.front() + "\" publishes to " + address.ToString()
                + " already. Publishing \"" + options.project
                + "\" there too puts two sites in one folder (each project removes only the files it sent); "
                  "to do so, publish with --share-destination.");
    }

    // The files of the site to consider: the program's own files and a folder destination
    // inside the site are never sent.
    std::vector<SiteFile> SiteToSend(
        const std::filesystem::path& siteFolder, const PublishAddress& address, const PublishOptions& options)
    {
        std::vector<std::filesystem::path> leaveOut = options.leaveOut;
        leaveOut.push_back(options.manifestFolder);
        if (address.scheme == PublishScheme::Folder)
            leaveOut.push_back(address.path);
        return ScanSite(siteFolder, leaveOut);
    }

    // Paths of the plan's removals that another project sent too stay.
    void KeepOthersFiles(PublishPlan& plan, const PublishManifest& manifest)
    {
        if (plan.remove.empty())
            return;
        const std::vector<std::string> others = manifest.PathsOfOtherOwners();
        const std::set<std::string> theirs(others.begin(), others.end());
        std::erase_if(plan.remove, [&](const std::string& path) { return theirs.contains(path); });
    }

} // namespace

std::filesystem::path PublishManifestFolder(const std::filesystem::path& dataFolder)
{
    return dataFolder / "Published";
}

std::vector<std::filesystem::path> ProgramFilesOf(const std::filesystem::path& appFolder)
{
    return { appFolder / "Projects.ini", appFolder / "Cache", appFolder / "Temp",
        PublishManifestFolder(appFolder) };
}

std::string PlainFtpWarning(const PublishAddress& address)
{
    if (address.scheme != PublishScheme::Ftp)
        return {};
    return "Plain FTP sends the password for " + address.ToString()
        + " in the clear, readable by anyone on the way. Use ftps:// or sftp:// if the host offers either.";
}

namespace {

    // A folder destination is tested without changing anything: the folder, or the nearest of
    // its parents that exists when it does not yet, must be a folder the program may write in.
    void TestFolderDestination(const std::filesystem::path& folder)
    {
        std::error_code ec;
        std::filesystem::path existing = std::filesystem::absolute(folder, ec);
        while (!ec && !std::filesystem::exists(existing, ec) && existing.has_relative_path())
            existing = existing.parent_path();
        if (ec || !std::filesystem::is_directory(existing, ec))
            throw PublishError(PublishFault::Server,
                "Cannot publish to the folder \"" + folder.string() + "\": \"" + existing.string()
                    + "\" is not a folder");
        if (::access(existing.c_str(), W_OK) != 0)
            throw PublishError(PublishFault::Server,
                "Cannot write into the folder \"" + existing.string() + "\": " + std::strerror(errno));
    }

} // namespace

void TestPublishConnection(const PublishAddress& address, const PublishConnection& connection)
{
    if (!address.IsRemote()) {
        TestFolderDestination(address.path);
        return;
    }
    MakePublishTransport(address, connection, nullptr)->Connect();
}

PublishResult PublishSite(const std::filesystem::path& siteFolder, const PublishAddress& address,
    const PublishConnection& connection, const PublishOptions& options, PublishReporter& reporter)
{
    PublishManifest manifest(options.manifestFolder, address.ToString(), options.project);
    manifest.Load();
    if (!manifest.Problem().empty())
        reporter.Notice(manifest.Problem());
    CheckOwners(manifest, address, options);
    std::vector<SiteFile> site = SiteToSend(siteFolder, address, options);
    PublishResult result;
    PublishProgress progress;
    PublishRun run(address, connection, options, reporter, manifest, result, progress);
    std::map<std::string, ManifestEntry> published = manifest.Entries();
    if (!options.dryRun && !published.empty())
        run.CheckDestination(published, site);
    result.plan = MakePublishPlan(std::move(site), published);
    KeepOthersFiles(result.plan, manifest);
    const PublishPlan& plan = result.plan;
    reporter.Planned(plan);
    progress = PublishProgress { 0, plan.send.size() + plan.remove.size(), 0, plan.sendBytes };
    reporter.Progress(progress);
    if (options.dryRun || (progress.filesTotal == 0 && manifest.Temporaries().empty()))
        return result;
    if (const std::string warning = PlainFtpWarning(address); !warning.empty())
        reporter.Notice(warning);

    manifest.Own();
    run.RemoveTemporaries();
    // The files go in two batches, the index on its own after everything it may link to.
    std::size_t firstOfIndex = plan.send.size();
    if (!plan.send.empty() && plan.send.back().path == "index.html")
        firstOfIndex = plan.send.size() - 1;
    run.SendRange(0, firstOfIndex);
    run.SendRange(firstOfIndex, plan.send.size());
    run.RemoveAll();
    manifest.Compact();
    return result;
}

} // namespace leafwright
