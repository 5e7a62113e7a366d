#include "builder/ContentIntake.h"

#include <bit>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/FileDescriptor.h"
#include "base/LeafwrightError.h"
#include "base/TextLines.h"
#include "builder/DocumentConverter.h"
#include "builder/ShellOps.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBlockSize = std::size_t { 256 } * 1024;

// Reads a file whole, in blocks of one reusable buffer, and hands every block to `block`
// until the file ends or a block holds a NUL (which ends the text: the block is cut there
// and the rest of the file is not read). Reading in blocks keeps the file's bytes in the
// cache on their way to the result instead of holding them a second time in fresh memory.
// The result is 0, the errno of the failure, or kNotRegularFile.
constexpr int kNotRegularFile = -1;
template <typename F> int ReadBlocks(const fs::path& file, F&& block)
{
    // O_NONBLOCK: a FIFO named as a content file must not hang the build, or the totals, on
    // open. It is refused, as is a device that could be read without end; a folder fails its
    // read with EISDIR.
    const FileDescriptor owned(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    const int fd = owned.get();
    if (fd < 0)
        return errno;
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return kNotRegularFile;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kBlockSize);
    for (;;) {
        const ssize_t got = ::read(fd, buffer.get(), kBlockSize);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            return 0;
        std::string_view bytes(buffer.get(), static_cast<std::size_t>(got));
        const std::size_t nul = bytes.find('\0');
        block(bytes.substr(0, nul));
        if (nul != std::string_view::npos)
            return 0;
    }
}

const char* Find(const char* from, const char* end, char c)
{
    return static_cast<const char*>(std::memchr(from, c, static_cast<std::size_t>(end - from)));
}

// Splits a text that arrives in blocks into lines: CR LF, a lone CR and a lone LF each end
// one; a CR LF may be cut between two blocks. The sink gets sink.Text(p, n) for the bytes of
// a line (perhaps in several pieces) and sink.Break() after every line, the last one included
// when the text lacks a final break.
template <typename Sink> class LineStream {
public:
    explicit LineStream(Sink& sink)
        : sink_(sink)
    {
    }

    void Feed(std::string_view block)
    {
        const char* p = block.data();
        const char* const end = p + block.size();
        if (p == end)
            return;
        if (pendingCr_ && *p == '\n')
            ++p;
        pendingCr_ = false;
        // The next CR and the next LF are each looked up once, with memchr.
        const char* cr = Find(p, end, '\r');
        const char* lf = Find(p, end, '\n');
        while (p < end) {
            const char* brk = (cr && (!lf || cr < lf)) ? cr : lf;
            if (!brk) {
                sink_.Text(p, static_cast<std::size_t>(end - p));
                lineOpen_ = true;
                return;
            }
            if (brk > p)
                sink_.Text(p, static_cast<std::size_t>(brk - p));
            sink_.Break();
            lineOpen_ = false;
            p = brk + 1;
            if (*brk == '\r') {
                if (p == end)
                    pendingCr_ = true;
                else if (*p == '\n') {
                    ++p;
                    lf = Find(p, end, '\n');
                }
                cr = Find(p, end, '\r');
            } else {
                lf = Find(p, end, '\n');
            }
        }
    }

    void Finish()
    {
        if (lineOpen_)
            sink_.Break();
        lineOpen_ = false;
    }

private:
    Sink& sink_;
    bool pendingCr_ = false;
    bool lineOpen_ = false;
};

// The number of runs of bytes other than the space in `text`; `prevSpace` says whether the
// byte before it is a space (true at the start of a text) and gets whether its last byte is.
std::uint64_t CountWords(std::string_view text, bool& prevSpace)
{
    const char* p = text.data();
    const std::size_t n = text.size();
    std::uint64_t count = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    std::uint64_t carry = prevSpace ? 1 : 0;
    const __m128i spaces = _mm_set1_epi8(' ');
    for (; i + 64 <= n; i += 64) {
        std::uint64_t mask = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16 * k));
            const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, spaces)));
            mask |= static_cast<std::uint64_t>(bits) << (16 * k);
        }
        // A word starts at a byte that is no space and follows a space.
        count += static_cast<std::uint64_t>(std::popcount(~mask & ((mask << 1) | carry)));
        carry = mask >> 63;
    }
    prevSpace = carry != 0;
#endif
    for (; i < n; ++i) {
        const bool isSpace = p[i] == ' ';
        if (!isSpace && prevSpace)
            ++count;
        prevSpace = isSpace;
    }
    return count;
}

