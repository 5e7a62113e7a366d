#include "publish/Publisher.h"

#include <memory>
#include <thread>
#include <vector>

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
                reporter.Notice(std::string(e.what()) + " Trying again in "
                    + std::to_string((wait.count() + 999) / 1000) + " s (try " + std::to_string(failures + 1)
                    + " of " + std::to_string(options.tries) + ").");
                const auto until = std::chrono::steady_clock::now() + wait;
                while (std::chrono::steady_clock::now() < until) {
                    ThrowIfCancelled(options, address);
                    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                        until - std::chrono::steady_clock::now(), std::chrono::milliseconds(50)));
                }
            }
        }
    }

    // The sending and removing of one publish: the transport, connected when first needed and
    // again after a dropped connection, and each confirmed file recorded in the manifest, the
    // result and the progress at once.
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
            , sent_(result.plan.send.size(), false)
        {
        }

        // Sends the files of the plan from `from` up to `to`, tried again from the first one
        // not yet confirmed when the connection drops.
        void SendRange(std::size_t from, std::size_t to)
        {
            WithRetries(options_, address_, reporter_, confirmedCount_, connected_, [&] {
                std::vector<UploadItem> items;
                std::vector<std::size_t> planIndex;
                for (std::size_t i = from; i < to; ++i) {
                    if (sent_[i])
                        continue;
                    const SiteFile& file = plan_.send[i];
                    items.push_back(UploadItem { file.path, file.source, file.entry.size });
                    planIndex.push_back(i);
                }
                if (items.empty())
                    return;
                ConnectIfNeeded();
                transport_->Upload(items, [&](std::size_t k) { ConfirmSent(planIndex[k]); });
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

} // namespace

std::filesystem::path PublishManifestFolder(const std::filesystem::path& dataFolder)
{
    return dataFolder / "Published";
}

std::string PlainFtpWarning(const PublishAddress& address)
{
    if (address.scheme != PublishScheme::Ftp)
        return {};
    return "Plain FTP sends the password for " + address.ToString()
        + " in the clear, readable by anyone on the way. Use ftps:// or sftp:// if the host offers either.";
}

void TestPublishConnection(const PublishAddress& address, const PublishConnection& connection)
{
    MakePublishTransport(address, connection, nullptr)->Connect();
}

PublishResult PublishSite(const std::filesystem::path& siteFolder, const PublishAddress& address,
    const PublishConnection& connection, const PublishOptions& options, PublishReporter& reporter)
{
    PublishManifest manifest(options.manifestFolder, address.ToString());
    manifest.Load();
    PublishResult result;
    result.plan = MakePublishPlan(ScanSite(siteFolder), manifest.Entries());
    const PublishPlan& plan = result.plan;
    reporter.Planned(plan);
    PublishProgress progress { 0, plan.send.size() + plan.remove.size(), 0, plan.sendBytes };
    reporter.Progress(progress);
    if (options.dryRun || progress.filesTotal == 0)
        return result;
    if (const std::string warning = PlainFtpWarning(address); !warning.empty())
        reporter.Notice(warning);

    PublishRun run(address, connection, options, reporter, manifest, result, progress);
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
