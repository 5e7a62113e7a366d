#include "builder/ContentIntake.h"

#include <bit>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstring>
#include <memory>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "builder/LeafwrightError.h"
#include "builder/ShellOps.h"
#include "builder/TextLines.h"

namespace fs = std::filesystem;

namespace {

// The bytes of one file, read whole, cut at the first NUL. Not zero-filled before the read, so
// a large file costs one pass of the kernel's copy and no more.
class FileBytes {
public:
    std::string_view view() const { return {data_.get(), size_}; }

    // Reads `file` whole; the result is 0 or the errno of the failure.
    int Read(const fs::path& file)
    {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return errno;
        const int err = ReadOpen(fd);
        ::close(fd);
        if (err == 0) {
            if (const void* nul = std::memchr(data_.get(), '\0', size_))
                size_ = static_cast<std::size_t>(static_cast<const char*>(nul) - data_.get());
        }
        return err;
    }

private:
    int ReadOpen(int fd)
    {
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            return errno;
        // One byte beyond the size the file has now, so the end shows as a read of 0 bytes
        // without growing; a file that grows meanwhile (or reports no size) still reads whole.
        std::size_t capacity = (S_ISREG(st.st_mode) && st.st_size > 0)
                                   ? static_cast<std::size_t>(st.st_size) + 1
                                   : std::size_t{64} * 1024;
        data_ = std::make_unique_for_overwrite<char[]>(capacity);
        size_ = 0;
        for (;;) {
            if (size_ == capacity) {
                auto bigger = std::make_unique_for_overwrite<char[]>(capacity * 2);
                std::memcpy(bigger.get(), data_.get(), size_);
                data_ = std::move(bigger);
                capacity *= 2;
            }
            const ssize_t got = ::read(fd, data_.get() + size_, capacity - size_);
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            if (got == 0)
                return 0;
            size_ += static_cast<std::size_t>(got);
        }
    }

    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
};

FileBytes ReadOrThrow(const fs::path& file)
{
    FileBytes bytes;
    if (const int err = bytes.Read(file))
        ThrowFileError("Cannot read file", file, err);
    return bytes;
}

const char* Find(const char* from, const char* end, char c)
{
    return static_cast<const char*>(std::memchr(from, c, static_cast<std::size_t>(end - from)));
}

// Calls f(lineStart, lineEnd, next) for every line of `text` (no NUL in it): the line is
// [lineStart, lineEnd); `next` is where the following line starts, so next - lineEnd is the
// length of the break (2 for CR LF, 1 for a lone CR or LF, 0 for a last line without one).
// The next CR and the next LF are each looked up once, with memchr, so the walk runs at the
// speed of memory.
template <typename F>
void ForEachLine(std::string_view text, F&& f)
{
    const char* const base = text.data();
    const char* const end = base + text.size();
    const char* cr = Find(base, end, '\r');
    const char* lf = Find(base, end, '\n');
    const char* p = base;
    while (p < end) {
        const char* brk = (cr && (!lf || cr < lf)) ? cr : lf;
        if (!brk) {
            f(p - base, end - base, end - base);
            return;
        }
        const char* next = brk + 1;
        if (*brk == '\r') {
            if (next < end && *next == '\n') {
                ++next;
                lf = Find(next, end, '\n');
            }
            cr = Find(brk + 1, end, '\r');
        } else {
            lf = Find(next, end, '\n');
        }
        f(p - base, brk - base, next - base);
        p = next;
    }
}

struct LinesShape {
    std::size_t textSize = 0; // size of the text of the line list
    std::size_t lines = 0;
};

LinesShape ShapeOf(std::string_view text)
{
    LinesShape shape;
    ForEachLine(text, [&](std::ptrdiff_t b, std::ptrdiff_t e, std::ptrdiff_t) {
        shape.textSize += static_cast<std::size_t>(e - b) + 2;
        ++shape.lines;
    });
    return shape;
}

// Appends the text of the line list of `text`. Lines that already end in CR LF are copied
// in runs, so a text with CR LF line ends is one copy.
void AppendLinesText(std::string& out, std::string_view text)
{
    std::ptrdiff_t runStart = 0;
    ForEachLine(text, [&](std::ptrdiff_t, std::ptrdiff_t e, std::ptrdiff_t next) {
        if (next - e == 2)
            return;
        out.append(text.data() + runStart, static_cast<std::size_t>(e - runStart));
        out.append("\r\n", 2);
        runStart = next;
    });
    if (static_cast<std::size_t>(runStart) < text.size())
        out.append(text.data() + runStart, text.size() - static_cast<std::size_t>(runStart));
}

// Appends the words of one file: every line followed by "<br> ", then CR LF when there was a
// line. This is the text of the line list of (the line-list text with CR LF replaced by
// "<br> "): the lines hold no CR, LF or NUL, so that text is a single line. At the very start
// of `out` the first line's leading spaces are dropped, so the words never start with a space.
void AppendWordsText(std::string& out, std::string_view text)
{
    bool atStart = out.empty();
    bool any = false;
    ForEachLine(text, [&](std::ptrdiff_t b, std::ptrdiff_t e, std::ptrdiff_t) {
        if (atStart) {
            while (b < e && text[static_cast<std::size_t>(b)] == ' ')
                ++b;
            atStart = false;
        }
        out.append(text.data() + b, static_cast<std::size_t>(e - b));
        out.append("<br> ", 5);
        any = true;
    });
    if (any)
        out.append("\r\n", 2);
}

// The number of runs of bytes other than the space in `text`, as if a space stood before it.
std::uint64_t CountWords(std::string_view text)
{
    const char* p = text.data();
    const std::size_t n = text.size();
    std::uint64_t count = 0;
    std::uint64_t prevSpace = 1; // whether the byte before the current block is a space
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i spaces = _mm_set1_epi8(' ');
    for (; i + 64 <= n; i += 64) {
        std::uint64_t mask = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16 * k));
            const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, spaces)));
            mask |= static_cast<std::uint64_t>(bits) << (16 * k);
        }
        // A word starts at a byte that is no space and follows a space.
        count += static_cast<std::uint64_t>(std::popcount(~mask & ((mask << 1) | prevSpace)));
        prevSpace = mask >> 63;
    }
