#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "publish/PublishAddress.h"

namespace leafwright {

// What opens the door to a destination. Held in memory for one publish, never written anywhere.
struct PublishConnection {
    std::string password; // FTP and FTPS
    std::filesystem::path sshFolder; // known_hosts and the key files; empty: ~/.ssh
    bool useAgent = true; // try the SSH agent (SSH_AUTH_SOCK) before the key files
    // A host key fingerprint ("SHA256:...") the user accepted: when an unknown host shows this
    // very key it is added to known_hosts and the publish goes on.
    std::string acceptHostKey;
    std::string loginUser; // the user to log in as when the address names none (from ~/.netrc)
    std::filesystem::path caFile; // FTPS: certificates to trust; empty: the system's
    int timeoutSeconds = 30; // for connecting and for each answer of the server
};

// One file to send: `path` relative to the destination's folder, with '/', and the temporary
// name (UploadTemporaryName) it is written under first.
struct UploadItem {
    std::string path;
    std::filesystem::path source;
    std::uint64_t size = 0;
    std::string temporary;
};

// A fresh name to write a file under before it is renamed over the old one, in the same
// folder: ".NAME.RANDOM.leafwright-upload", RANDOM 16 hexadecimal digits from the system's
// random source. A visitor never sees a file half-written under its own name, and no one can
// plant a link at a name that is not known before it is used.
std::string UploadTemporaryName(const std::string& path);

// One connection to a destination. Every method throws PublishError.
class PublishTransport {
public:
    virtual ~PublishTransport() = default;

    // Connects and logs in (again, after a failure).
    virtual void Connect() = 0;
    // Sends the files, each under its temporary name then renamed over the old file, creating
    // missing folders; a temporary is created only where no file of that name exists.
    // `starting(i)` runs before items[i]'s temporary is created, `confirmed(i)` once items[i]
    // is in place under its own name. Files may travel together and be confirmed in any order;
    // when Upload returns all are confirmed.
    virtual void Upload(std::span<const UploadItem> items, const std::function<void(std::size_t)>& starting,
        const std::function<void(std::size_t)>& confirmed)
        = 0;
    // Removes one file; one already gone is no failure.
    virtual void Remove(const std::string& path) = 0;
    // Whether the destination's folder is there.
    virtual bool FolderExists() = 0;
    // The size of each file on the server; nothing for one that is not there (or is no file).
    virtual std::vector<std::optional<std::uint64_t>> Sizes(std::span<const std::string> paths) = 0;
};

// The transport for the address's scheme. `cancel`, when set, stops a transfer between files.
std::unique_ptr<PublishTransport> MakePublishTransport(
    const PublishAddress& address, const PublishConnection& connection, const std::atomic<bool>* cancel);

// The SSH folder to use: the connection's, else $HOME/.ssh.
std::filesystem::path SshFolder(const PublishConnection& connection);

} // namespace leafwright
