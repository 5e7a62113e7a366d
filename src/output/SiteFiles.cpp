#include "output/SiteFiles.h"

#include <fstream>
#include <system_error>

#include "output/PageFolder.h"
#include "render/SiteMetadata.h"

namespace leafwright {

namespace {

    // Whether `file` is a robots.txt that Leafwright may write: none there, or one it wrote.
    bool RobotsIsOurs(const std::filesystem::path& file)
    {
        std::error_code ec;
        const auto status = std::filesystem::symlink_status(file, ec);
        if (ec || status.type() == std::filesystem::file_type::not_found)
            return true;
        if (status.type() != std::filesystem::file_type::regular)
            return false;
        std::ifstream in(file, std::ios::binary);
        std::string first(kRobotsMark.size(), '\0');
        in.read(first.data(), static_cast<std::streamsize>(first.size()));
        return in.gcount() == static_cast<std::streamsize>(first.size()) && first == kRobotsMark;
    }

} // namespace

void WriteSiteFiles(PageFolder& outputFolder, std::string_view base,
    const std::vector<std::string>& pageNames, std::time_t buildTime)
{
    outputFolder.Write("sitemap.xml", SitemapXml(base, pageNames, SitemapTime(buildTime)));
    if (RobotsIsOurs(outputFolder.path() / "robots.txt"))
        outputFolder.Write("robots.txt", RobotsTxt(base)); // untouched when the same
}

} // namespace leafwright
