#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace leafwright {

class PageFolder;

// Writes sitemap.xml (render/SiteMetadata.h) into the output folder, and robots.txt unless a
// robots.txt that Leafwright did not write stands there (left untouched when it already holds the
// same bytes). Throws LeafwrightError naming the file.
void WriteSiteFiles(PageFolder& outputFolder, std::string_view base,
    const std::vector<std::string>& pageNames, std::time_t buildTime);

} // namespace leafwright
