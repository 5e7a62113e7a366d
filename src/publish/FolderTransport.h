#pragma once

#include "publish/PublishTransport.h"

namespace leafwright {

// A folder on this machine: a mounted share, or the folder a local web server serves. Each file
// is written beside its place under the temporary name and renamed over the old one.
class FolderTransport : public PublishTransport {
public:
    FolderTransport(std::filesystem::path folder, const std::atomic<bool>* cancel);

    void Connect() override;
    void Upload(std::span<const UploadItem> items, const std::function<void(std::size_t)>& starting,
        const std::function<void(std::size_t)>& confirmed) override;
    void Remove(const std::string& path) override;
    bool FolderExists() override;
    std::vector<std::optional<std::uint64_t>> Sizes(std::span<const std::string> paths) override;

private:
    std::filesystem::path folder_;
    const std::atomic<bool>* cancel_;
};

} // namespace leafwright