#endif
    bool space = prevSpace != 0;
    for (; i < n; ++i) {
        const bool isSpace = p[i] == ' ';
        if (!isSpace && space)
            ++count;
        space = isSpace;
    }
    return count;
}

// Grows `out` so `extra` more bytes fit. The first file of a build reserves the exact size (so
// a single large file is held once as raw bytes and once as the result); later growth takes
// the estimated rest at once and never less than a quarter more, so many files stay linear.
void MakeRoom(std::string& out, std::size_t extra, std::uint64_t restEstimate)
{
    const std::size_t need = out.size() + extra;
    if (need <= out.capacity())
        return;
    std::size_t want = need;
    if (restEstimate < out.max_size() - need)
        want = need + static_cast<std::size_t>(restEstimate);
    if (!out.empty())
        want = std::max(want, out.capacity() + out.capacity() / 4);
    out.reserve(want);
}

// Whether `piece` names something that exists. A lookup that fails for a reason other than
// "not there" counts as existing, so the read reports that reason instead of a silent skip.
bool Exists(const fs::path& piece)
{
    std::error_code ec;
    const fs::file_status st = fs::status(piece, ec);
    if (ec)
        return ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory &&
               ec != std::errc::filename_too_long && ec != std::errc::too_many_symbolic_link_levels;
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

std::uint64_t WordsOfRaw(std::string_view raw)
{
    // The text of the line list differs from the raw bytes only in its line breaks, which are
    // word bytes either way, and in a CR LF added after an unterminated last line: a new word
    // only when the file ends in a space.
    if (raw.empty())
        return 0;
    return CountWords(raw) + (raw.back() == ' ' ? 1 : 0);
}

std::string TotalText(std::uint64_t value, const char* caption)
{
    const std::lconv* lc = std::localeconv();
    std::string text = GroupThousands(value, lc && lc->thousands_sep ? lc->thousands_sep : "",
                                      lc && lc->grouping ? lc->grouping : "");
    return text + caption;
}

} // namespace

Content ReadContent(const ProjectSettings& settings, const fs::path& appFolder)
{
    const fs::path tempFolder = appFolder / "Temp";
    const fs::path conversionFile = tempFolder / "Temp.txt";
    std::error_code ec;
    // A folder that can't be made shows as the failure to write the converted text, and
    // matters only when a document is converted.
    fs::create_directories(tempFolder, ec);

    const bool byWords = settings.ContentType != 0;
    const std::vector<std::string_view> pieces = SplitPieces(settings.ContentFile);
    // The raw sizes of the pieces still to come: the estimate by which the result grows.
    std::vector<std::uint64_t> restSize(pieces.size() + 1, 0);
    for (std::size_t i = pieces.size(); i-- > 0;)
        restSize[i] = restSize[i + 1] + (IsBlank(pieces[i]) ? 0 : FileSizeOr0(fs::path(pieces[i])));

    Content content;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const fs::path piece{std::string(pieces[i])};
        if (!Exists(piece) || IsBlank(pieces[i]))
            continue;
        FileBytes bytes;
        if (IsWordProcessorDocument(piece)) {
            ConvertDocumentToText(piece, conversionFile);
            bytes = ReadOrThrow(conversionFile);
        } else {
            bytes = ReadOrThrow(piece);
        }
        const std::string_view raw = bytes.view();
        if (raw.empty())
            continue;
        const LinesShape shape = ShapeOf(raw);
        if (!byWords) {
            MakeRoom(content.lines, shape.textSize, restSize[i + 1]);
            AppendLinesText(content.lines, raw);
        } else {
            // Each line loses its CR LF and gains "<br> "; CR LF closes the file; a space
            // keeps it apart from the file before.
            MakeRoom(content.words, shape.textSize + 3 * shape.lines + 3, restSize[i + 1]);
            if (!content.words.empty())
                content.words.push_back(' ');
            const std::size_t start = content.words.size();
            AppendWordsText(content.words, raw);
            content.wordCount += CountWords(std::string_view(content.words).substr(start));
        }
    }
    DeleteFolderSilently(tempFolder);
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
    const FileBytes bytes = ReadOrThrow(file);
    std::string text;
    text.reserve(ShapeOf(bytes.view()).textSize);
    AppendLinesText(text, bytes.view());
    return text;
}

std::uint64_t CountFileWords(const fs::path& file)
{
    FileBytes bytes;
    return bytes.Read(file) == 0 ? WordsOfRaw(bytes.view()) : 0;
}

std::uint64_t CountFileCharacters(const fs::path& file)
{
    FileBytes bytes;
    return bytes.Read(file) == 0 ? ShapeOf(bytes.view()).textSize : 0;
}

ContentTotals CountContentTotals(const std::string& contentFile)
{
    ContentTotals totals;
    if (IsBlank(contentFile))
        return totals;
    for (const std::string_view piece : SplitPieces(contentFile)) {
        if (IsBlank(piece))
            continue;
        // Each file is read once for both totals.
        FileBytes bytes;
        if (bytes.Read(fs::path(std::string(piece))) != 0)
            continue;
        totals.words += WordsOfRaw(bytes.view());
        totals.characters += ShapeOf(bytes.view()).textSize;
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
