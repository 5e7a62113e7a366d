#include "publish/Publisher.h"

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

} // namespace

std::filesystem::path PublishManifestFolder(const std::filesystem::path& appFolder)
{
    return appFolder / "Published";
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

    const std::unique_ptr<PublishTransport> transport
        = MakePublishTransport(address, connection, options.cancel);
    bool connected = false;
    std::size_t confirmedCount = 0;

    // The files go in two batches, the index on its own after everything it may link to.
    std::vector<bool> sent(plan.send.size(), false);
    std::size_t firstOfIndex = plan.send.size();
    if (!plan.send.empty() && plan.send.back().path == "index.html")
        firstOfIndex = plan.send.size() - 1;
    auto sendRange = [&](std::size_t from, std::size_t to) {
        WithRetries(options, address, reporter, confirmedCount, connected, [&] {
            std::vector<UploadItem> items;
            std::vector<std::size_t> planIndex;
            for (std::size_t i = from; i < to; ++i) {
                if (sent[i])
                    continue;
                const SiteFile& file = plan.send[i];
                items.push_back(UploadItem { file.path, file.source, file.entry.size });
                planIndex.push_back(i);
            }
            if (items.empty())
                return;
            if (!connected) {
                transport->Connect();
                connected = true;
            }
            transport->Upload(items, [&](std::size_t k) {
                const SiteFile& file = plan.send[planIndex[k]];
                manifest.Record(file.path, file.entry);
                sent[planIndex[k]] = true;
                ++confirmedCount;
                ++result.sent;
                result.bytesSent += file.entry.size;
                ++progress.filesDone;
                progress.bytesDone += file.entry.size;
                reporter.Sent(file.path);
                reporter.Progress(progress);
            });
        });
    };
    sendRange(0, firstOfIndex);
    sendRange(firstOfIndex, plan.send.size());

    for (const std::string& path : plan.remove) {
        ThrowIfCancelled(options, address);
        WithRetries(options, address, reporter, confirmedCount, connected, [&] {
            if (!connected) {
                transport->Connect();
                connected = true;
            }
            transport->Remove(path);
        });
        manifest.Forget(path);
        ++confirmedCount;
        ++result.removed;
        ++progress.filesDone;
        reporter.Removed(path);
        reporter.Progress(progress);
    }
    manifest.Compact();
    return result;
}

} // namespace leafwright
