#include "output/PageFolder.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/FileDescriptor.h"
#include "base/FileIo.h"
#include "base/LeafwrightError.h"

namespace leafwright {

namespace {

    // Whether `name` names an entry of the folder itself.
    bool IsFileName(const std::string& name)
    {
        return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
            && name.find('\0') == std::string::npos;
    }

    bool HoldsSize(const struct stat& st, std::string_view bytes)
    {
        return static_cast<std::uint64_t>(st.st_size) == bytes.size();
    }

    // Whether `name`, looked at just before and found a plain file of its own of the right
    // size, holds `bytes`. It is opened without a second look at its status (one call fewer
    // for every page of a rebuild): what the name holds by then is only read, never blocking,
    // and anything but exactly those bytes (a file changed or replaced meanwhile, a pipe, a
    // failed read) counts as different, which sends the page to the writing, whose own checks
    // make sure it reaches only a plain file of its own, and report a real fault of the file.
    bool SameBytes(int folder, const std::filesystem::path& file, const char* name, std::string_view bytes,
        std::string& scratch)
    {
        const FileDescriptor fd(
            ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (fd.get() < 0)
            return false;
        if (scratch.size() < bytes.size() + 1)
            scratch.resize(bytes.size() + 1);
        try {
            return ReadExactSize(fd.get(), file, scratch.data(), bytes.size())
                && std::memcmp(scratch.data(), bytes.data(), bytes.size()) == 0;
        } catch (const LeafwrightError&) {
            return false;
        }
    }

} // namespace

PageFolder::PageFolder(std::filesystem::path folder)
    : path_(std::move(folder))
    , fd_(::open(path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC))
{
    if (fd_.get() < 0)
        ThrowFileError("Cannot open folder", path_, errno);
}

PageFolder::PageFolder(const PageFolder& parent, const std::string& name)
    : path_(parent.path_ / name)
    , fd_(::openat(parent.fd_.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
{
    if (fd_.get() >= 0)
        return;
    const int error = errno;
    struct stat st { };
    if (::fstatat(parent.fd_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        throw LeafwrightError("Cannot open folder \"" + path_.string()
                + "\": it is a symbolic link; only a folder of the site's own is written into",
            path_, std::make_error_code(std::errc::too_many_symbolic_link_levels));
    ThrowFileError("Cannot open folder", path_, error);
}

bool PageFolder::Holds(const std::string& name, std::string_view bytes)
{
    struct stat st { };
    return ::fstatat(fd_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && IsOwnPlainFile(st)
        && HoldsSize(st, bytes) && SameBytes(fd_.get(), path_ / name, name.c_str(), bytes, scratch_);
}

bool PageFolder::Write(const std::string& name, std::string_view bytes)
{
    const bool written = WriteUnrecorded(name, bytes);
    filesWritten_ += written ? 1 : 0;
    if (record_)
        record_->push_back({ name, bytes.size(), DigestOf(bytes) });
    return written;
}

bool PageFolder::WriteUnrecorded(const std::string& name, std::string_view bytes)
{
    if (!IsFileName(name))
        ThrowFileError("Cannot write file", path_ / name, EINVAL);
    const char* const n = name.c_str();
    // While the pages keep turning out new (a new site, or pages added at its end), making the
    // file comes first: one call instead of two. The first page found in place ends that.
    if (expectNew_ && CreateNew(name, bytes))
        return true;
    struct stat st { };
    const int folder = fd_.get();
    if (::fstatat(folder, n, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT && CreateNew(name, bytes)) {
            expectNew_ = true;
            return true;
        }
        Replace(name, bytes, nullptr);
        return true;
    }
    expectNew_ = false;
    if (IsOwnPlainFile(st)) {
        if (HoldsSize(st, bytes) && SameBytes(folder, path_ / name, n, bytes, scratch_))
            return false;
        if (!staging_ && WriteOverOwnFileAt(folder, n, path_ / name, bytes))
            return true;
    }
    Replace(name, bytes, &st);
    return true;
}

void PageFolder::Replace(const std::string& name, std::string_view bytes, const struct stat* st)
{
    if (!staging_) {
        ReplaceFileAt(fd_.get(), name.c_str(), path_ / name, bytes);
        return;
    }
    if (st && S_ISDIR(st->st_mode))
        ThrowFileError("Cannot write file", path_ / name, EISDIR);
    StageReplacement(name, bytes, st);
}

// The temporary file stands beside `name`, under a name that ends in no page's ".html" and that
// no other writer uses (the process and a count), whatever the length of `name`.
void PageFolder::StageReplacement(const std::string& name, std::string_view bytes, const struct stat* st)
{
    for (;;) {
        std::string temp
            = ".leafwright-" + std::to_string(::getpid()) + "-" + std::to_string(++temporaries_) + ".tmp";
        FileDescriptor fd(
            ::openat(fd_.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (fd.get() < 0) {
            if (errno == EEXIST)
                continue;
            ThrowFileError("Cannot write file", path_ / name, errno);
        }
        staged_.push_back({ std::move(temp), name }); // before the write: a failed one is removed too
        if (st && S_ISREG(st->st_mode))
            ::fchmod(fd.get(), st->st_mode & 07777);
        WriteAndClose(fd, path_ / name, bytes);
        return;
    }
}

void PageFolder::Commit()
{
    for (std::size_t i = 0; i < staged_.size(); ++i) {
        if (::renameat(fd_.get(), staged_[i].temp.c_str(), fd_.get(), staged_[i].name.c_str()) != 0) {
            const int error = errno;
            const std::filesystem::path file = path_ / staged_[i].name;
            staged_.erase(staged_.begin(), staged_.begin() + static_cast<std::ptrdiff_t>(i));
            ThrowFileError("Cannot write file", file, error);
        }
    }
    staged_.clear();
    created_.clear();
    staging_ = false;
}

void PageFolder::Discard() noexcept
{
    for (const Staged& file : staged_)
        ::unlinkat(fd_.get(), file.temp.c_str(), 0);
    for (const std::string& name : created_)
        ::unlinkat(fd_.get(), name.c_str(), 0);
    staged_.clear();
    created_.clear();
    staging_ = false;
}

bool PageFolder::CreateNew(const std::string& name, std::string_view bytes)
{
    FileDescriptor fd(
        ::openat(fd_.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        if (errno != EEXIST)
            ThrowFileError("Cannot write file", path_ / name, errno);
        expectNew_ = false;
        return false;
    }
    if (staging_)
        created_.push_back(name); // before the write: a failed one is removed too
    WriteAndClose(fd, path_ / name, bytes);
    return true;
}

} // namespace leafwright
