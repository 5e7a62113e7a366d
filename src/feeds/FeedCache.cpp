#include "feeds/FeedCache.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "base/FileDescriptor.h"
#include "base/LeafwrightError.h"

namespace fs = std::filesystem;

namespace leafwright {

namespace {

    constexpr std::string_view kMagic = "Leafwright feed cache 1\n";

    std::uint64_t Fnv1a(std::string_view text)
    {
        std::uint64_t h = 0xcbf29ce484222325ull;
        for (const char c : text) {
            h ^= static_cast<unsigned char>(c);
            h *= 0x100000001b3ull;
        }
        return h;
    }

    bool HasLineBreak(std::string_view s)
    {
        return s.find_first_of("\r\n") != std::string_view::npos;
    }

    // The value after "key " on the line starting at `at`; advances `at` past the line.
    std::optional<std::string> Field(std::string_view text, std::size_t& at, std::string_view key)
    {
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            return std::nullopt;
        const std::string_view line = text.substr(at, end - at);
        if (line.size() < key.size() + 1 || line.substr(0, key.size()) != key || line[key.size()] != ' ')
            return std::nullopt;
        at = end + 1;
        return std::string(line.substr(key.size() + 1));
    }

    std::string ReadAll(const fs::path& file)
    {
        const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        if (fd.get() < 0)
            return {};
        std::string out;
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return n == 0 ? out : std::string();
            out.append(buffer, static_cast<std::size_t>(n));
        }
    }

} // namespace

fs::path FeedCacheFolder(const fs::path& appFolder)
{
    std::error_code ec;
    if (!appFolder.empty() && fs::is_directory(appFolder / "Themes", ec)
        && ::access(appFolder.c_str(), W_OK) == 0)
        return appFolder / "Cache" / "feeds";
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && fs::path(xdg).is_absolute())
        return fs::path(xdg) / "leafwright";
    const char* home = std::getenv("HOME");
    if (home && fs::path(home).is_absolute())
        return fs::path(home) / ".cache" / "leafwright";
    return {};
}

FeedCache::FeedCache(fs::path folder)
    : folder_(std::move(folder))
{
}

fs::path FeedCache::FileOf(const std::string& address) const
{
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.feed", static_cast<unsigned long long>(Fnv1a(address)));
    return folder_ / name;
}

std::optional<CachedFeed> FeedCache::Load(const std::string& address) const
{
    if (folder_.empty())
        return std::nullopt;
    const std::string text = ReadAll(FileOf(address));
    if (text.substr(0, kMagic.size()) != kMagic)
        return std::nullopt;
    std::size_t at = kMagic.size();
    const auto storedAddress = Field(text, at, "address");
    const auto fetched = Field(text, at, "fetched");
    const auto etag = Field(text, at, "etag");
    const auto lastModified = Field(text, at, "last-modified");
    const auto charset = Field(text, at, "charset");
    if (!storedAddress || *storedAddress != address || !fetched || !etag || !lastModified || !charset
        || text.substr(at, 1) != "\n")
        return std::nullopt;
    CachedFeed feed;
    feed.address = address;
    char* end = nullptr;
    feed.fetchedAt = std::strtoll(fetched->c_str(), &end, 10);
    if (end == fetched->c_str() || *end != '\0')
        return std::nullopt;
    feed.validators = { *etag, *lastModified };
    feed.charset = *charset;
    feed.body = text.substr(at + 1);
    return feed;
}

void FeedCache::Store(const CachedFeed& feed) const
{
    if (folder_.empty())
        return;
    if (HasLineBreak(feed.address) || HasLineBreak(feed.validators.etag)
        || HasLineBreak(feed.validators.lastModified) || HasLineBreak(feed.charset))
        return; // not from a well-behaved server: not worth keeping
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec)
        throw LeafwrightError(
            "Cannot create the feed cache folder \"" + folder_.string() + "\": " + ec.message(), folder_);

    std::string text(kMagic);
    text += "address " + feed.address + "\n";
    text += "fetched " + std::to_string(feed.fetchedAt) + "\n";
    text += "etag " + feed.validators.etag + "\n";
    text += "last-modified " + feed.validators.lastModified + "\n";
    text += "charset " + feed.charset + "\n\n";
    text += feed.body;

    static std::atomic<unsigned> serial { 0 };
    const fs::path file = FileOf(feed.address);
    const fs::path temp
        = file.string() + "." + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".tmp";
    FileDescriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (fd.get() < 0)
        ThrowFileError("Cannot write the feed cache file", temp, errno);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            ::unlink(temp.c_str());
            ThrowFileError("Cannot write the feed cache file", temp, err);
        }
        done += static_cast<std::size_t>(n);
    }
    if (const int err = fd.Close(); err != 0) {
        ::unlink(temp.c_str());
        ThrowFileError("Cannot write the feed cache file", temp, err);
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        ThrowFileError("Cannot replace the feed cache file", file, err);
    }
}

} // namespace leafwright
