/*
 * Reads and writes whole files and reports every system failure through ThrowFileError with the
 * file's path. The local ReadToEnd template drives an InputFile into a buffer and grows it through
 * a callback; ReadFileBytes passes a string and ReadFileMapped passes a MappedBuffer.
 * WriteFileInPlace first tries WriteOverOwnFileAt on a single-link regular file. When that can't
 * be done it falls back to ReplaceFileAt, which unlinks the name and creates a new file. Both
 * paths write through WriteAllAt, and both check the result of close.
 */
#include "base/FileIo.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "base/FileDescriptor.h"
#include "base/InputFile.h"
#include "base/LeafwrightError.h"

namespace fs = std::filesystem;

namespace leafwright {

namespace {

    // Reads `in` to its end into `buffer` (std::string or MappedBuffer), sized first one byte
    // larger than the file, so the read that finds the end needs no second buffer; a file that
    // grew meanwhile doubles it through `grow`. The bytes read; more than `limit` fail.
    template <typename Buffer, typename Grow>
    std::size_t ReadToEnd(InputFile& in, Buffer& buffer, std::uint64_t limit, Grow grow)
    {
        std::size_t size = 0;
        try {
            // Size 100 with no limit gives a 101-byte buffer; the read returns 100, which is less
            // than 101, so the loop returns 100. With limit 1000 and a 5000-byte file the buffer
            // is 1001 bytes, the read fills it, and 1001 > 1000 throws.
            grow(buffer, static_cast<std::size_t>(std::min(in.Size(), limit)) + 1, 0);
            for (;;) {
                size += in.ReadFull(buffer.data() + size, buffer.size() - size);
                if (size > limit)
                    ThrowTooLarge(in.path(), limit);
                // A short count from ReadFull ends the loop as the end of the file; a full buffer
                // means the file may have grown.
                if (size < buffer.size())
                    return size;
                std::uint64_t larger = std::uint64_t { buffer.size() } * 2;
                // Growth is capped at limit + 1, so a file past the limit is found with exactly
                // one extra byte read. A file that grew from 101 to 250 bytes grows the buffer 101
                // → 202 → 404.
                if (limit < larger)
                    larger = limit + 1;
                grow(buffer, static_cast<std::size_t>(larger), size);
            }
        } catch (const std::bad_alloc&) {
            // A failed allocation, including a string resize past max_size, becomes a file error
            // with ENOMEM instead of escaping.
            ThrowFileError("Cannot read file", in.path(), ENOMEM);
        } catch (const std::length_error&) {
            ThrowFileError("Cannot read file", in.path(), ENOMEM);
        }
    }

