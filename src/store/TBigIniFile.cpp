#include "store/TBigIniFile.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "base/FileDescriptor.h"
#include "base/LeafwrightError.h"
#include "base/MappedBuffer.h"
#include "base/TextCase.h"
#include "base/TextLines.h"

namespace fs = std::filesystem;

namespace {

constexpr char CtrlZ = 26;

// Removes the temporary files that writers killed between naming their new file and renaming
// it over the target left in `folder`. Such a file is named "." + target name + "." + the
// writer's process id times 100 plus a try number; only files whose writer is gone are taken,
// so a writer at work in another process keeps its file.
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
        const long long pid = std::stoll(tag) / 100;
        if (pid <= 0 || pid == ::getpid())
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            ::unlink(it->path().c_str());
    }
}

struct FileBytes {
    MappedBuffer buffer;
    std::size_t size = 0;
};

// The whole file in one buffer, read in one go; nullopt when no file of that name exists.
std::optional<FileBytes> ReadWholeFile(const fs::path& file)
{
    // O_NONBLOCK: a FIFO named like the file must not hang the program on open.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        ThrowFileError("Cannot open file", file, errno);
    }
    struct stat st { };
    if (::fstat(fd.get(), &st) != 0)
        ThrowFileError("Cannot read file", file, errno);
    if (S_ISDIR(st.st_mode))
        ThrowFileError("Cannot read file", file, EISDIR);
    if (!S_ISREG(st.st_mode))
        throw LeafwrightError("Cannot read file \"" + file.string() + "\": not a regular file", file);

    // Room for one byte more than the file, so the read that finds the end needs no second
    // buffer. A file that grew meanwhile doubles it.
    FileBytes bytes;
    try {
        bytes.buffer = MappedBuffer(static_cast<std::size_t>(st.st_size) + 1);
        for (;;) {
            if (bytes.size == bytes.buffer.size()) {
                MappedBuffer larger(bytes.buffer.size() * 2);
                std::memcpy(larger.data(), bytes.buffer.data(), bytes.size);
                bytes.buffer = std::move(larger);
            }
            const ssize_t got
                = ::read(fd.get(), bytes.buffer.data() + bytes.size, bytes.buffer.size() - bytes.size);
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                ThrowFileError("Cannot read file", file, errno);
            }
            if (got == 0)
                break;
            bytes.size += static_cast<std::size_t>(got);
        }
    } catch (const std::bad_alloc&) {
        ThrowFileError("Cannot read file", file, ENOMEM);
    }
    return bytes;
}

// The first CR or LF in [p, end), or end.
const char* FindCrOrLf(const char* p, const char* end)
{
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
        if (hits != 0)
            return p + __builtin_ctz(static_cast<unsigned>(hits));
        p += 16;
    }
#endif
    while (p < end && *p != '\n' && *p != '\r')
        ++p;
    return p;
}

