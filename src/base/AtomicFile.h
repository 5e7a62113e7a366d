#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/stat.h>

#include "base/FileDescriptor.h"

namespace leafwright {

// Replaces a file whole, so that it never exists cut short: the new content goes to a
// temporary file beside the old one, is synced, and is renamed over it; then the folder is
// synced, so the rename reaches the disk too. Until Commit the old file is untouched; a
// replacement that is not committed (a failure, or the object going first) leaves no trace.
//
// The temporary file is first made without a name (O_TMPFILE), so a writer killed in the
// middle leaves nothing behind; it is named "." + the file's name + "." + the writer's
// process id times 100 plus a try number only once it is whole and synced. Where the file
// system can't make a file without a name, it is made under a name ("." + name + "." + six
// random characters) from the start. Each commit removes the named temporary files of writers
// that died between naming and renaming theirs.
//
// A symbolic link is followed: the new file goes beside the file it points to, and the link
// stays. The new file takes the old one's owner (where allowed) and permission bits, or
// 0666 less the umask when there was none.
//
// Every failure throws LeafwrightError "Cannot write file "<file>": <reason>".
class AtomicFile {
public:
    // Checks that the file may be replaced (write bits of an existing file and of its folder
    // are checked by hand: the kernel lets root write anyway, and a file the user made
    // read-only must stay as it is) and opens the temporary file.
    explicit AtomicFile(const std::filesystem::path& file);
    // Rolls back unless committed.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Appends to the new content, through a buffer.
    void Write(std::string_view bytes)
    {
        if (bytes.size() <= kBufferSize - buffer_.size())
            buffer_.append(bytes);
        else
            WriteLarge(bytes);
    }

    // Puts the new content in place of the old file. With `keepBackup` an existing old file is
    // kept, whole, as BackupName(file) (a hard link where the file system allows, else a copy).
    void Commit(bool keepBackup = false);

    // Forgets the new content; the old file stays as it was.
    void Rollback() noexcept;

    // Where a backup of `file` is kept: file + ".bak".
    static std::filesystem::path BackupName(const std::filesystem::path& file);

private:
    static constexpr std::size_t kBufferSize = std::size_t { 1 } << 20;

    void WriteLarge(std::string_view bytes);
    void Drain();
    void WriteAll(std::string_view bytes);
    void FillAttributes(int fd) const;
    bool NameUnnamedFile();
    void OpenNamedFile();
    [[noreturn]] void Fail(int err) const;

    std::filesystem::path target_; // the file replaced, links followed
    std::filesystem::path folder_;
    bool exists_ = false;
    struct stat old_ { };
    FileDescriptor fd_;
    bool unnamed_ = false; // fd_ is an O_TMPFILE file, not yet linked
    std::string temp_; // the temporary file's name, once it has one
    std::string buffer_;
    bool done_ = false;
};

} // namespace leafwright
