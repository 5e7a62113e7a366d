#include "content/ShellOps.h"

#include <system_error>

namespace fs = std::filesystem;

namespace leafwright {

bool CopyFileSilently(const fs::path& source, const fs::path& target)
{
    // copy_file refuses to copy a file onto itself, so a target that is the source is never
    // emptied; it copies only regular files (following links).
    std::error_code ec;
    return fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec) && !ec;
}

bool DeleteFolderSilently(const fs::path& folder)
{
    // Success means something was there and is gone now, as the shell reports it: deleting a
    // folder that does not exist fails.
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(folder, ec)))
        return false;
    fs::remove_all(folder, ec);
    return !ec;
}

} // namespace leafwright