bool IsHeader(std::string_view line)
{
    return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

// A table with room for every line of a file image of n bytes. Every line but the last takes
// at least two bytes ("=" or "[]" and a line end), so n / 2 + 1 entries always suffice; pages
// not written cost nothing. Where the system won't lend that much address space, the lines
// are counted instead.
MappedBuffer LineTable(const char* buf, std::size_t n)
{
    try {
        return MappedBuffer((n / 2 + 1) * sizeof(std::string_view));
    } catch (const std::bad_alloc&) {
        std::size_t lines = 1;
        for (const char* p = buf;
             (p = static_cast<const char*>(std::memchr(p, '\n', n - static_cast<std::size_t>(p - buf)))); ++p)
            ++lines;
        return MappedBuffer(lines * sizeof(std::string_view));
    }
}

// Splits the file image into sections. Headers and lines go, in file order, into one table of
// views into the buffer; a section's lines are the run that follows its header. A line holding
// a lone CR is compacted in place, which only ever shortens it. True when text was left out:
// lines without "=" or before the first header, or anything but line ends after a Ctrl-Z.
bool ParseInto(char* buf, std::size_t n, TSectionList& list)
{
    bool leftOut = false;
    if (const void* z = std::memchr(buf, CtrlZ, n)) {
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(z) - buf);
        for (std::size_t i = at; i < n && !leftOut; ++i)
            leftOut = buf[i] != CtrlZ && buf[i] != '\r' && buf[i] != '\n';
        n = at;
    }

    MappedBuffer tableBuffer = LineTable(buf, n);
    auto* table = reinterpret_cast<std::string_view*>(tableBuffer.data());
    std::size_t used = 0;
    std::size_t headers = 0;

    std::size_t pos = 0;
    while (pos < n) {
        char* s = buf + pos;
        // One pass finds the line's end in the common case: the first CR or LF is the end,
        // unless it is a CR with no LF after it.
        const char* brk = FindCrOrLf(s, buf + n);
        std::size_t len = static_cast<std::size_t>(brk - s);
        if (brk == buf + n) {
            pos = n;
        } else if (*brk == '\n') {
            pos += len + 1;
        } else if (brk + 1 < buf + n && brk[1] == '\n') {
            pos += len + 2;
        } else {
            // A lone CR: it and every other CR up to the line's LF are dropped, the line
            // compacted in place.
            const auto* nl = static_cast<const char*>(std::memchr(brk, '\n', n - pos - len));
            const std::size_t end = nl ? static_cast<std::size_t>(nl - buf) : n;
            pos = nl ? end + 1 : n;
            len = end - static_cast<std::size_t>(s - buf);
            std::size_t w = 0;
            for (std::size_t r = 0; r < len; ++r)
                if (s[r] != '\r')
                    s[w++] = s[r];
            len = w;
        }
        if (len == 0)
            continue;
        const std::string_view line(s, len);
        if (IsHeader(line)) {
            ++headers;
            new (table + used++) std::string_view(line);
        } else if (headers > 0 && std::memchr(s, '=', len)) {
            new (table + used++) std::string_view(line);
        } else {
            leftOut = true;
        }
    }

    // Every stored line has its header before it, and no stored line has a header's form.
    list.Reserve(headers);
    std::size_t i = 0;
    while (i < used) {
        const std::size_t header = i++;
        while (i < used && !IsHeader(table[i]))
            ++i;
        const std::string_view h = table[header];
        list.AddRead(h.substr(1, h.size() - 2), table + header + 1, i - header - 1);
    }
    list.AdoptBuffer(std::move(tableBuffer));
    return leftOut;
}

std::optional<std::int32_t> ParseInteger(std::string_view text)
{
    std::string swapped;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        swapped = "$";
        swapped.append(text.substr(2));
        text = swapped;
    }
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < text.size() && text[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i >= text.size())
        return std::nullopt;
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        if (value > (hex ? 0xFFFFFFFFull : 2147483648ull))
            return std::nullopt;
    }
    if (hex) {
        // Taken as a 32-bit pattern: eight F digits are -1.
        const auto pattern = static_cast<std::uint32_t>(value);
        return static_cast<std::int32_t>(negative ? 0u - pattern : pattern);
    }
    if (!negative && value > 2147483647ull)
        return std::nullopt;
    return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(value))
                    : static_cast<std::int32_t>(value);
}

std::string_view KeyOf(std::string_view line)
{
    return line.substr(0, line.find('='));
}

// Writes through a buffer; remembers the first failure.
class BufferedWriter {
public:
    explicit BufferedWriter(int fd)
        : fd_(fd)
    {
        buffer_.reserve(Size);
    }
    void Put(std::string_view text)
    {
        if (text.size() >= Size) {
            Drain();
            WriteAll(text);
            return;
        }
        if (buffer_.size() + text.size() > Size)
            Drain();
        buffer_.append(text);
    }
    bool Finish()
    {
        Drain();
        return error_ == 0;
    }
    int Error() const { return error_; }

private:
    static constexpr std::size_t Size = 1 << 20;
    void Drain()
    {
        WriteAll(buffer_);
        buffer_.clear();
    }
    void WriteAll(std::string_view text)
    {
        while (error_ == 0 && !text.empty()) {
            const ssize_t put = ::write(fd_, text.data(), text.size());
            if (put < 0) {
                if (errno != EINTR)
                    error_ = errno;
                continue;
            }
            text.remove_prefix(static_cast<std::size_t>(put));
        }
    }
    int fd_;
    int error_ = 0;
    std::string buffer_;
};

