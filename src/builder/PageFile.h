#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Whole-file reading and writing for the files of a site.

// The exact bytes of `file`. Throws LeafwrightError naming the file and the system's reason.
std::string ReadWholeFile(const std::filesystem::path& file);

// Writes `bytes` as the whole of `file`, replacing any file of that name.
//
// Users rebuild into the same folder, so most pages already exist. On ext4 both the usual ways
// of replacing a file make the file system write each one out at once: truncating it (the
// flush on close after a truncate to zero) and renaming a new one over it; unlinking it first
// frees its blocks, which on a disk mounted with online discard waits for the disk every time.
// An existing plain file of its own is therefore written over in place and cut to the new
// length. Anything else of that name (a symbolic link, a file shared through hard links, a
// pipe, a file we may not open) is unlinked and a new file created, so the write never reaches
// through to another file.
// Throws LeafwrightError naming the file and the system's reason.
void WritePageFile(const std::filesystem::path& file, std::string_view bytes);
