#pragma once

#include <filesystem>

namespace leafwright {

// The folder of the running executable: where Projects.ini, RSS.INI, Temp, Themes, Sample
// and FTP.exe are. Worked out afresh on every call.
std::filesystem::path ExecutableFolder();

} // namespace leafwright