mode_t CurrentUmask()
{
    // Read rather than set: setting the umask, even for a moment, would race other threads.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 022;
}

} // namespace

TBigIniFile::TBigIniFile(fs::path fileName, WarningSink warn, std::function<void()> letPendingWorkRun)
    : warn_(std::move(warn))
    , letPendingWorkRun_(std::move(letPendingWorkRun))
{
    SetFileName(std::move(fileName));
}

TBigIniFile::~TBigIniFile()
{
    try {
        Flush();
    } catch (...) {
        // A sink that throws must not end the program from a destructor.
    }
}

std::string TBigIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def)
{
    const KeyPlace place = FindKey(section, key, false);
    if (place.line < 0)
        return std::string(def);
    const std::string_view line = sections_.Lines(place.section)[static_cast<std::size_t>(place.line)];
    return std::string(line.substr(line.find('=') + 1));
}

void TBigIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    if (key.empty()) {
        if (section.empty() && value.empty())
            Flush();
        else
            EraseSection(section);
        return;
    }
    std::string line;
    line.reserve(key.size() + 1 + value.size());
    line.append(key).append("=").append(value);
    const KeyPlace place = FindKey(section, key, true);
    if (place.line < 0) {
        sections_.SectionLines(place.section).push_back(sections_.Keep(std::move(line)));
        modified_ = true;
    } else if (sections_.Lines(place.section)[static_cast<std::size_t>(place.line)] != line) {
        sections_.SectionLines(place.section)[static_cast<std::size_t>(place.line)]
            = sections_.Keep(std::move(line));
        modified_ = true;
    }
}

int TBigIniFile::ReadInteger(std::string_view section, std::string_view key, int def)
{
    return ParseInteger(ReadString(section, key, "")).value_or(def);
}

void TBigIniFile::WriteInteger(std::string_view section, std::string_view key, int value)
{
    WriteString(section, key, std::to_string(value));
}

bool TBigIniFile::ReadBool(std::string_view section, std::string_view key, bool def)
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TBigIniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

void TBigIniFile::ReadSection(std::string_view section, std::vector<std::string>& names)
{
    names.clear();
    const int index = sections_.IndexOf(section);
    if (index < 0)
        return;
    for (const std::string_view line : sections_.Lines(index)) {
        names.emplace_back(KeyOf(line));
        LetPendingWorkRun();
    }
}

void TBigIniFile::ReadSections(std::vector<std::string>& names) const
{
    names.clear();
    names.reserve(static_cast<std::size_t>(sections_.Count()));
    AdviseHugePages(names.data(), names.capacity() * sizeof(std::string));
    for (int i = 0; i < sections_.Count(); ++i)
        names.emplace_back(sections_.Name(i));
}

void TBigIniFile::ReadSectionValues(std::string_view section, std::vector<std::string>& lines)
{
    lines.clear();
    const int index = sections_.IndexOf(section);
    if (index < 0)
        return;
    for (const std::string_view line : sections_.Lines(index))
        lines.emplace_back(line);
}

void TBigIniFile::EraseSection(std::string_view section)
{
    const int index = sections_.IndexOf(section);
    if (index < 0)
        return;
    sections_.Delete(index);
    modified_ = true;
    sections_.LastFound = 0;
    if (currentSection_ > sections_.Count() - 1)
        currentSection_ = 0;
}

bool TBigIniFile::RenameSection(std::string_view section, std::string_view newName)
{
    const int index = sections_.IndexOf(section);
    if (index < 0)
        return false;
    if (sections_.Name(index) != newName) {
        sections_.Rename(index, newName);
        modified_ = true;
    }
    return true;
}

bool TBigIniFile::SectionExists(std::string_view section)
{
    return sections_.IndexOf(section) >= 0;
}

void TBigIniFile::DeleteKey(std::string_view section, std::string_view key)
{
    const KeyPlace place = FindKey(section, key, true);
    if (place.line < 0)
        return;
    auto& lines = sections_.SectionLines(place.section);
    lines.erase(lines.begin() + place.line);
    modified_ = true;
}

