#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "publish/KnownHosts.h"
#include "publish/PublishTransport.h"

#include "base/FileDescriptor.h"

struct ssh_session_struct;
struct ssh_channel_struct;

namespace leafwright {

// SFTP over libssh's SSH channel, speaking the file transfer protocol (version 3) itself so
// that many files travel at once: requests for up to kMaxJobs files are in flight together
// and the server's answers are taken as they come. Each file goes up under its temporary name
// and is renamed over the old one with OpenSSH's posix-rename extension, which replaces the
// old file in one step (plain SFTP rename refuses to replace a file; on a server without the
// extension the old file is removed first).
class SftpTransport : public PublishTransport {
public:
    SftpTransport(PublishAddress address, PublishConnection connection, const std::atomic<bool>* cancel);
    ~SftpTransport() override;

    void Connect() override;
    void Upload(std::span<const UploadItem> items, const std::function<void(std::size_t)>& starting,
        const std::function<void(std::size_t)>& confirmed) override;
    void Remove(const std::string& path) override;
    bool FolderExists() override;
    std::vector<std::optional<std::uint64_t>> Sizes(std::span<const std::string> paths) override;

private:
    struct Job;
    struct Request;
    struct Batch;

    // Connect's steps, in their order.
    void Disconnect() noexcept;
    void OpenSocket();
    void StartSession(); // the SSH handshake
    void CheckHostKey();
    void Authenticate();
    [[noreturn]] void ThrowLoginRefused(const std::string& user, const std::filesystem::path& folder,
        const std::vector<std::string>& tried) const;
    void StartSftp();

    std::string RemotePath(const std::string& path) const;
    void MakeFolders(std::span<const UploadItem> items);

    // Upload's steps: files are opened under their temporary names while fewer than kMaxJobs
    // are in flight, and each answer of the server moves its file on: an opened file gets its
    // data and is closed, a written one is renamed into place.
    void OpenNextFiles(
        std::span<const UploadItem> items, Batch& batch, const std::function<void(std::size_t)>& starting);
    void TakeAnswer(Batch& batch, const std::function<void(std::size_t)>& confirmed);
    void SendFileData(Batch& batch, Job& job); // its writes and the close
    void StartRename(Batch& batch, Job& job);
    [[noreturn]] void ThrowFileFailure(
        const Job& job, const std::string& action, std::uint32_t code, const std::string& message) const;

    std::uint32_t Send(char type, const std::string& payload); // queues a request, gives its id
    void Flush();
    std::string ReadPacket(); // the next whole packet from the server, without its length
    void ThrowIfCancelled() const;
    [[noreturn]] void ThrowSshFailure(const std::string& what) const;
    [[noreturn]] void ThrowBadHostKey(HostKeyStatus status, const std::string& fingerprint,
        const std::string& type, const std::filesystem::path& knownHosts) const;
    std::uint32_t StatusOf(const std::string& packet) const; // an FXP_STATUS answer's code
    std::optional<std::uint64_t> SizeOfAttributes(const std::string& packet, std::uint32_t wantType) const;
    std::string Where() const; // "sftp://user@host:port"

    PublishAddress address_;
    PublishConnection connection_;
    const std::atomic<bool>* cancel_;
    struct SessionFree {
        void operator()(ssh_session_struct* session) const noexcept;
    };
    struct ChannelFree {
        void operator()(ssh_channel_struct* channel) const noexcept;
    };
    FileDescriptor socket_; // connected, until the SSH session takes it
    std::unique_ptr<ssh_session_struct, SessionFree> session_;
    std::unique_ptr<ssh_channel_struct, ChannelFree> channel_; // freed before its session
    bool posixRename_ = false;
    std::uint32_t nextId_ = 1;
    std::string out_; // requests not yet written to the channel
    std::string in_; // bytes read from the channel; those before inPos_ are taken
    std::size_t inPos_ = 0;
    std::set<std::string> madeFolders_; // on this connection
};

} // namespace leafwright
