#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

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
    std::string project; // whose site it is: each project keeps its own record of a destination
    // Publish even when another project publishes to the same destination.
    bool shareDestination = false;
    // Compare the size of every file on the server with what was published, and send again
    // what differs; otherwise only the destination's folder and its index.html are looked at.
    bool verify = false;
    std::vector<std::filesystem::path> leaveOut; // never sent: the program's own files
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
// index.html, then removes the files this project published before that the site no longer
// has (and that no other project sent there), each recorded in the project's manifest of the
// destination as soon as the server confirms it. When there is a manifest, the destination is
// first checked to still hold the site (its folder, index.html at its recorded size; every
// file's size with options.verify): what it does not hold is sent again. A dropped connection
// is tried again (options.tries in all, waits growing) from the first unconfirmed file; a
// publish stopped any other way resumes there next time, and removes the temporary files it
// left. Throws PublishError (Cancelled when options.cancel was set, SharedDestination when
// another project publishes there and options.shareDestination is not set).
PublishResult PublishSite(const std::filesystem::path& siteFolder, const PublishAddress& address,
    const PublishConnection& connection, const PublishOptions& options, PublishReporter& reporter);

// Connects and logs in, nothing more; throws PublishError.
void TestPublishConnection(const PublishAddress& address, const PublishConnection& connection);

// The folder of the manifests beside Projects.ini.
std::filesystem::path PublishManifestFolder(const std::filesystem::path& dataFolder);

// The program's own files and folders beside Projects.ini (Projects.ini, Cache/, Temp/,
// Published/), never sent even when the output folder holds them.
std::vector<std::filesystem::path> ProgramFilesOf(const std::filesystem::path& appFolder);

// The warning for plain FTP, or empty for any other scheme.
std::string PlainFtpWarning(const PublishAddress& address);

} // namespace leafwright
