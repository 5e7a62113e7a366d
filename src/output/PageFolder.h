#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include "base/FileDescriptor.h"
#include "output/BuildStamp.h"

namespace leafwright {

// The output folder of a build, held open, into which page files are written only when their
// bytes change. A file that already holds exactly the new bytes is left untouched, its
// modification time included, so that tools that look for changed files (rsync, backups, an
// upload) see only real changes; a read is far cheaper than a write, and most pages of a
// rebuild come out as they were. Names are looked up inside the open folder, one step each.
// One thread at a time may use an object.
class PageFolder {
public:
    // Throws LeafwrightError naming the folder and the system's reason when it can't be opened.
    explicit PageFolder(std::filesystem::path folder);
    // The folder `name` inside `parent`, never reached through a link: a symbolic link of that
    // name is an error naming it, so nothing written here lands outside `parent`.
    PageFolder(const PageFolder& parent, const std::string& name);
    PageFolder(const PageFolder&) = delete;
    PageFolder& operator=(const PageFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes `bytes` as the whole of the file `name` unless it already holds exactly them; true
    // when it was written. `name` is a file of this folder itself: one with a "/", an empty one,
    // "." or ".." is an error naming it, so a write never leaves the folder.
    //
    // An existing plain file of its own is written over in place and cut to the new length: on
    // ext4 both usual ways of replacing a file make the file system write it out at once
    // (truncating it to zero, renaming a new one over it), and unlinking it frees its blocks,
    // which on a disk mounted with online discard waits for the disk every time. Anything else
    // of that name (a symbolic link, a file shared through hard links, a pipe, a file we may
    // not open) is unlinked and a new file made, so the write never reaches another file.
    // Throws LeafwrightError naming the file and the system's reason.
    bool Write(const std::string& name, std::string_view bytes);

    // How many calls of Write wrote their file: those that found it holding the bytes are not
    // counted.
    std::size_t FilesWritten() const { return filesWritten_; }

    // From now on every file written or found holding its bytes is added to `files` (a build's
    // stamp); nullptr stops that.
    void RecordInto(std::vector<StampedFile>* files) { record_ = files; }

    // Whether `name` is a plain file of its own that holds exactly `bytes`. Anything that stops
    // the comparison (no such file, a file that can't be read) counts as different.
    bool Holds(const std::string& name, std::string_view bytes);

    // From now on the folder keeps what it holds until Commit, so that a build stopped or failed
    // part way leaves it as it was. A file whose bytes change is written to a new file of a
    // temporary name beside it (the mode of the one it replaces), and a file made where nothing
    // stood is noted. A file is never written over in place then; unchanged files cost what
    // they cost before, new ones nothing more. A folder at a file's name is an error at once.
    void Stage() { staging_ = true; }

    // Renames every staged file over its name, in the order they were written, and ends the
    // staging. Throws LeafwrightError naming the file when a rename fails: the files renamed
    // before it stay, the rest stay staged for Discard.
    void Commit();

    // Removes every staged file and every file made since Stage: only files this object made.
    void Discard() noexcept;

private:
    // A new file written under `temp`, to be renamed over `name`.
    struct Staged {
        std::string temp;
        std::string name;
    };

    // Makes `name` as a new file holding `bytes`; false when something of that name exists.
    bool CreateNew(const std::string& name, std::string_view bytes);
    bool WriteUnrecorded(const std::string& name, std::string_view bytes);
    // Replaces what `name` holds (its status `st`, or null when unknown) by `bytes`: at once, or
    // staged.
    void Replace(const std::string& name, std::string_view bytes, const struct stat* st);
    void StageReplacement(const std::string& name, std::string_view bytes, const struct stat* st);

    std::filesystem::path path_;
    FileDescriptor fd_;
    std::string scratch_; // reading space for the comparisons
    bool expectNew_ = false; // the last file written was new
    std::vector<StampedFile>* record_ = nullptr;
    bool staging_ = false;
    std::vector<Staged> staged_;
    std::vector<std::string> created_;
    unsigned long temporaries_ = 0; // temporary names tried
    std::size_t filesWritten_ = 0;
};

} // namespace leafwright
