#include "feeds/FeedCache.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include "base/AtomicFile.h"
#include "base/FileIo.h"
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

    // The file's bytes; empty when it cannot be read (a cache without a copy).
    std::string ReadAll(const fs::path& file)
    {
        try {
            return ReadFileBytes(file);
        } catch (const LeafwrightError&) {
            return {};
        }
    }

} // namespace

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
    // Blanks, a sign and digits to the end of the line; a time past 64 bits, or a NUL byte
    // within the line, makes the copy unusable rather than a wrong time.
    std::string_view number = *fetched;
    while (!number.empty() && std::isspace(static_cast<unsigned char>(number.front())))
        number.remove_prefix(1);
    if (number.size() > 1 && number[0] == '+' && number[1] != '-')
        number.remove_prefix(1); // from_chars takes a minus only
    const char* last = number.data() + number.size();
    const auto [end, error] = std::from_chars(number.data(), last, feed.fetchedAt);
    if (error != std::errc() || end != last)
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
    CreateFolders(folder_);
    std::string text(kMagic);
    text += "address " + feed.address + "\n";
    text += "fetched " + std::to_string(feed.fetchedAt) + "\n";
    text += "etag " + feed.validators.etag + "\n";
    text += "last-modified " + feed.validators.lastModified + "\n";
    text += "charset " + feed.charset + "\n\n";
    text += feed.body;
    // Builds that run at once read either the old copy or the new one.
    AtomicFile file(FileOf(feed.address));
    file.Write(text);
    file.Commit();
}

} // namespace leafwright