    [[noreturn]] void FailWrite(const fs::path& file, int err)
    {
        ThrowFileError("Cannot write file", file, err);
    }

} // namespace

void ThrowTooLarge(const fs::path& file, std::uint64_t limit)
{
    // 1048576 gives "1 MB", 3145728 gives "3 MB" and 1000 gives "1000 bytes"; a limit of 0 gives
    // "0 MB".
    const std::string bound = limit % (std::uint64_t { 1 } << 20) == 0 ? std::to_string(limit >> 20) + " MB"
                                                                       : std::to_string(limit) + " bytes";
    throw LeafwrightError("Cannot read file \"" + file.string() + "\": larger than " + bound, file,
        make_error_code(FileErrc::TooLarge));
}

std::string ReadFileBytes(const fs::path& file, std::uint64_t limit)
{
    InputFile in(file);
    std::string bytes;
    // The string was left at its grown size, one byte past the content, so this trims it to the
    // bytes read.
    bytes.resize(
        ReadToEnd(in, bytes, limit, [](std::string& b, std::size_t n, std::size_t) { b.resize(n); }));
    return bytes;
}

std::optional<MappedFile> ReadFileMapped(const fs::path& file)
{
    std::optional<InputFile> in = InputFile::OpenIfPresent(file);
    if (!in)
        return std::nullopt;
    MappedFile whole;
    whole.size
        = ReadToEnd(*in, whole.buffer, kNoSizeLimit, [](MappedBuffer& b, std::size_t n, std::size_t used) {
              // The buffer is replaced, not grown in place: a larger one is made, only the used
              // prefix is copied, and it is moved over the old one. The first call passes used 0
              // and copies nothing.
              MappedBuffer larger(n);
              if (used > 0)
                  std::memcpy(larger.data(), b.data(), used);
              b = std::move(larger);
          });
    return whole;
}

bool IsOwnPlainFile(const struct stat& st)
{
    // A second hard link would let the in-place write show through another name.
    return S_ISREG(st.st_mode) && st.st_nlink == 1;
}

bool ReadExactSize(int fd, const fs::path& file, char* into, std::size_t size)
{
    std::size_t done = 0;
    for (;;) {
        // Each read asks for one byte past size. With size 10: a 10-byte file returns 10 < 11,
        // which breaks with true; a 12-byte file returns 11, so done 11 > 10 gives false; an
        // 8-byte file gives false.
        const std::size_t asked = size + 1 - done;
        // pread at offset done leaves the descriptor's position alone.
        const ssize_t n = ::pread(fd, into + done, asked, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ThrowFileError("Cannot read file", file, errno);
        done += static_cast<std::size_t>(n);
        if (n == 0 || static_cast<std::size_t>(n) < asked || done > size)
            break;
    }
    return done == size;
}

bool WriteOverOwnFileAt(int folder, const char* name, const fs::path& file, std::string_view bytes)
{
    // The name may have changed since the caller's lstat. O_NOFOLLOW makes a link fail to open,
    // O_NONBLOCK keeps a pipe from blocking the open, and the fstat below checks what was actually
    // opened.
    FileDescriptor fd(::openat(folder, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        return false;
    struct stat st { };
    if (::fstat(fd.get(), &st) != 0)
        FailWrite(file, errno);
    if (!IsOwnPlainFile(st))
        return false;
    // The old content is overwritten from offset 0, then cut only when it was longer: an old
    // 100-byte file written with 60 bytes is cut to 60, while 150 bytes needs no cut.
    WriteAllAt(fd.get(), file, bytes, 0);
    if (static_cast<std::uint64_t>(st.st_size) > bytes.size()
        && ::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0)
        FailWrite(file, errno);
    // Close is checked because a delayed write error shows up only there.
    if (const int err = fd.Close(); err != 0)
        FailWrite(file, err);
    return true;
}

void ReplaceFileAt(int folder, const char* name, const fs::path& file, std::string_view bytes)
{
    // When the old entry can't be unlinked, creating the file says why it can't be written.
    ::unlinkat(folder, name, 0);
    // O_NOFOLLOW makes the open fail if a link reappears at the name after the unlink. The mode is
    // 0666 less the umask.
    FileDescriptor fd(::openat(folder, name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.get() < 0)
        FailWrite(file, errno);
    WriteAndClose(fd, file, bytes);
}

void WriteAllAt(int fd, const fs::path& file, std::string_view bytes, std::uint64_t offset)
{
    std::size_t done = 0;
    // pwrite may write only part of the bytes, so the loop continues at offset + done; empty bytes
    // write nothing.
    while (done < bytes.size()) {
        const ssize_t n
            = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            FailWrite(file, errno);
        done += static_cast<std::size_t>(n);
    }
}

void WriteAndClose(FileDescriptor& fd, const fs::path& file, std::string_view bytes)
{
    WriteAllAt(fd.get(), file, bytes, 0);
    if (const int err = fd.Close(); err != 0)
        FailWrite(file, err);
}

void WriteFileInPlace(const fs::path& file, std::string_view bytes)
{
    struct stat st { };
    // lstat does not follow a link. When lstat fails, for instance because no file exists, the
    // code goes straight to ReplaceFileAt, which creates the file.
    if (::lstat(file.c_str(), &st) == 0 && IsOwnPlainFile(st)
        && WriteOverOwnFileAt(AT_FDCWD, file.c_str(), file, bytes))
        return;
    ReplaceFileAt(AT_FDCWD, file.c_str(), file, bytes);
}

void CreateFolders(const fs::path& folder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    // A success that left no folder at the name, because something else stands there, is turned
    // into not_a_directory.
    if (!ec && !fs::is_directory(folder, ec))
        ec = std::make_error_code(std::errc::not_a_directory);
    if (ec)
        ThrowFileError("Cannot create folder", folder, ec);
}

} // namespace leafwright
