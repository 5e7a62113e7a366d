// Content intake and cutting, by characters and by words, on arbitrary content files:
// - ReadContent gives valid UTF-8; a file that is valid UTF-8 (without a byte-order mark)
//   gives exactly the reference line-list text;
// - by characters no text is ever lost: the pages put together, "<br>" turned back into
//   CR LF, are the whole line-list text; every page is valid UTF-8 and holds perPage
//   characters (the last perhaps fewer, one more when it takes a line break's LF along);
// - by words the pages put together hold every word in order, and as many as counted;
// - by paragraphs no text is lost but the white space at the cuts: each page is the text
//   that follows the white space after the page before (CR LF as "<br>"), holds at most
//   perPage characters, and ends at white space, at the text's end, after a mark of a
//   sentence in Chinese or Japanese, or inside a word after perPage characters; the joints
//   are that white space;
// - the page names of a build never repeat, are one file name of at most 255 bytes, and never
//   start with "..".
// With a marker of compulsory page breaks (ProjectSettings::PageBreak) the markers are taken out
// of the text, which is otherwise the same, and the counts leave them out; the pages may end
// early, at a break, and no text is lost but the markers and the white space around a break:
// the pages joined with their joints are the text without markers, less at most its white
// space at the start and the end (by words: the words that are only a line break).

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "FuzzSupport.h"
#include "base/TextLines.h"
#include "base/TextUnits.h"
#include "base/Utf8.h"
#include "builder/BuildPlan.h"
#include "content/ContentIntake.h"
#include "content/PageBreakFilter.h"
#include "cut/ContentCutter.h"
#include "cut/ParagraphCut.h"
#include "render/PageNavigation.h"

using namespace leafwright;

