#pragma once

#include <string>

#include "publish/PublishTransport.h"

struct curl_slist;

namespace leafwright {

// FTP and FTPS (explicit TLS on both connections, the server's certificate verified) through
// libcurl, one file after another on one kept-open connection. Each file is stored under its
// temporary name and renamed over the old one (RNFR/RNTO) in the same exchange. The password
// goes to libcurl only; what the tool writes to its log is the server's side of the talk.
class FtpTransport : public PublishTransport {
public:
    FtpTransport(PublishAddress address, PublishConnection connection, const std::atomic<bool>* cancel);
    ~FtpTransport() override;

    void Connect() override;
    void Upload(std::span<const UploadItem> items, const std::function<void(std::size_t)>& starting,
        const std::function<void(std::size_t)>& confirmed) override;
    void Remove(const std::string& path) override;
    bool FolderExists() override;
    std::vector<std::optional<std::uint64_t>> Sizes(std::span<const std::string> paths) override;

    // The server's last answer (for messages); never a command of ours.
    const std::string& LastReply() const { return lastReply_; }

private:
    void Reset(); // a fresh handle with the connection's settings
    void Store(const UploadItem& item);
    void RemoveQuietly(const std::string& path) noexcept;
    // Runs `commands` (may be null) in the URL's folder, or asks a file's size, moving no data
    // and making no folder; gives curl's code.
    int LookWithoutTransfer(const std::string& url, curl_slist* commands);
    std::string LoginUser() const; // the address's, else the connection's, else "anonymous"
    std::string ServerUrl() const; // "ftp://host:port/": the login folder
    std::string FolderUrl(const std::string& folder) const; // ends with '/'
    [[noreturn]] void ThrowCurlFailure(int code, const std::string& action, const std::string& path);
    void ThrowIfCancelled() const;

    PublishAddress address_;
    PublishConnection connection_;
    const std::atomic<bool>* cancel_;
    void* curl_ = nullptr;
    std::string lastReply_;
    std::string errorBuffer_;
};

} // namespace leafwright
