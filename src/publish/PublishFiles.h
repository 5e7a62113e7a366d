#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "publish/PublishManifest.h"

namespace leafwright {

// One file of a built site: its path relative to the site's folder (with '/'), where it is,
// and its size and SHA-256.
struct SiteFile {
    std::string path;
    std::filesystem::path source;
    ManifestEntry entry;
};

// Every regular file under `folder`, sorted by path. Symbolic links are never followed, and
// files or folders in `leaveOut` (the program's own files, a destination inside the site) are
// left out. Throws PublishError naming the folder when it is missing or holds no file, and
// naming a file that can't be read or whose name holds a control character.
std::vector<SiteFile> ScanSite(
    const std::filesystem::path& folder, std::span<const std::filesystem::path> leaveOut = {});

// The exact bytes of a file of the site; throws PublishError naming it.
std::string ReadSiteFile(const std::filesystem::path& file);

// What a publish does, from the site and what was last published to the destination.
struct PublishPlan {
    // New and changed files in the order they go up: files that are not pages (images and
    // the like, which pages show) first, then the pages, then the top index.html, so a visitor
    // who comes in at the index finds everything it links to.
    std::vector<SiteFile> send;
    // Files Leafwright published there before that the site no longer has. Only these are
    // ever removed: nothing else on the server is touched.
    std::vector<std::string> remove;
    std::size_t unchanged = 0;
    std::uint64_t sendBytes = 0;
};

PublishPlan MakePublishPlan(
    std::vector<SiteFile> site, const std::map<std::string, ManifestEntry>& published);

} // namespace leafwright