void TBigIniFile::ExportLines(std::vector<std::string>& lines)
{
    for (int i = 0; i < sections_.Count(); ++i) {
        LetPendingWorkRun();
        const auto sectionLines = sections_.Lines(i);
        if (sectionLines.empty())
            continue;
        lines.push_back("[" + std::string(sections_.Name(i)) + "]");
        for (const std::string_view line : sectionLines)
            lines.emplace_back(line);
        lines.emplace_back();
    }
}

TBigIniFile::KeyPlace TBigIniFile::FindKey(std::string_view section, std::string_view key, bool createSection)
{
    KeyPlace place;
    const int count = sections_.Count();
    if (count > 0) {
        const int start = (currentSection_ >= 0 && currentSection_ < count) ? currentSection_ : 0;
        int i = start;
        for (;;) {
            if (i != start)
                LetPendingWorkRun();
            currentSection_ = i;
            if (SameText(sections_.Name(i), section)) {
                place.section = i;
                break;
            }
            i = (i + 1 == count) ? 0 : i + 1;
            if (i == start)
                break;
        }
    }
    if (place.section < 0) {
        if (createSection) {
            place.section = sections_.Add(section);
            currentSection_ = place.section;
        }
        return place;
    }
    const auto lines = sections_.Lines(place.section);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::size_t eq = lines[n].find('=');
        if (eq != std::string_view::npos && SameText(lines[n].substr(0, eq), key)) {
            place.line = static_cast<long>(n);
            break;
        }
    }
    return place;
}

void TBigIniFile::Flush()
{
    if (!modified_)
        return;
    if (fileName_.empty()) {
        modified_ = false;
        return;
    }
    int err = 0;
    bool written = false;
    try {
        written = WriteWhole(err);
    } catch (const std::bad_alloc&) {
        written = false;
    }
    if (written) {
        modified_ = false;
        keepOldFile_ = false; // the file now holds everything the store does
    } else
        Warn(WriteFailureMessage(fileName_));
}

