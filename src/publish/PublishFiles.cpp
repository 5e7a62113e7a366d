/*
 * Gathers a built site's files and decides what a publish sends and removes. ScanSite lists the
 * regular files under the site folder, sorts them by path and records each one's size and SHA-256;
 * MakePublishPlan compares those entries with the manifest of what was published before, sending
 * only new or changed files and listing published paths no longer built for removal. Read and
 * listing failures become Local PublishErrors naming the file and the system's reason.
 */
#include "publish/PublishFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "base/FileDescriptor.h"
#include "base/FileIo.h"
#include "publish/Digest.h"
#include "publish/PublishError.h"

namespace leafwright {

namespace {

    [[noreturn]] void ThrowLocal(const std::string& action, const std::filesystem::path& file, int err)
    {
        throw PublishError(PublishFault::Local, action + " \"" + file.string() + "\": " + std::strerror(err));
    }

    // Reads the file to its end, handing each piece to `take`.
    template <typename Take>
    void ReadInPieces(int fd, const std::filesystem::path& file, std::vector<char>& buffer, Take&& take)
    {
        // Any read error ends the read with a Local PublishError for this file.
        ReadToEnd(fd, buffer, take, [&](int err) { ThrowLocal("Cannot read the file", file, err); });
    }

    bool IsPage(const std::string& path)
    {
        return path.ends_with(".html") || path.ends_with(".htm");
    }

    int SendRank(const std::string& path)
    {
        // Only the root's index.html ranks 2; "blog/index.html" ranks as an ordinary page.
        if (path == "index.html")
            return 2;
        return IsPage(path) ? 1 : 0;
    }

} // namespace

std::string ReadSiteFile(const std::filesystem::path& file)
{
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        ThrowLocal("Cannot read the file", file, errno);
    struct stat st { };
    if (::fstat(fd.get(), &st) != 0)
        ThrowLocal("Cannot read the file", file, errno);
    std::string bytes;
    // The size found now only sizes the reservation; the bytes read up to the end are what is
    // returned.
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    std::vector<char> buffer(65536);
    ReadInPieces(fd.get(), file, buffer, [&](const char* data, std::size_t n) { bytes.append(data, n); });
    return bytes;
}

namespace {

    // The absolute, normal form of a path, for telling whether two name the same place.
    std::filesystem::path Normal(const std::filesystem::path& path)
    {
        std::error_code ec;
        std::filesystem::path normal = std::filesystem::weakly_canonical(path, ec);
        // weakly_canonical resolves links in the existing part of the path; if it fails, the
        // lexical absolute form stands in.
        return ec ? std::filesystem::absolute(path, ec).lexically_normal() : normal;
    }

    // The regular files under `folder`, links left alone and the places in `leaveOut` skipped.
    std::vector<SiteFile> ListSiteFiles(
        const std::filesystem::path& folder, std::span<const std::filesystem::path> leaveOut)
    {
        std::vector<std::filesystem::path> skipped;
        for (const std::filesystem::path& path : leaveOut)
            skipped.push_back(Normal(path));
        const std::filesystem::path root = Normal(folder);
        std::vector<SiteFile> files;
        std::error_code ec;
        // The walk starts at the normal root, so entry paths compare directly with the normal
        // leave-out paths.
        std::filesystem::recursive_directory_iterator it(root, ec);
        if (ec)
            ThrowLocal("Cannot read the folder", folder, ec.value());
        for (const std::filesystem::recursive_directory_iterator end; it != end; it.increment(ec)) {
            if (ec)
                ThrowLocal("Cannot read the folder", it->path().parent_path(), ec.value());
            if (std::find(skipped.begin(), skipped.end(), it->path()) != skipped.end()) {
                // A left-out folder's contents are not walked into.
                it.disable_recursion_pending();
                continue;
            }
            // A link is never followed: it may lead out of the site or round in a loop.
            if (it->is_symlink(ec) || !it->is_regular_file(ec))
                continue;
            // Relative and '/'-separated, such as "css/site.css".
            std::string path = it->path().lexically_relative(root).generic_string();
            if (!IsSitePath(path))
                throw PublishError(PublishFault::Local,
                    "The file \"" + it->path().string()
                        + "\" has a line break or another control character in its name: rename it to "
                          "publish "
                          "it.");
            // Files ending ".leafwright-upload" are never part of the site.
            if (!path.ends_with(".leafwright-upload"))
                files.push_back(SiteFile { std::move(path), it->path(), {} });
        }
        // An error from the last increment ends the loop and is caught here.
        if (ec)
            ThrowLocal("Cannot read the folder", folder, ec.value());
        return files;
    }

    ManifestEntry SizeAndDigest(
        const std::filesystem::path& file, Sha256Stream& hash, std::vector<char>& buffer)
    {
        // O_NOFOLLOW makes the open fail if the file was replaced by a link after it was listed.
        FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (fd.get() < 0)
            ThrowLocal("Cannot read the file", file, errno);
        std::uint64_t size = 0;
        ReadInPieces(fd.get(), file, buffer, [&](const char* data, std::size_t n) {
            hash.Add(data, n);
            size += n;
        });
        // The stream and buffer come from the caller and serve every file in turn.
        return ManifestEntry { size, hash.FinishHex() };
    }

} // namespace

std::vector<SiteFile> ScanSite(
    const std::filesystem::path& folder, std::span<const std::filesystem::path> leaveOut)
{
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        throw PublishError(PublishFault::Local,
            "The site folder \"" + folder.string()
                + "\" does not exist: build the site before publishing it.");
    std::vector<SiteFile> files = ListSiteFiles(folder, leaveOut);
    if (files.empty())
        throw PublishError(PublishFault::Local,
            "The site folder \"" + folder.string()
                + "\" holds no file: build the site before publishing it.");
    // Sorting by path before hashing fixes the order that MakePublishPlan keeps within each send
    // rank.
    std::sort(
        files.begin(), files.end(), [](const SiteFile& a, const SiteFile& b) { return a.path < b.path; });
    Sha256Stream hash;
    std::vector<char> buffer(1 << 18);
    for (SiteFile& file : files)
        file.entry = SizeAndDigest(file.source, hash, buffer);
    return files;
}

PublishPlan MakePublishPlan(std::vector<SiteFile> site, const std::map<std::string, ManifestEntry>& published)
{
    PublishPlan plan;
    std::set<std::string> built;
    for (SiteFile& file : site) {
        built.insert(file.path);
        const auto old = published.find(file.path);
        // A file is unchanged only when both its size and its digest equal the published entry.
        if (old != published.end() && old->second == file.entry) {
            ++plan.unchanged;
            continue;
        }
        plan.sendBytes += file.entry.size;
        plan.send.push_back(std::move(file));
    }
    // Ascending rank sends other files first, then pages, then the root index.html last, each
    // group in path order.
    std::stable_sort(plan.send.begin(), plan.send.end(),
        [](const SiteFile& a, const SiteFile& b) { return SendRank(a.path) < SendRank(b.path); });
    // Removals follow the manifest's key order: published "a.html" and "old.css" with only
    // "a.html" built gives a removal of "old.css".
    for (const auto& [path, entry] : published)
        if (!built.contains(path))
            plan.remove.push_back(path);
    return plan;
}

} // namespace leafwright
