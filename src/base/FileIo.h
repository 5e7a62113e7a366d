#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/FileDescriptor.h"
#include "base/MappedBuffer.h"

struct stat;

// Whole-file reading and writing for the core. Every function reports failure one way: it
// throws LeafwrightError naming the file and the system's reason, which it carries as an
// error code. Reading opens files as InputFile does (never blocking, regular files only).
// Replacing a file atomically is AtomicFile's work.

namespace leafwright {

inline constexpr std::uint64_t kNoSizeLimit = std::numeric_limits<std::uint64_t>::max();

// The exact bytes of `file`. A file holding more than `limit` bytes fails with
// FileErrc::TooLarge (ThrowTooLarge), and no more than limit + 1 bytes are read.
std::string ReadFileBytes(const std::filesystem::path& file, std::uint64_t limit = kNoSizeLimit);

// Fails reading `file`, which holds more than `limit` bytes: FileErrc::TooLarge, "Cannot read
// file "...": larger than 1 MB" (the limit in MB when it is whole ones, in bytes otherwise).
[[noreturn]] void ThrowTooLarge(const std::filesystem::path& file, std::uint64_t limit);

// A whole file in memory straight from the kernel (MappedBuffer): for the large files of the
// INI store, whose bytes are parsed in place.
struct MappedFile {
    MappedBuffer buffer; // a little larger than the file
    std::size_t size = 0; // the file's bytes at the front of `buffer`
};

// The whole of `file`, read in one go; nothing when no file of that name exists.
std::optional<MappedFile> ReadFileMapped(const std::filesystem::path& file);

// Writes `bytes` as the whole of `file`, replacing any file of that name.
//
// Users rebuild into the same folder, so most files already exist. On ext4 both the usual ways
// of replacing a file make the file system write each one out at once: truncating it (the
// flush on close after a truncate to zero) and renaming a new one over it; unlinking it first
// frees its blocks, which on a disk mounted with online discard waits for the disk every time.
// An existing plain file of its own is therefore written over in place and cut to the new
// length. Anything else of that name (a symbolic link, a file shared through hard links, a
// pipe, a file we may not open) is unlinked and a new file created, so the write never reaches
// through to another file. Failure: "Cannot write file".
void WriteFileInPlace(const std::filesystem::path& file, std::string_view bytes);

// The parts of WriteFileInPlace, for a name in a folder held open (`folder` a descriptor of
// it, or AT_FDCWD with `name` a whole path); `file` is the name that failures give.
//
// Whether a status (from lstat or fstatat without following links) is of a plain file of its
// own: a regular file with no other names.
bool IsOwnPlainFile(const struct stat& st);

// Reads the open plain file `fd`, which is `file`, from offset 0 into `into`, which has room
// for size + 1 bytes; whether it holds exactly `size` bytes. Asking for one byte more shows a
// file that grew, in the same call: a plain file's read comes back short only at its end.
// A read the system fails throws ("Cannot read file").
bool ReadExactSize(int fd, const std::filesystem::path& file, char* into, std::size_t size);
// Writes over the plain file of its own that `name` held when it was looked at just before
// (so that opening never reaches a pipe or a device), and cuts it to the new length. False,
// having written nothing, when the name can't be opened for writing without following a link
// or holds anything else by the time it is open: the caller then replaces it, and that says
// why when it can't be done. A write the system fails throws ("Cannot write file").
bool WriteOverOwnFileAt(
    int folder, const char* name, const std::filesystem::path& file, std::string_view bytes);
// Unlinks whatever has the name and writes the bytes to a new file there.
void ReplaceFileAt(int folder, const char* name, const std::filesystem::path& file, std::string_view bytes);
// Writes all of `bytes` through `fd`, which is `file`, from `offset` on.
void WriteAllAt(int fd, const std::filesystem::path& file, std::string_view bytes, std::uint64_t offset);
// Writes all of `bytes` through `fd`, opened on a new or emptied file, and closes it.
void WriteAndClose(FileDescriptor& fd, const std::filesystem::path& file, std::string_view bytes);

// Reads `fd` from where it stands to its end through `buffer`, handing each piece to
// `take(data, size)`; an interrupted read is asked again. A read the system fails calls
// `fail(errno)`, which throws the caller's error (so that it names the file as its layer does).
template <typename Take, typename Fail>
void ReadToEnd(int fd, std::span<char> buffer, Take&& take, Fail&& fail)
{
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
            return;
        }
        if (n == 0)
            return;
        take(buffer.data(), static_cast<std::size_t>(n));
    }
}

// Writes all of `bytes` through `fd` from where it stands; an interrupted write is made again.
// A write the system fails calls `fail(errno)`, which throws the caller's error.
template <typename Fail> void WriteToEnd(int fd, std::string_view bytes, Fail&& fail)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Creates `folder` and its missing parents; fails with "Cannot create folder" when that is
// impossible or something other than a folder stands at its name.
void CreateFolders(const std::filesystem::path& folder);

} // namespace leafwright