// Asks the kernel to back [data, data + size) with huge pages where it can. Fresh memory is
// paid for page by page on first touch, and with 4 KiB pages that costs more than reading
// the file; the result of a large read is touched once, front to back, so huge pages fit.
void AdviseHugePages([[maybe_unused]] const char* data, [[maybe_unused]] std::size_t size)
{
#if defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHuge = std::uintptr_t { 2 } << 20;
    if (size < 2 * kHuge)
        return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHuge - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

// Makes room for `extra` more bytes in `out`. The first file of a build reserves its estimate
// exactly (so a single large file is held once); later growth takes the estimated rest at once
// and never less than half as much again, so many files or a bad estimate stay linear.
void MakeRoom(std::string& out, std::size_t extra, std::uint64_t restEstimate = 0)
{
    const std::size_t need = out.size() + extra;
    if (need <= out.capacity())
        return;
    std::size_t want = need;
    if (restEstimate < out.max_size() - need)
        want = need + static_cast<std::size_t>(restEstimate);
    if (!out.empty())
        want = std::max(want, out.capacity() + out.capacity() / 2);
    out.reserve(want);
    AdviseHugePages(out.data() + out.size(), out.capacity() - out.size());
}

void Put(std::string& out, const char* p, std::size_t n)
{
    if (out.capacity() - out.size() < n)
        MakeRoom(out, n);
    out.append(p, n);
}

// The text of the line list: every line followed by CR LF.
struct LinesSink {
    std::string& out;
    void Text(const char* p, std::size_t n) { Put(out, p, n); }
    void Break() { Put(out, "\r\n", 2); }
};

// The words of one file: every line followed by "<br> ", then CR LF when there was a line.
// That is the text of the line list of (the line-list text with CR LF replaced by "<br> "):
// the lines hold no CR, LF or NUL, so that text is a single line. At the very start of `out`
// the first line's leading spaces are dropped, so the words never start with a space.
struct WordsSink {
    std::string& out;
    bool atStart = out.empty();
    bool anyLine = false;
    void Text(const char* p, std::size_t n)
    {
        if (atStart) {
            while (n > 0 && *p == ' ') {
                ++p;
                --n;
            }
            if (n == 0)
                return;
            atStart = false;
        }
        Put(out, p, n);
    }
    void Break()
    {
        Put(out, "<br> ", 5);
        atStart = false;
        anyLine = true;
    }
};

// The totals of one file's line-list text, without making it: its length, and its words. The
// text differs from the raw bytes only in its line breaks, which are word bytes either way, and
// in a CR LF added after an unterminated last line: a new word when the file ends in a space.
struct TotalsSink {
    std::uint64_t characters = 0;
    void Text(const char*, std::size_t n) { characters += n; }
    void Break() { characters += 2; }
};

struct FileTotals {
    std::uint64_t words = 0;
    std::uint64_t characters = 0;
};

// 0 or the errno of the failure.
int CountTotals(const fs::path& file, FileTotals& totals)
{
    TotalsSink sink;
    LineStream<TotalsSink> lines(sink);
    bool prevSpace = true;
    std::uint64_t words = 0;
    const int err = ReadBlocks(file, [&](std::string_view block) {
        if (block.empty())
            return;
        lines.Feed(block);
        words += CountWords(block, prevSpace);
    });
    if (err != 0)
        return err;
    lines.Finish();
    totals.characters = sink.characters;
    totals.words = words + (sink.characters > 0 && prevSpace ? 1 : 0);
    return 0;
}

// Appends the text of the line list of `file` (form by characters) or its words (by words,
// counted into `wordCount`), growing `out` by the file's size plus an allowance for the
// line ends, and the estimated rest of the build.
void AppendFile(const fs::path& file, bool byWords, std::string& out, std::uint64_t& wordCount,
    std::uint64_t restEstimate)
{
    std::uint64_t size = 0;
    struct stat st { };
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        size = static_cast<std::uint64_t>(st.st_size);
    // Line ends grow by at most 1 byte (lines) or 4 bytes (words) per line; allow for lines of
    // 16 and 32 bytes on average; shorter lines grow the result on the way.
    const std::uint64_t estimate = size + size / 16 + (byWords ? size / 8 : 0) + 64;
    if (estimate < out.max_size())
        MakeRoom(out, static_cast<std::size_t>(estimate), restEstimate);

    int err = 0;
    if (!byWords) {
        LinesSink sink { out };
        LineStream<LinesSink> lines(sink);
        err = ReadBlocks(file, [&](std::string_view block) { lines.Feed(block); });
        if (err == 0)
            lines.Finish();
    } else {
        const std::size_t before = out.size();
        // A space keeps this file's first word apart from the last of the file before; it is
        // taken back when this file adds no word.
        if (!out.empty())
            out.push_back(' ');
        WordsSink sink { out };
        LineStream<WordsSink> lines(sink);
        // Words are counted block by block, while the bytes just written are still in cache.
        std::size_t counted = out.size();
        bool prevSpace = true;
        err = ReadBlocks(file, [&](std::string_view block) {
            lines.Feed(block);
            wordCount += CountWords(std::string_view(out).substr(counted), prevSpace);
            counted = out.size();
        });
        if (err == 0) {
            lines.Finish();
            if (sink.anyLine)
                Put(out, "\r\n", 2);
            wordCount += CountWords(std::string_view(out).substr(counted), prevSpace);
            if (!sink.anyLine)
                out.resize(before);
        }
    }
    if (err == kNotRegularFile)
        throw LeafwrightError("Cannot read file \"" + file.string() + "\": not a regular file", file);
    if (err != 0)
        ThrowFileError("Cannot read file", file, err);
}

// Whether `piece` names something that exists. A lookup that fails for a reason other than
// "not there" counts as existing, so the read reports that reason instead of a silent skip.
bool Exists(const fs::path& piece)
{
    std::error_code ec;
    const fs::file_status st = fs::status(piece, ec);
    if (ec)
        return ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory
            && ec != std::errc::filename_too_long && ec != std::errc::too_many_symbolic_link_levels;
    return fs::exists(st);
}

std::vector<std::string_view> SplitPieces(std::string_view value)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = value.find('|', start);
        pieces.push_back(value.substr(start, bar == std::string_view::npos ? bar : bar - start));
        if (bar == std::string_view::npos)
            return pieces;
        start = bar + 1;
    }
}

