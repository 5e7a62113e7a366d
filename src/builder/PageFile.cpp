/*
 * Reads and writes whole page files through plain descriptors, reporting each failure as a file
 * error with the system's reason. WritePageFile rewrites a file in place only when it is a regular
 * file with one link. In every other case it removes the entry and creates a new file, so other
 * names sharing the old one keep their bytes. ReadWholeFile sizes its buffer from fstat and grows
 * it when the file reports more than that.
 */
#include "builder/PageFile.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/FileDescriptor.h"
#include "base/LeafwrightError.h"

std::string ReadWholeFile(const std::filesystem::path& file)
{
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        ThrowFileError("Cannot read file", file, errno);
    struct stat st { };
    if (::fstat(fd.get(), &st) != 0)
        ThrowFileError("Cannot read file", file, errno);
    if (S_ISDIR(st.st_mode))
        ThrowFileError("Cannot read file", file, EISDIR);
    std::string bytes;
    // A size of 0 (or a negative one) starts with an empty buffer, which the loop grows 4096 bytes
    // at a time.
    bytes.resize(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0);
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size())
            bytes.resize(bytes.size() + 4096); // the file may have grown, or report size 0
        const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowFileError("Cannot read file", file, errno);
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
        // Stopping when the reported size has arrived saves the extra read that would only return
        // 0.
        if (got == static_cast<std::size_t>(st.st_size) && st.st_size > 0)
            break; // all the file said it held: no read to find its end
    }
    bytes.resize(got);
    return bytes;
}

namespace {

// Writes all of `bytes` from offset 0; false with errno set when the system refused.
bool WriteAll(int fd, std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool IsOwnPlainFile(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_nlink == 1;
}

} // namespace

void WritePageFile(const std::filesystem::path& file, std::string_view bytes)
{
    struct stat st { };
    // A failure other than ENOENT counts as an existing entry. Its zeroed `st` then fails
    // IsOwnPlainFile, so the entry is unlinked and recreated.
    const bool exists = ::lstat(file.c_str(), &st) == 0 || errno != ENOENT;
    if (exists && IsOwnPlainFile(st)) {
        // O_NOFOLLOW refuses a symbolic link and O_NONBLOCK keeps the open from waiting on a FIFO.
        // The fstat on the opened descriptor checks the same rule again for what was actually
        // opened.
        FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (fd.get() >= 0 && ::fstat(fd.get(), &st) == 0 && IsOwnPlainFile(st)) {
            if (!WriteAll(fd.get(), bytes))
                ThrowFileError("Cannot write file", file, errno);
            // The bytes are written over the old ones from offset 0. Only an old file longer than
            // the new bytes needs truncating, so an equal or shorter old file is never cut first.
            if (static_cast<std::uint64_t>(st.st_size) > bytes.size()
                && ::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0)
                ThrowFileError("Cannot write file", file, errno);
            if (const int err = fd.Close(); err != 0)
                ThrowFileError("Cannot write file", file, err);
            return;
        }
    }
    // When the old entry can't be unlinked, creating the file says why it can't be written.
    if (exists)
        ::unlink(file.c_str());
    FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.get() < 0)
        ThrowFileError("Cannot write file", file, errno);
    if (!WriteAll(fd.get(), bytes))
        ThrowFileError("Cannot write file", file, errno);
    if (const int err = fd.Close(); err != 0)
        ThrowFileError("Cannot write file", file, err);
}
