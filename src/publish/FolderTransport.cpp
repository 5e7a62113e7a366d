/*
 * Publishes into a folder on this machine. Connect makes the folder and checks that it can be
 * written. Upload writes each item's bytes to a new temporary file, renames it over the target,
 * reports each index through starting and confirmed, then flushes the filesystem. Remove and Sizes
 * work on paths under the same folder. A cancel flag, when given, is checked before each file.
 */
#include "publish/FolderTransport.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/FileDescriptor.h"
#include "base/FileIo.h"
#include "publish/PublishError.h"
#include "publish/PublishFiles.h"

namespace leafwright {

namespace {

    [[noreturn]] void ThrowServer(const std::string& action, const std::filesystem::path& file, int err)
    {
        throw PublishError(
            PublishFault::Server, action + " \"" + file.string() + "\": " + std::strerror(err));
    }

    void WriteFile(const std::filesystem::path& file, const std::string& bytes)
    {
        // O_EXCL refuses a file already at the temporary path and O_NOFOLLOW a symbolic link
        // there, so each write starts a new file with mode 0644, less the umask.
        FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
        if (fd.get() < 0)
            ThrowServer("Cannot write", file, errno);
        // On a failed write, and below on a failed close, the partial temporary file is unlinked
        // before the error is thrown.
        WriteToEnd(fd.get(), bytes, [&](int err) {
            ::unlink(file.c_str());
            ThrowServer("Cannot write", file, err);
        });
        if (const int err = fd.Close(); err != 0) {
            ::unlink(file.c_str());
            ThrowServer("Cannot write", file, err);
        }
    }

} // namespace

FolderTransport::FolderTransport(std::filesystem::path folder, const std::atomic<bool>* cancel)
    : folder_(std::move(folder))
    , cancel_(cancel)
{
}

void FolderTransport::Connect()
{
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    // is_directory after create_directories catches a path that exists as something other than a
    // folder, which create_directories alone does not report.
    if (ec || !std::filesystem::is_directory(folder_, ec))
        throw PublishError(PublishFault::Server,
            "Cannot create the folder \"" + folder_.string() + "\": " + (ec ? ec.message() : "not a folder"));
    if (::access(folder_.c_str(), W_OK) != 0)
        ThrowServer("Cannot write into the folder", folder_, errno);
}

void FolderTransport::Upload(std::span<const UploadItem> items,
    const std::function<void(std::size_t)>& starting, const std::function<void(std::size_t)>& confirmed)
{
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (cancel_ && cancel_->load())
            throw PublishError(
                PublishFault::Cancelled, "Publishing to \"" + folder_.string() + "\" was cancelled.");
        const UploadItem& item = items[i];
        const std::filesystem::path target = folder_ / item.path;
        std::error_code ec;
        // The target's parent folders are made before writing, since rename does not create them.
        std::filesystem::create_directories(target.parent_path(), ec);
        if (ec)
            throw PublishError(PublishFault::Server,
                "Cannot create the folder \"" + target.parent_path().string() + "\": " + ec.message());
        // starting fires only once the folders exist; a failure after it leaves an index that
        // started but was never confirmed.
        starting(i);
        const std::filesystem::path temp = folder_ / item.temporary;
        WriteFile(temp, ReadSiteFile(item.source));
        // rename replaces the old file in one step on the same filesystem, so a reader sees the
        // old page or the new one.
        if (::rename(temp.c_str(), target.c_str()) != 0) {
            const int err = errno;
            ::unlink(temp.c_str());
            ThrowServer("Cannot put in place", target, err);
        }
        confirmed(i);
    }
    // Everything confirmed reaches the disk before the manifest says so for good.
    FileDescriptor dir(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // syncfs flushes the whole filesystem that holds the folder; when the folder cannot be opened
    // this step is skipped quietly.
    if (dir.get() >= 0)
        ::syncfs(dir.get());
}

void FolderTransport::Remove(const std::string& path)
{
    const std::filesystem::path target = folder_ / path;
    // A file already gone (ENOENT) counts as removed, so removing the same path twice does not
    // throw.
    if (::unlink(target.c_str()) != 0 && errno != ENOENT)
        ThrowServer("Cannot remove", target, errno);
}

bool FolderTransport::FolderExists()
{
    std::error_code ec;
    return std::filesystem::is_directory(folder_, ec);
}

std::vector<std::optional<std::uint64_t>> FolderTransport::Sizes(std::span<const std::string> paths)
{
    std::vector<std::optional<std::uint64_t>> sizes;
    for (const std::string& path : paths) {
        struct stat st { };
        // lstat does not follow links, so a link, folder or missing path gives nullopt, and only a
        // regular file reports its st_size.
        const bool file = ::lstat((folder_ / path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
        sizes.push_back(
            file ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(st.st_size)) : std::nullopt);
    }
    return sizes;
}

} // namespace leafwright
