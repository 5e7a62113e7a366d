#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/FileDescriptor.h"
#include "base/FileIo.h"

namespace leafwright {

// The text of a file as the pages of a build take it, read again only when the file may have
// changed: decoded to UTF-8 (DecodeText: UTF-8, else Windows-1252, or UTF-16 and UTF-32 by
// their byte-order mark), every character set its <meta> tags declare made UTF-8 (DeclareUtf8),
// and put into a line list (ToLinesText). A build takes the template and RSS.INI afresh for every page: this
// keeps each file open and looks at its status through the open file, one cheap call where reading it by name
// costs four. A change in place shows in its size and times (a status once read makes the next change carry a
// time of its own); a file renamed, removed or replaced under that name shows as a change of its links or
// change time, and the name is opened again.
class LinesTextCache {
public:
    // `note` (may be empty) hears once of each file that was not plain UTF-8, as "FILE: " and
    // the decoder's Note.
    explicit LinesTextCache(std::function<void(const std::string&)> note = {});
    LinesTextCache(const LinesTextCache&) = delete;
    LinesTextCache& operator=(const LinesTextCache&) = delete;

    // The text as the file is now; valid until the next call. Throws LeafwrightError naming
    // the file and the system's reason when it can't be read, and ThrowTooLarge's error when
    // it holds more than `limit` bytes (no more than limit + 1 of them are read).
    const std::string& Text(const std::filesystem::path& file, std::uint64_t limit = kNoSizeLimit);

    // How many times a file was read so far: a count that stays the same while a build goes on
    // says every page was made from the texts first read.
    std::size_t Reads() const { return reads_; }

private:
    struct Status {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint64_t links = 0;
        std::int64_t size = 0;
        std::timespec modified {};
        std::timespec changed {};
        bool operator==(const Status& other) const;
    };
    struct Entry {
        std::filesystem::path file;
        FileDescriptor fd; // the file as opened when its text was read
        Status status;
        std::string text;
    };
    void Forget(std::size_t i);

    // The text of `bytes`, read from `file`.
    std::string PageText(const std::filesystem::path& file, std::string_view bytes);

    std::vector<Entry> entries_; // the files asked for, a handful at most
    std::size_t reads_ = 0;
    std::function<void(const std::string&)> note_;
    std::vector<std::filesystem::path> noted_;
};

} // namespace leafwright
