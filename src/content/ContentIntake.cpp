#include "content/ContentIntake.h"

#include <memory>
#include <system_error>
#include <vector>

#include <sys/stat.h>

#include "base/LeafwrightError.h"
#include "base/MappedBuffer.h"
#include "base/TextLines.h"
#include "base/TextUnits.h"
#include "content/ContentBlocks.h"
#include "content/DocumentConverter.h"
#include "content/PageBreakFilter.h"
#include "content/ShellOps.h"

namespace fs = std::filesystem;

using leafwright::AdviseHugePages;

namespace {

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

// The text of a file with the markers of compulsory page breaks taken out, on its way to the
// line stream.
template <typename Sink> struct Unmarked {
    leafwright::LineStream<Sink>& lines;
    void Text(const char* p, std::size_t n) { lines.Feed(std::string_view(p, n)); }
};

// What the reading of the content files counts and finds on the way.
struct Tally {
    std::uint64_t words = 0;
    leafwright::CharacterCounter characters;
    std::vector<std::string> notes;
    std::string_view marker; // of a compulsory page break; empty for none
    std::vector<std::size_t> breaks; // where each marker taken out stood in the result
};

// Reads `file` through `decoder` and the tally's marker filter into the line stream of `sink`,
// which appends to `out`. Every stretch of `out` just written goes to `count` while its bytes
// are still in cache; where the uncounted rest of `out` starts is returned.
template <typename Sink, typename Count>
std::size_t StreamFile(const fs::path& file, leafwright::TextDecoder& decoder, Sink& sink, std::string& out,
    Tally& tally, Count count)
{
    leafwright::LineStream<Sink> lines(sink);
    Unmarked<Sink> unmarked { lines };
    const auto hit = [&] {
        lines.Interrupt();
        tally.breaks.push_back(out.size());
    };
    leafwright::PageBreakFilter<Unmarked<Sink>, decltype(hit)> filter(tally.marker, unmarked, hit);
    std::size_t counted = out.size();
    leafwright::ReadBlocks(file, decoder, [&](std::string_view piece) {
        filter.Text(piece.data(), piece.size());
        count(std::string_view(out).substr(counted));
        counted = out.size();
    });
    filter.Finish();
    lines.Finish();
    return counted;
}

// Appends the text of the line list of `file`, its characters counted into the tally.
void AppendLines(const fs::path& file, leafwright::TextDecoder& decoder, std::string& out, Tally& tally)
{
    LinesSink sink { out };
    const auto count = [&](std::string_view written) { tally.characters.Feed(written); };
    const std::size_t counted = StreamFile(file, decoder, sink, out, tally, count);
    count(std::string_view(out).substr(counted));
}

// Appends the words of `file`, counted into the tally; nothing when the file holds no line.
void AppendWords(const fs::path& file, leafwright::TextDecoder& decoder, std::string& out, Tally& tally)
{
    const std::size_t before = out.size();
    // A space keeps this file's first word apart from the last of the file before; it is taken
    // back when this file adds no word.
    if (!out.empty())
        out.push_back(' ');
    WordsSink sink { out };
    leafwright::WordCounter words;
    const auto count = [&](std::string_view written) { words.Feed(written); };
    const std::size_t counted = StreamFile(file, decoder, sink, out, tally, count);
    if (!sink.anyLine) {
        out.resize(before);
        return;
    }
    Put(out, "\r\n", 2);
    words.Feed(std::string_view(out).substr(counted));
    tally.words += words.Count();
}

// Appends the text of the line list of `file` (form by characters) or its words (by words),
// growing `out` by the file's size plus an allowance for the line ends, and the estimated rest
// of the build. A note on its decoding goes into the tally under `name`. Every marker of the
// tally found in the file is left out, and where it stood in `out` goes into the tally's breaks.
void AppendFile(const fs::path& file, const fs::path& name, bool byWords, std::string& out, Tally& tally,
    std::uint64_t restEstimate)
{
    std::uint64_t size = 0;
    struct stat st { };
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        size = static_cast<std::uint64_t>(st.st_size);
    // Line ends grow by at most 1 byte (lines) or 4 bytes (words) per line; allow for lines of
    // 16 and 32 bytes on average; shorter lines (or a text in another encoding) grow the result
    // on the way.
    const std::uint64_t estimate = size + size / 16 + (byWords ? size / 8 : 0) + 64;
    if (estimate < out.max_size())
        MakeRoom(out, static_cast<std::size_t>(estimate), restEstimate);

    leafwright::TextDecoder decoder;
    if (byWords)
        AppendWords(file, decoder, out, tally);
    else
        AppendLines(file, decoder, out, tally);
    const std::string note = decoder.Note();
    if (!note.empty())
        tally.notes.push_back(name.string() + ": " + note);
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

std::uint64_t FileSizeOr0(const fs::path& file)
{
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    return ec ? 0 : static_cast<std::uint64_t>(size);
}

} // namespace

namespace leafwright {

Content ReadContent(const ContentSource& source, const fs::path& tempFolder, const IntakeHooks& hooks)
{
    const bool byWords = source.form == ContentForm::Words;
    const std::vector<fs::path>& files = source.files;
    // The raw sizes of the files still to come: the estimate by which the result grows.
    std::vector<std::uint64_t> restSize(files.size() + 1, 0);
    for (std::size_t i = files.size(); i-- > 0;)
        restSize[i] = restSize[i + 1] + FileSizeOr0(files[i]);

    Content content;
    std::string& out = byWords ? content.words : content.lines;
    Tally tally;
    tally.marker = source.breakMarker;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const fs::path& piece = files[i];
        if (!Exists(piece)) {
            content.missing.push_back(piece);
            continue;
        }
        if (IsWordProcessorDocument(piece)) {
            if (hooks.converting)
                hooks.converting(piece);
            const ConversionFolder work(tempFolder, piece);
            const fs::path text = ConvertDocumentInFolder(
                piece, work, kConversionTimeLimit, kConversionMemoryLimit, hooks.stopRequested);
            AppendFile(text, piece, byWords, out, tally, restSize[i + 1]);
        } else {
            AppendFile(piece, piece, byWords, out, tally, restSize[i + 1]);
        }
    }
    content.wordCount = tally.words;
    content.characterCount = tally.characters.Count();
    content.notes = std::move(tally.notes);
    content.pageBreaks = std::move(tally.breaks);
    return content;
}

void SplitWords(std::string_view text, std::vector<std::string>& list)
{
    list.clear();
    for (leafwright::WordSpan w = leafwright::NextWord(text, 0); w.start < text.size();
         w = leafwright::NextWord(text, w.end))
        list.emplace_back(text.substr(w.start, w.end - w.start));
}

std::string ReadFileLinesText(const fs::path& file)
{
    std::string text;
    Tally unused;
    AppendFile(file, file, false, text, unused, 0);
    return text;
}

bool IsWordProcessorDocument(const fs::path& file)
{
    const std::string ext = ToUpperAscii(file.extension().string());
    return ext == ".DOC" || ext == ".RTF" || ext == ".DOCX" || ext == ".ODT";
}

} // namespace leafwright
