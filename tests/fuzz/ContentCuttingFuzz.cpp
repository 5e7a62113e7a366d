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

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "FuzzSupport.h"
#include "base/TextUnits.h"
#include "base/Utf8.h"
#include "builder/ContentCutter.h"
#include "builder/ContentIntake.h"
#include "builder/PageNavigation.h"
#include "builder/ParagraphCut.h"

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
    const Content content = ReadContent(settings, folder / "app");
    const std::string_view source
        = byWords ? std::string_view(content.words) : std::string_view(content.lines);
    FUZZ_CHECK(leafwright::IsValidUtf8(source), "the content is valid UTF-8");
    if (!byWords && allPlain)
        FUZZ_CHECK(content.lines == refLines, "UTF-8 content reads as its line list");
    if (!byWords)
        FUZZ_CHECK(content.characterCount == leafwright::CountCharacters(content.lines), "character count");

    ContentCutter cutter(
        source, ContentCutter::ModeOf(mode), perPage, byWords ? content.wordCount : content.characterCount);
    const std::uint64_t firstCount = cutter.PagesLeft();

    std::string joined;
    PageNames names;
    std::unordered_set<std::string> seen;
    std::uint64_t pages = 0;
    std::size_t next = leafwright::SkipWhiteSpace(source, 0); // by paragraphs: where the next page starts
    std::size_t lastEnd = 0; // ... and where the last page ended
    for (std::uint64_t h = 1; !cutter.AtEnd(); ++h) {
        FUZZ_CHECK(byParagraphs || h <= firstCount, "no more pages than first counted");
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
            FUZZ_CHECK(atWhiteSpace || n == perPage || static_cast<unsigned char>(piece.back()) >= 0x80,
                "a page ends at white space, after a full-width mark or after perPage characters");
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
            joined += article;
        } else {
            if (!joined.empty())
                joined.push_back(' ');
            joined += article;
        }
        ++pages;
    }

    if (byWords) {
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
    } else {
        FUZZ_CHECK(joined == fuzz::ReplaceNoCase(content.lines, "\r\n", "<br>"), "no text is lost");
    }
    return 0;
}
