/*
 * Reads the /proc/self/exe link; when that fails, the current working folder is returned instead.
 */
#include "base/AppFolder.h"

namespace leafwright {

std::filesystem::path ExecutableFolder()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::filesystem::current_path();
    return exe.parent_path();
}

} // namespace leafwright
