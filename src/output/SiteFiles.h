#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace leafwright {

// Writes outputFolder/sitemap.xml (render/SiteMetadata.h), and outputFolder/robots.txt unless a
// robots.txt that Leafwright did not write stands there (left untouched when it already holds the
// same bytes). Throws LeafwrightError naming the file.
void WriteSiteFiles(const std::filesystem::path& outputFolder, std::string_view base,
    const std::vector<std::string>& pageNames, std::time_t buildTime);

} // namespace leafwright
