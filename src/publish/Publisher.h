#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "publish/PublishAddress.h"
#include "publish/PublishFiles.h"
#include "publish/PublishTransport.h"

namespace leafwright {

struct PublishProgress {
    std::size_t filesDone = 0;
    std::size_t filesTotal = 0; // files to send and to remove
    std::uint64_t bytesDone = 0;
    std::uint64_t bytesTotal = 0;
};

// What a publish tells the one who started it (the window's dialog, the command line).
// Called on the publishing thread.
class PublishReporter {
public:
    virtual ~PublishReporter() = default;
    // Before anything is sent: what will be sent, removed and left alone.
    virtual void Planned(const PublishPlan&) { }
    virtual void Progress(const PublishProgress&) { }
    virtual void Sent(const std::string& /*path*/) { }
    virtual void Removed(const std::string& /*path*/) { }
    // A warning (a password in the clear) or a dropped connection about to be tried again.
    virtual void Notice(const std::string& /*text*/) { }
};

struct PublishOptions {
    std::filesystem::path manifestFolder; // where the manifests of the destinations are kept
    bool dryRun = false; // plan and report; connect to nothing, change nothing
    int tries = 3; // for each step that a dropped connection stops
    std::chrono::milliseconds firstWait { 1000 }; // before the second try; doubled for each next
    const std::atomic<bool>* cancel = nullptr; // set from another thread to stop between files
};

struct PublishResult {
    PublishPlan plan;
    std::size_t sent = 0;
    std::size_t removed = 0;
    std::uint64_t bytesSent = 0;
};

// Publishes the site in `siteFolder` to `address`: sends new and changed files, then the top
// index.html, then removes the files it published before that the site no longer has, each
// recorded in the destination's manifest as soon as the server confirms it. Connects only when
// there is something to do. A dropped connection is tried again (options.tries in all, waits
// growing) from the first unconfirmed file; a publish stopped any other way resumes there next
// time. Throws PublishError (Cancelled when options.cancel was set).
PublishResult PublishSite(const std::filesystem::path& siteFolder, const PublishAddress& address,
    const PublishConnection& connection, const PublishOptions& options, PublishReporter& reporter);

// Connects and logs in, nothing more; throws PublishError.
void TestPublishConnection(const PublishAddress& address, const PublishConnection& connection);

// The folder of the manifests beside Projects.ini.
std::filesystem::path PublishManifestFolder(const std::filesystem::path& dataFolder);

// The warning for plain FTP, or empty for any other scheme.
std::string PlainFtpWarning(const PublishAddress& address);

} // namespace leafwright