namespace {

// The words of `text`, joined without separators.
std::string WordsJoined(std::string_view text, std::uint64_t& count)
{
    std::string out;
    count = 0;
    for (leafwright::WordSpan w = leafwright::NextWord(text, 0); w.start < text.size();
         w = leafwright::NextWord(text, w.end)) {
        out.append(text.substr(w.start, w.end - w.start));
        ++count;
    }
    return out;
}

// The text with every CR LF as "<br>".
std::string WithBreaks(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i, 2) == "\r\n") {
            out.append("<br>");
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Where the piece of `source` from `start` that gives `article` (CR LF as "<br>") ends;
// npos when none does.
std::size_t PieceEnd(std::string_view source, std::size_t start, std::string_view article)
{
    std::size_t i = start;
    std::size_t j = 0;
    while (j < article.size()) {
        if (source.substr(i, 2) == "\r\n" && article.substr(j, 4) == "<br>") {
            i += 2;
            j += 4;
        } else if (i < source.size() && source[i] == article[j]) {
            ++i;
            ++j;
        } else {
            return std::string_view::npos;
        }
    }
    return i;
}

bool IsPlainUtf8(std::string_view raw)
{
    return leafwright::IsValidUtf8(raw) && !raw.starts_with("\xEF\xBB\xBF");
}

// A word of the words that is only a line break.
bool IsBlankWord(std::string_view word)
{
    return word == "<br>" || word == "\r\n";
}

// The words of `text` joined without separators, less the blank words at its start and end.
std::string WordsWithinBlanks(std::string_view text)
{
    std::vector<std::string_view> words;
    for (leafwright::WordSpan w = leafwright::NextWord(text, 0); w.start < text.size();
         w = leafwright::NextWord(text, w.end))
        words.push_back(text.substr(w.start, w.end - w.start));
    std::size_t first = 0;
    std::size_t last = words.size();
    while (first < last && IsBlankWord(words[first]))
        ++first;
    while (last > first && IsBlankWord(words[last - 1]))
        --last;
    std::string out;
    for (std::size_t i = first; i < last; ++i)
        out.append(words[i]);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const int mode = in.ConsumeIntegralInRange<int>(0, 2);
    const bool byWords = mode == 1;
    const bool byParagraphs = mode == 2;
    const bool byNumbers = in.ConsumeBool();
    const std::uint64_t perPage = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::uint64_t>(1, 10)
                                                   : in.ConsumeIntegralInRange<std::uint64_t>(1, 5000);
    const std::string prefix = in.ConsumeRandomLengthString(8);
    const int files = in.ConsumeIntegralInRange<int>(1, 3);
    std::string pageBreak;
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
    case 1:
        pageBreak = "a";
        break;
    case 2:
        pageBreak = "[pb]";
        break;
    case 3:
        pageBreak = "a \xC3\xA9";
        break;
    case 4:
        pageBreak = in.ConsumeRandomLengthString(8);
        break;
    default:
        break;
    }
    const std::string_view marker = leafwright::PageBreakMarker(pageBreak);

    const std::filesystem::path folder = fuzz::ScratchFolder();
    std::string contentFile;
    std::string refLines;
    bool allPlain = true;
    for (int f = 0; f < files; ++f) {
        const std::string raw
            = f + 1 == files ? in.ConsumeRemainingBytesAsString() : in.ConsumeRandomLengthString(size);
        const std::filesystem::path path = folder / ("content" + std::to_string(f) + ".txt");
        fuzz::WriteFile(path, raw);
        if (f)
            contentFile += "|";
        contentFile += path.string();
        refLines += fuzz::LinesText(raw);
        allPlain = allPlain && IsPlainUtf8(raw);
    }

    ProjectSettings settings;
    settings.ContentFile = contentFile;
    settings.ContentType = mode;
    settings.PageBreak = pageBreak;
    const Content content = ReadContent(ContentSourceOf(settings), folder / "app");
    const std::string_view source
        = byWords ? std::string_view(content.words) : std::string_view(content.lines);
    FUZZ_CHECK(leafwright::IsValidUtf8(source), "the content is valid UTF-8");
    // A marker holds no line break (one that does is none), so it is found within the lines.
    FUZZ_CHECK(marker.find_first_of("\r\n") == std::string_view::npos, "a marker holds no line break");
    if (!byWords && allPlain)
        FUZZ_CHECK(content.lines == (marker.empty() ? refLines : ReplaceAll(refLines, marker, "")),
            "UTF-8 content reads as its line list, without the markers");
    if (!byWords)
        FUZZ_CHECK(content.characterCount == leafwright::CountCharacters(content.lines), "character count");
    if (byWords)
        FUZZ_CHECK(content.wordCount == leafwright::CountWords(content.words), "word count");
    FUZZ_CHECK(std::is_sorted(content.pageBreaks.begin(), content.pageBreaks.end())
            && (content.pageBreaks.empty() || content.pageBreaks.back() <= source.size()),
        "the breaks stand in order within the text");
    FUZZ_CHECK(marker.empty() ? content.pageBreaks.empty() : true, "no breaks without a marker");
    const bool breaks = !content.pageBreaks.empty();
    const auto atBreak = [&](std::size_t at) {
        return std::binary_search(content.pageBreaks.begin(), content.pageBreaks.end(), at);
    };

    ContentCutter cutter(source, CutModeOf(mode), perPage,
        byWords ? content.wordCount : content.characterCount, content.pageBreaks);
    const std::uint64_t firstCount = cutter.PagesLeft();

    std::string joined;
    PageNames names;
    std::unordered_set<std::string> seen;
    std::uint64_t pages = 0;
    std::size_t next = leafwright::SkipWhiteSpace(source, 0); // by paragraphs: where the next page starts
    std::size_t lastEnd = 0; // ... and where the last page ended
    for (std::uint64_t h = 1; !cutter.AtEnd(); ++h) {
        FUZZ_CHECK(byParagraphs || breaks || h <= firstCount, "no more pages than first counted");
        std::string name;
        if (byNumbers)
            name = PageNameByNumber(prefix, h);
        else if (byWords)
            name = PageNameByText(prefix, cutter.NextWords());
        const std::string article = cutter.NextPage();
        if (!byNumbers && mode == 0)
            name = PageNameByText(prefix, FirstWords(article, 3));
        if (!byNumbers && byParagraphs) {
            const std::vector<std::string> words = cutter.PageWords();
            name = PageNameByText(prefix, std::vector<std::string_view>(words.begin(), words.end()));
        }
        name = names.Claim(std::move(name), h);
        FUZZ_CHECK(seen.insert(name).second, "page names never repeat");
        FUZZ_CHECK(name != "index.html", "no page takes the index page's name");
        FUZZ_CHECK(name.size() <= 255, "a page name fits a file name");
        FUZZ_CHECK(name.find('/') == std::string::npos && name.find('\0') == std::string::npos,
            "a page name is one file name");
        FUZZ_CHECK(!name.starts_with(".."), "a page name never starts with \"..\"");
        FUZZ_CHECK(leafwright::IsValidUtf8(article), "every page is valid UTF-8");
        FUZZ_CHECK(!article.empty(), "no page is empty");

        if (byParagraphs) {
            const std::size_t end = PieceEnd(source, next, article);
            FUZZ_CHECK(end != std::string_view::npos, "a page is the text after the white space at its cut");
            const std::string_view piece = source.substr(next, end - next);
            const std::uint64_t n = leafwright::CountCharacters(piece);
            FUZZ_CHECK(n <= perPage, "a page holds at most perPage characters");
            const bool atWhiteSpace = end == source.size() || leafwright::SkipWhiteSpace(source, end) > end;
            FUZZ_CHECK(atWhiteSpace || n == perPage || static_cast<unsigned char>(piece.back()) >= 0x80
                    || atBreak(end),
                "a page ends at white space, after a full-width mark, after perPage characters or at a "
                "break");
            FUZZ_CHECK(leafwright::SkipWhiteSpace(piece, 0) == 0, "no page starts with white space");
            if (h > 1)
                joined += cutter.Joint();
            joined += article;
            next = leafwright::SkipWhiteSpace(source, end);
            lastEnd = end;
        } else if (!byWords) {
            const std::string piece = fuzz::ReplaceNoCase(article, "<br>", "\r\n");
            const std::uint64_t n = leafwright::CountCharacters(piece);
            FUZZ_CHECK(n <= perPage + 1, "a page holds at most its share and an LF");
            FUZZ_CHECK(n == perPage + 1 ? piece.ends_with("\r\n") : true,
                "only a line break's LF goes past the share");
            FUZZ_CHECK(article.find('\r') == std::string::npos, "a line break is never split");
            if (h > 1)
                joined += cutter.Joint();
            joined += article;
        } else {
            if (h > 1)
                joined += breaks ? cutter.Joint() : " ";
            joined += article;
        }
        ++pages;
    }

    if (byWords && breaks) {
        // A break splits the word it stands in.
        std::string split;
        std::size_t from = 0;
        for (const std::size_t at : content.pageBreaks) {
            split.append(source.substr(from, at - from)).push_back(' ');
            from = at;
        }
        split.append(source.substr(from));
        FUZZ_CHECK(WordsWithinBlanks(joined) == WordsWithinBlanks(split),
            "every word in order, but blank words at the start and the end");
    } else if (byWords) {
        std::uint64_t pageWords = 0;
        std::uint64_t sourceWords = 0;
        FUZZ_CHECK(WordsJoined(joined, pageWords) == WordsJoined(source, sourceWords), "every word in order");
        FUZZ_CHECK(pageWords == content.wordCount && sourceWords == content.wordCount, "word count");
        FUZZ_CHECK(pages == firstCount, "the page count is the words divided by perPage, rounded up");
    } else if (byParagraphs) {
        FUZZ_CHECK(next == source.size(), "every page is cut");
        const std::size_t first = leafwright::SkipWhiteSpace(source, 0);
        FUZZ_CHECK(joined == WithBreaks(source.substr(first, lastEnd - std::min(first, lastEnd))),
            "no text is lost but the white space at the cuts");
    } else if (breaks) {
        // Of the white space at the start and at the end, the part next to a break goes.
        const std::size_t first = leafwright::SkipWhiteSpace(source, 0);
        bool found = first == source.size() && joined.empty();
        if (first < source.size()) {
            const std::size_t last = leafwright::BackOverWhiteSpace(source, 0, source.size());
            const std::string lead = WithBreaks(source.substr(0, first));
            const std::string core = WithBreaks(source.substr(first, last - first));
            const std::string tail = WithBreaks(source.substr(last));
            for (std::size_t at = joined.find(core); !found && at != std::string::npos;
                 at = joined.find(core, at + 1))
                found = lead.ends_with(joined.substr(0, at))
                    && tail.starts_with(joined.substr(at + core.size()));
        }
        FUZZ_CHECK(found, "no text is lost but the markers and the white space around the breaks");
    } else {
        FUZZ_CHECK(joined == fuzz::ReplaceNoCase(content.lines, "\r\n", "<br>"), "no text is lost");
    }
    return 0;
}
