#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace leafwright {

class PageFolder;

// The files of the site's own that WriteSiteFiles writes into `outputFolder`: sitemap.xml and
// robots.txt, each unless one that Leafwright did not write stands there (anything but a plain
// file that begins with the mark of the ones it writes: kSitemapMark, kRobotsMark; a sitemap of
// an earlier release for the site at `base` begins with UnmarkedSitemapStart instead).
std::vector<std::string> SiteFilesToWrite(const std::filesystem::path& outputFolder, std::string_view base);

// Writes the files SiteFilesToWrite names (render/SiteMetadata.h), each left untouched when it
// already holds the same bytes. Throws LeafwrightError naming the file.
void WriteSiteFiles(PageFolder& outputFolder, std::string_view base,
    const std::vector<std::string>& pageNames, std::time_t buildTime);

} // namespace leafwright