std::uint64_t FileSizeOr0(const fs::path& file)
{
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    return ec ? 0 : static_cast<std::uint64_t>(size);
}

std::string TotalText(std::uint64_t value, const char* caption)
{
    const std::lconv* lc = std::localeconv();
    std::string text = GroupThousands(
        value, lc && lc->thousands_sep ? lc->thousands_sep : "", lc && lc->grouping ? lc->grouping : "");
    return text + caption;
}

} // namespace

Content ReadContent(const ProjectSettings& settings, const fs::path& tempFolder)
{
    const bool byWords = settings.ContentType != 0;
    const std::vector<std::string_view> pieces = SplitPieces(settings.ContentFile);
    // The raw sizes of the pieces still to come: the estimate by which the result grows.
    std::vector<std::uint64_t> restSize(pieces.size() + 1, 0);
    for (std::size_t i = pieces.size(); i-- > 0;)
        restSize[i] = restSize[i + 1] + (IsBlank(pieces[i]) ? 0 : FileSizeOr0(fs::path(pieces[i])));

    Content content;
    std::string& out = byWords ? content.words : content.lines;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const fs::path piece { std::string(pieces[i]) };
        if (!Exists(piece) || IsBlank(pieces[i]))
            continue;
        if (IsWordProcessorDocument(piece)) {
            const ConversionFolder work(tempFolder, piece);
            const fs::path text = ConvertDocumentInFolder(piece, work);
            AppendFile(text, byWords, out, content.wordCount, restSize[i + 1]);
        } else {
            AppendFile(piece, byWords, out, content.wordCount, restSize[i + 1]);
        }
    }
    return content;
}

void SplitWords(std::string_view text, std::vector<std::string>& list)
{
    list.clear();
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        while (i < n && text[i] == ' ')
            ++i;
        const std::size_t start = i;
        while (i < n && text[i] != ' ')
            ++i;
        if (i > start)
            list.emplace_back(text.substr(start, i - start));
    }
}

std::string ReadFileLinesText(const fs::path& file)
{
    std::string text;
    std::uint64_t unused = 0;
    AppendFile(file, false, text, unused, 0);
    return text;
}

std::uint64_t CountFileWords(const fs::path& file)
{
    FileTotals totals;
    return CountTotals(file, totals) == 0 ? totals.words : 0;
}

std::uint64_t CountFileCharacters(const fs::path& file)
{
    FileTotals totals;
    return CountTotals(file, totals) == 0 ? totals.characters : 0;
}

ContentTotals CountContentTotals(const std::string& contentFile)
{
    ContentTotals totals;
    if (IsBlank(contentFile))
        return totals;
    for (const std::string_view piece : SplitPieces(contentFile)) {
        if (IsBlank(piece))
            continue;
        // Each file is read once for both totals; one that can't be read counts 0.
        FileTotals file;
        if (CountTotals(fs::path(std::string(piece)), file) != 0)
            continue;
        totals.words += file.words;
        totals.characters += file.characters;
    }
    return totals;
}

std::string GroupThousands(std::uint64_t value, std::string_view separator, std::string_view grouping)
{
    const std::string digits = std::to_string(value);
    if (separator.empty() || grouping.empty())
        return digits;
    // Where the separators go, counted from the right.
    std::vector<std::size_t> cuts; // digits to the right of each separator, ascending
    std::size_t done = 0;
    std::size_t g = 0;
    int size = grouping[0];
    while (size > 0 && size != CHAR_MAX && done + static_cast<std::size_t>(size) < digits.size()) {
        done += static_cast<std::size_t>(size);
        cuts.push_back(done);
        if (g + 1 < grouping.size())
            size = grouping[++g];
    }
    std::string out;
    out.reserve(digits.size() + cuts.size() * separator.size());
    std::size_t next = cuts.size();
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const std::size_t right = digits.size() - i;
        if (next > 0 && cuts[next - 1] == right) {
            out.append(separator);
            --next;
        }
        out.push_back(digits[i]);
    }
    return out;
}

std::string TotalWordsText(std::uint64_t words)
{
    return TotalText(words, " total words");
}

std::string TotalCharactersText(std::uint64_t characters)
{
    return TotalText(characters, " total characters");
}

bool IsWordProcessorDocument(const fs::path& file)
{
    const std::string ext = ToUpperAscii(file.extension().string());
    return ext == ".DOC" || ext == ".RTF" || ext == ".DOCX" || ext == ".ODT";
}