bool TBigIniFile::WriteWhole(int& err) const
{
    // A link is followed: the new file goes beside the file it points to, and the link stays.
    fs::path target = fileName_;
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        const fs::path resolved = fs::canonical(target, ec);
        if (!ec)
            target = resolved;
    }
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";

    // Write bits are checked by hand: the kernel lets root write anyway, and a file the user
    // made read-only must stay as it is.
    struct stat old { };
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) {
        err = errno;
        return false;
    }
    if (exists && (old.st_mode & 0222) == 0) {
        err = EACCES;
        return false;
    }
    struct stat dir { };
    if (::stat(folder.c_str(), &dir) != 0) {
        err = errno;
        return false;
    }
    if ((dir.st_mode & 0222) == 0) {
        err = EACCES;
        return false;
    }

    // The new file is first written without a name (O_TMPFILE), so a writer killed in the
    // middle leaves nothing behind; it gets its temporary name only once it is whole and synced.
    // Where the file system can't do that, it is written under its temporary name from the start.
    const std::string tempStem = (folder / ("." + target.filename().string() + ".")).string();
    std::string temp = tempStem + "XXXXXX";
    auto fillAttributes = [&](int descriptor) {
        if (exists) {
            (void)::fchown(descriptor, old.st_uid, old.st_gid); // only root can; others own it already
            ::fchmod(descriptor, old.st_mode & 07777);
        } else {
            ::fchmod(descriptor, 0666 & ~CurrentUmask());
        }
    };
    auto writeImage = [&](int descriptor) {
        BufferedWriter out(descriptor);
        for (int i = 0; i < sections_.Count(); ++i) {
            const auto lines = sections_.Lines(i);
            if (lines.empty())
                continue;
            out.Put("[");
            out.Put(sections_.Name(i));
            out.Put("]\r\n");
            for (const std::string_view line : lines) {
                out.Put(line);
                out.Put("\r\n");
            }
            out.Put("\r\n");
        }
        if (!out.Finish()) {
            err = out.Error();
            return false;
        }
        if (::fsync(descriptor) != 0) {
            err = errno;
            return false;
        }
        return true;
    };

    bool named = false;
    {
        FileDescriptor unnamed(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        if (unnamed.get() >= 0) {
            fillAttributes(unnamed.get());
            if (!writeImage(unnamed.get()))
                return false;
            const std::string self = "/proc/self/fd/" + std::to_string(unnamed.get());
            for (unsigned attempt = 0; attempt < 100 && !named; ++attempt) {
                const std::string tag = std::to_string(::getpid() * 100 + static_cast<int>(attempt));
                temp = tempStem + (tag.size() < 6 ? std::string(6 - tag.size(), '0') : std::string()) + tag;
                if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0)
                    named = true;
                else if (errno != EEXIST)
                    break;
            }
            if (named && unnamed.Close() != 0) {
                err = errno;
                ::unlink(temp.c_str());
                return false;
            }
        }
    }
    if (!named)
        temp = tempStem + "XXXXXX";
    FileDescriptor fd(named ? -1 : ::mkostemp(temp.data(), O_CLOEXEC));
    if (!named && fd.get() < 0) {
        err = errno;
        return false;
    }
    struct TempRemover {
        const std::string& path;
        bool armed = true;
        ~TempRemover()
        {
            if (armed)
                ::unlink(path.c_str());
        }
    } remover { temp };

    if (!named) {
        fillAttributes(fd.get());
        if (!writeImage(fd.get()))
            return false;
        if (fd.Close() != 0) {
            err = errno;
            return false;
        }
    }
    // The old file held text that this one leaves out: it stays, whole, beside the new one.
    if (keepOldFile_ && exists) {
        const fs::path backup = BackupName(target);
        ::unlink(backup.c_str());
        if (::link(target.c_str(), backup.c_str()) != 0) {
            fs::copy_file(target, backup, fs::copy_options::overwrite_existing, ec);
            if (ec) {
                err = ec.value();
                return false;
            }
        }
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        err = errno;
        return false;
    }
    remover.armed = false;
    RemoveLeftoversOfDeadWriters(folder, "." + target.filename().string() + ".");
    // The rename itself reaches the disk only with the folder.
    FileDescriptor dirFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() >= 0 && ::fsync(dirFd.get()) != 0 && errno != EINVAL) {
        err = errno;
        return false;
    }
    return true;
}

void TBigIniFile::MergeFile(const fs::path& fileName)
{
    currentSection_ = 0;
    std::optional<FileBytes> bytes = ReadWholeFile(fileName);
    if (!bytes)
        return;
    char* data = bytes->buffer.data();
    const std::size_t size = bytes->size;
    sections_.AdoptBuffer(std::move(bytes->buffer));
    bool leftOut = false;
    try {
        leftOut = ParseInto(data, size, sections_);
    } catch (const std::bad_alloc&) {
        ThrowFileError("Cannot read file", fileName, ENOMEM);
    }
    const bool duplicates = sections_.RemoveDuplicates();
    if (duplicates)
        modified_ = true;
    if ((leftOut || duplicates) && fileName == fileName_)
        keepOldFile_ = true;
}

void TBigIniFile::SetFileName(fs::path fileName)
{
    Flush();
    sections_.Clear();
    keepOldFile_ = false;
    fileName_ = std::move(fileName);
    if (!fileName_.empty()) {
        try {
            MergeFile(fileName_);
        } catch (...) {
            // A store that could not read its file must never write over it.
            fileName_.clear();
            modified_ = false;
            throw;
        }
    }
    modified_ = false;
}

fs::path TBigIniFile::BackupName(const fs::path& fileName)
{
    fs::path backup = fileName;
    backup += ".bak";
    return backup;
}

std::string TBigIniFile::WriteFailureMessage(const fs::path& fileName)
{
    return "Leafwright is unable to write to the " + ToUpperAscii(fileName.filename().string())
        + " file. \rPlease check to see whether this file is available. In order for \r"
          "Leafwright to work properly, this file's attributes must \r"
          "be set to Archive and it must not be used by any other programs.";
}

void TBigIniFile::Warn(const std::string& text) const
{
    if (warn_)
        warn_(text);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}
