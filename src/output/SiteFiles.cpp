#include "output/SiteFiles.h"

#include <fstream>
#include <system_error>

#include "output/PageFolder.h"
#include "render/SiteMetadata.h"

namespace leafwright {

namespace {

    constexpr const char* kSitemap = "sitemap.xml";
    constexpr const char* kRobots = "robots.txt";

    // Whether `file` is one that Leafwright may write: none there, or one that begins with
    // `mark`, as every one it writes does.
    bool LeafwrightMayWrite(const std::filesystem::path& file, std::string_view mark)
    {
        std::error_code ec;
        const auto status = std::filesystem::symlink_status(file, ec);
        if (ec || status.type() == std::filesystem::file_type::not_found)
            return true;
        if (status.type() != std::filesystem::file_type::regular)
            return false;
        std::ifstream in(file, std::ios::binary);
        std::string first(mark.size(), '\0');
        in.read(first.data(), static_cast<std::streamsize>(first.size()));
        return in.gcount() == static_cast<std::streamsize>(first.size()) && first == mark;
    }

} // namespace

std::vector<std::string> SiteFilesToWrite(const std::filesystem::path& outputFolder)
{
    std::vector<std::string> names;
    if (LeafwrightMayWrite(outputFolder / kSitemap, kSitemapMark))
        names.emplace_back(kSitemap);
    if (LeafwrightMayWrite(outputFolder / kRobots, kRobotsMark))
        names.emplace_back(kRobots);
    return names;
}

void WriteSiteFiles(PageFolder& outputFolder, std::string_view base,
    const std::vector<std::string>& pageNames, std::time_t buildTime)
{
    for (const std::string& name : SiteFilesToWrite(outputFolder.path()))
        outputFolder.Write(
            name, name == kSitemap ? SitemapXml(base, pageNames, SitemapTime(buildTime)) : RobotsTxt(base));
}

} // namespace leafwright
