/*
 * Decides which of sitemap.xml and robots.txt may be written into the output folder, and writes
 * those. A file is replaced only when it is absent, its status cannot be read, or it is a regular
 * file whose opening bytes carry the tool's mark (or, for the sitemap, the start an unmarked
 * earlier one had). Links, folders and other kinds of entry are left alone. WriteSiteFiles asks
 * SiteFilesToWrite each time, so the check and the write use the same rule.
 */
#include "output/SiteFiles.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "output/PageFolder.h"
#include "render/SiteMetadata.h"

namespace leafwright {

namespace {

    constexpr const char* kSitemap = "sitemap.xml";
    constexpr const char* kRobots = "robots.txt";

    // Whether `file` is one that Leafwright may write: none there, or a plain file that begins
    // with `mark`, as every one it writes does, or with `earlierMark` when there is one.
    bool LeafwrightMayWrite(
        const std::filesystem::path& file, std::string_view mark, std::string_view earlierMark = {})
    {
        std::error_code ec;
        // symlink_status looks at a link itself rather than its target, so a symbolic link is not
        // regular and is refused.
        const auto status = std::filesystem::symlink_status(file, ec);
        if (ec || status.type() == std::filesystem::file_type::not_found)
            return true;
        if (status.type() != std::filesystem::file_type::regular)
            return false;
        std::ifstream in(file, std::ios::binary);
        // Reads only as many bytes as the longer mark; a shorter file leaves a shorter prefix
        // after the resize, and starts_with then fails on it.
        std::string first(std::max(mark.size(), earlierMark.size()), '\0');
        in.read(first.data(), static_cast<std::streamsize>(first.size()));
        first.resize(static_cast<std::size_t>(in.gcount()));
        const std::string_view start(first);
        return start.starts_with(mark) || (!earlierMark.empty() && start.starts_with(earlierMark));
    }

} // namespace

std::vector<std::string> SiteFilesToWrite(const std::filesystem::path& outputFolder, std::string_view base)
{
    std::vector<std::string> names;
    // The sitemap also accepts the start of one written for this base without a mark; robots.txt
    // has no such second form.
    if (LeafwrightMayWrite(outputFolder / kSitemap, kSitemapMark, UnmarkedSitemapStart(base)))
        names.emplace_back(kSitemap);
    if (LeafwrightMayWrite(outputFolder / kRobots, kRobotsMark))
        names.emplace_back(kRobots);
    return names;
}

void WriteSiteFiles(PageFolder& outputFolder, std::string_view base,
    const std::vector<std::string>& pageNames, std::time_t buildTime)
{
    for (const std::string& name : SiteFilesToWrite(outputFolder.path(), base))
        outputFolder.Write(
            name, name == kSitemap ? SitemapXml(base, pageNames, SitemapTime(buildTime)) : RobotsTxt(base));
}

} // namespace leafwright
