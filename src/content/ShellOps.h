#pragma once

#include <filesystem>

namespace leafwright {

// Silent file operations: no question, no window, no exception. The result says whether
// the operation succeeded; callers that don't care ignore it.

// Copies one file to `target`, replacing an existing target.
bool CopyFileSilently(const std::filesystem::path& source, const std::filesystem::path& target);

// Deletes the folder and everything in it.
bool DeleteFolderSilently(const std::filesystem::path& folder);

} // namespace leafwright
