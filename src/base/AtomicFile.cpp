#include "base/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

#include "base/FileIo.h"
#include "base/LeafwrightError.h"

namespace fs = std::filesystem;

namespace leafwright {

namespace {

    // The temporary names of a file: prefix + a tag of digits.
    std::string TempPrefix(const fs::path& target)
    {
        return "." + target.filename().string() + ".";
    }

    // Removes the temporary files that writers killed between naming their new file and renaming
    // it over the target left in `folder`. Only files whose writer is gone are taken, so a writer
    // at work in another process keeps its file.
    void RemoveLeftoversOfDeadWriters(const fs::path& folder, const std::string& prefix)
    {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
                continue;
            const std::string tag = name.substr(prefix.size());
            if (tag.size() > 12 || tag.find_first_not_of("0123456789") != std::string::npos)
                continue;
            long long number = 0; // at most 12 digits: always in range
            std::from_chars(tag.data(), tag.data() + tag.size(), number);
            const long long pid = number / 100;
            if (pid <= 0 || pid == ::getpid())
                continue;
            if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
                ::unlink(it->path().c_str());
        }
    }

    mode_t CurrentUmask()
    {
        // Read rather than set: setting the umask, even for a moment, would race other threads.
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("Umask:", 0) != 0)
                continue;
            // "Umask:" then a tab and octal digits. A value that does not read takes the usual
            // 022 rather than no mask at all.
            const std::size_t digits = std::min(line.find_first_not_of(" \t", 6), line.size());
            unsigned long mask = 0;
            if (std::from_chars(line.data() + digits, line.data() + line.size(), mask, 8).ec == std::errc())
                return static_cast<mode_t>(mask);
            break;
        }
        return 022;
    }

} // namespace

AtomicFile::AtomicFile(const fs::path& file)
    : target_(file)
{
    std::error_code ec;
    if (fs::is_symlink(target_, ec)) {
        const fs::path resolved = fs::canonical(target_, ec);
        if (!ec)
            target_ = resolved;
    }
    folder_ = target_.parent_path();
    if (folder_.empty())
        folder_ = ".";

    exists_ = ::stat(target_.c_str(), &old_) == 0;
    if (!exists_ && errno != ENOENT)
        Fail(errno);
    if (exists_ && (old_.st_mode & 0222) == 0)
        Fail(EACCES);
    struct stat dir { };
    if (::stat(folder_.c_str(), &dir) != 0)
        Fail(errno);
    if ((dir.st_mode & 0222) == 0)
        Fail(EACCES);

    fd_ = FileDescriptor(::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    unnamed_ = fd_.get() >= 0;
    if (unnamed_)
        FillAttributes(fd_.get());
    else
        OpenNamedFile();
    buffer_.reserve(kBufferSize);
}

AtomicFile::~AtomicFile()
{
    Rollback();
}

void AtomicFile::OpenNamedFile()
{
    temp_ = (folder_ / (TempPrefix(target_) + "XXXXXX")).string();
    fd_ = FileDescriptor(::mkostemp(temp_.data(), O_CLOEXEC));
    if (fd_.get() < 0) {
        const int err = errno;
        temp_.clear();
        Fail(err);
    }
    FillAttributes(fd_.get());
}

void AtomicFile::FillAttributes(int fd) const
{
    if (exists_) {
        // Only root may give the file away; anyone else owns it already, so a refusal is fine.
        [[maybe_unused]] const int given = ::fchown(fd, old_.st_uid, old_.st_gid);
        ::fchmod(fd, old_.st_mode & 07777);
    } else {
        ::fchmod(fd, 0666 & ~CurrentUmask());
    }
}

void AtomicFile::WriteLarge(std::string_view bytes)
{
    Drain();
    if (bytes.size() >= kBufferSize)
        WriteAll(bytes);
    else
        buffer_.append(bytes);
}

void AtomicFile::Drain()
{
    WriteAll(buffer_);
    buffer_.clear();
}

void AtomicFile::WriteAll(std::string_view bytes)
{
    WriteToEnd(fd_.get(), bytes, [this](int err) { Fail(err); });
}

// Links the synced unnamed file under its temporary name. False when the system can't (no
// /proc, a file system without links), so the content has to go to a named file instead.
bool AtomicFile::NameUnnamedFile()
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
    const std::string stem = (folder_ / TempPrefix(target_)).string();
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string tag = std::to_string(::getpid() * 100 + static_cast<int>(attempt));
        std::string name = stem + (tag.size() < 6 ? std::string(6 - tag.size(), '0') : std::string()) + tag;
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temp_ = std::move(name);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

void AtomicFile::Commit(bool keepBackup)
{
    Drain();
    if (::fsync(fd_.get()) != 0)
        Fail(errno);
    if (unnamed_ && !NameUnnamedFile()) {
        // The content moves to a named file, copied from the unnamed one.
        FileDescriptor unnamed = std::move(fd_);
        OpenNamedFile();
        unnamed_ = false;
        std::string& chunk = buffer_;
        chunk.resize(kBufferSize);
        for (off_t at = 0;;) {
            const ssize_t got = ::pread(unnamed.get(), chunk.data(), chunk.size(), at);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                Fail(errno);
            if (got == 0)
                break;
            WriteAll(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
            at += got;
        }
        chunk.clear();
        if (::fsync(fd_.get()) != 0)
            Fail(errno);
    }
    unnamed_ = false;
    if (const int err = fd_.Close(); err != 0)
        Fail(err);

    // The old file stays, whole, beside the new one.
    if (keepBackup && exists_) {
        const fs::path backup = BackupName(target_);
        ::unlink(backup.c_str());
        if (::link(target_.c_str(), backup.c_str()) != 0) {
            std::error_code ec;
            fs::copy_file(target_, backup, fs::copy_options::overwrite_existing, ec);
            if (ec)
                ThrowFileError("Cannot write file", backup, ec);
        }
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0)
        Fail(errno);
    done_ = true;
    RemoveLeftoversOfDeadWriters(folder_, TempPrefix(target_));
    // The rename itself reaches the disk only with the folder.
    FileDescriptor dirFd(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() >= 0 && ::fsync(dirFd.get()) != 0 && errno != EINVAL)
        Fail(errno);
}

void AtomicFile::Rollback() noexcept
{
    if (!done_ && !temp_.empty())
        ::unlink(temp_.c_str());
    done_ = true;
    temp_.clear();
    if (fd_.get() >= 0)
        fd_.Close();
}

fs::path AtomicFile::BackupName(const fs::path& file)
{
    fs::path backup = file;
    backup += ".bak";
    return backup;
}

void AtomicFile::Fail(int err) const
{
    ThrowFileError("Cannot write file", target_, err);
}

} // namespace leafwright
