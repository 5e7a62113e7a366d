/*
 * Keeps up to eight files open along with the text last read from each, so a repeated request for
 * an unchanged file returns the stored text without reading it again. Text compares a fresh fstat
 * of the kept descriptor with the status stored at read time, and checks it against the limit. On
 * any mismatch the entry is dropped and the file is opened and read anew. New text goes through
 * PageText: decoded, noted once per file when the decoder has a note, its charset declarations
 * rewritten, then split into lines.
 */
#include "content/LinesTextCache.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/FileIo.h"
#include "base/LeafwrightError.h"
#include "base/TextDecoding.h"
#include "base/TextLines.h"
#include "content/HtmlCharset.h"

namespace leafwright {

namespace {

    constexpr std::size_t kMaxEntries = 8;

    bool SameTime(const std::timespec& a, const std::timespec& b)
    {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    }

    // The whole of the open file `fd`, from offset 0, or its first limit + 1 bytes when it
    // holds more. A failed read throws LeafwrightError naming `file`.
    std::string ReadAll(int fd, const std::filesystem::path& file, std::int64_t sizeHint, std::uint64_t limit)
    {
        std::string bytes;
        // One byte past the limit is read so that a file over the limit shows as too large;
        // kNoSizeLimit is used as it stands.
        const std::uint64_t most = limit == kNoSizeLimit ? limit : limit + 1;
        // One byte beyond the stated size lets the loop meet the end (a read of 0) without
        // growing: a size of 1000 gives a 1001-byte buffer.
        bytes.resize(static_cast<std::size_t>(
            std::min<std::uint64_t>(sizeHint > 0 ? static_cast<std::uint64_t>(sizeHint) + 1 : 4096, most)));
        std::size_t got = 0;
        for (;;) {
            if (got == most)
                break;
            if (got == bytes.size()) // the file grew since its status was read
                bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size() * 2, most)));
            const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                ThrowFileError("Cannot read file", file, errno);
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
        return bytes;
    }

} // namespace

LinesTextCache::LinesTextCache(std::function<void(const std::string&)> note)
    : note_(std::move(note))
{
}

std::string LinesTextCache::PageText(const std::filesystem::path& file, std::string_view bytes)
{
    const DecodedText decoded = DecodeText(bytes);
    // noted_ keeps each note to one per file name for the cache's whole life.
    if (!decoded.note.empty() && note_ && std::find(noted_.begin(), noted_.end(), file) == noted_.end()) {
        noted_.push_back(file);
        note_(file.string() + ": " + decoded.note);
    }
    return ToLinesText(DeclareUtf8(decoded.text));
}

bool LinesTextCache::Status::operator==(const Status& other) const
{
    return device == other.device && inode == other.inode && links == other.links && size == other.size
        && SameTime(modified, other.modified) && SameTime(changed, other.changed);
}

void LinesTextCache::Forget(std::size_t i)
{
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
}

const std::string& LinesTextCache::Text(const std::filesystem::path& file, std::uint64_t limit)
{
    const auto statusOf = [](const struct stat& st) {
        return Status { st.st_dev, st.st_ino, st.st_nlink, st.st_size, st.st_mtim, st.st_ctim };
    };
    struct stat st { };
    // Each name has at most one entry, because a stale entry is erased before a new one is pushed.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].file != file)
            continue;
        // A failed fstat, or a size over this call's limit, also counts as stale: the file is read
        // again and the size check throws.
        if (::fstat(entries_[i].fd.get(), &st) == 0 && statusOf(st) == entries_[i].status
            && static_cast<std::uint64_t>(st.st_size) <= limit)
            return entries_[i].text;
        Forget(i);
        break;
    }

    entries_.reserve(kMaxEntries + 1);
    ++reads_;
    Entry e;
    e.file = file;
    // With O_NONBLOCK, opening a pipe returns at once instead of waiting for a writer.
    e.fd = FileDescriptor(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (e.fd.get() < 0)
        ThrowFileError("Cannot read file", file, errno);
    if (::fstat(e.fd.get(), &st) == 0 && S_ISREG(st.st_mode)) {
        // The size is checked before reading, and again afterwards because the file may have grown
        // meanwhile.
        if (static_cast<std::uint64_t>(st.st_size) > limit)
            ThrowTooLarge(file, limit);
        const std::string bytes = ReadAll(e.fd.get(), file, st.st_size, limit);
        if (bytes.size() > limit)
            ThrowTooLarge(file, limit);
        e.status = statusOf(st);
        e.text = PageText(file, bytes);
    } else {
        // Not a plain file (a folder, a pipe): read by name, which says what it is, and
        // kept with a status no file has, so it is read again next time.
        e.text = PageText(file, ReadFileBytes(file, limit));
    }
    // The first entry is the oldest added and goes first; erasing shifts at most seven entries.
    if (entries_.size() >= kMaxEntries)
        Forget(0);
    entries_.push_back(std::move(e));
    return entries_.back().text;
}

} // namespace leafwright
