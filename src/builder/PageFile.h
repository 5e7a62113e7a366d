#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Whole-file reading and writing for the files of a site.

// The exact bytes of `file`. Throws LeafwrightError naming the file and the system's reason.
std::string ReadWholeFile(const std::filesystem::path& file);

// Writes `bytes` as the whole of `file`, replacing any file of that name. The old file is
// unlinked and a new one created: writing over an existing file (or renaming a temporary one
// over it) makes the file system flush each file at once, which costs a rebuild of a large
// site ten times over. Throws LeafwrightError naming the file and the system's reason.
void WriteFileAnew(const std::filesystem::path& file, std::string_view bytes);
