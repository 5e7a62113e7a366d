/*
 * Opens a named file read-only, checks with fstat that it is a regular file and records its size,
 * then serves reads. ReadSome retries reads cut short by a signal, and ReadFull loops ReadSome
 * until the count is met or the file ends. Every failure passes through Fail, so the thrown error
 * names the file and the reason.
 */
#include "base/InputFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/LeafwrightError.h"

namespace fs = std::filesystem;

namespace leafwright {

namespace {

    [[noreturn]] void Fail(const fs::path& file, std::error_code code)
    {
        ThrowFileError("Cannot read file", file, code);
    }

    [[noreturn]] void Fail(const fs::path& file, int err)
    {
        ThrowFileError("Cannot read file", file, err);
    }

} // namespace

InputFile::InputFile(fs::path file)
    : InputFile(std::move(file), false)
{
}

InputFile::InputFile(fs::path file, bool missingIsNothing)
    : path_(std::move(file))
{
    // O_NONBLOCK keeps open from waiting on a FIFO, which the fstat checks below then reject;
    // O_CLOEXEC keeps the descriptor out of child processes.
    fd_ = FileDescriptor(::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd_.get() < 0) {
        // Only ENOENT under missingIsNothing returns without throwing, leaving the descriptor
        // negative for OpenIfPresent to test.
        if (missingIsNothing && errno == ENOENT)
            return;
        Fail(path_, errno);
    }
    struct stat st { };
    if (::fstat(fd_.get(), &st) != 0)
        Fail(path_, errno);
    if (S_ISDIR(st.st_mode))
        Fail(path_, EISDIR);
    if (!S_ISREG(st.st_mode))
        Fail(path_, FileErrc::NotRegularFile);
    size_ = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

std::optional<InputFile> InputFile::OpenIfPresent(fs::path file)
{
    InputFile in(std::move(file), true);
    if (in.fd_.get() < 0)
        return std::nullopt;
    return in;
}

std::size_t InputFile::ReadSome(char* into, std::size_t n)
{
    for (;;) {
        const ssize_t got = ::read(fd_.get(), into, n);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        // EINTR means a signal interrupted the read, so it is tried again; any other error throws.
        if (errno != EINTR)
            Fail(path_, errno);
    }
}

std::size_t InputFile::ReadFull(char* into, std::size_t n)
{
    std::size_t done = 0;
    while (done < n) {
        const std::size_t got = ReadSome(into + done, n - done);
        // A zero from ReadSome means end of file, so a short count marks where the file ended;
        // e.g. n = 100 on a 60-byte file returns 60.
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

} // namespace leafwright
