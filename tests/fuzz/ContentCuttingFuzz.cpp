// Content intake and cutting, by characters and by words, on arbitrary content files:
// - ReadContent gives valid UTF-8; a file that is valid UTF-8 (without a byte-order mark)
//   gives exactly the reference line-list text;
// - by characters no text is ever lost: the pages put together, "<br>" turned back into
//   CR LF, are the whole line-list text; every page is valid UTF-8 and holds perPage
//   characters (the last perhaps fewer, one more when it takes a line break's LF along);
// - by words the pages put together hold every word in order, and as many as counted;
// - the page names of a build never repeat, are one file name of at most 255 bytes, and never
//   start with "..".

#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "FuzzSupport.h"
#include "base/TextUnits.h"
#include "base/Utf8.h"
#include "builder/ContentCutter.h"
#include "builder/ContentIntake.h"
#include "builder/PageNavigation.h"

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

bool IsPlainUtf8(std::string_view raw)
{
    return leafwright::IsValidUtf8(raw) && !raw.starts_with("\xEF\xBB\xBF");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const bool byWords = in.ConsumeBool();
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
    settings.ContentType = byWords ? 1 : 0;
    const Content content = ReadContent(settings, folder / "app");
    const std::string_view source
        = byWords ? std::string_view(content.words) : std::string_view(content.lines);
    FUZZ_CHECK(leafwright::IsValidUtf8(source), "the content is valid UTF-8");
    if (!byWords && allPlain)
        FUZZ_CHECK(content.lines == refLines, "UTF-8 content reads as its line list");
    if (!byWords)
        FUZZ_CHECK(content.characterCount == leafwright::CountCharacters(content.lines), "character count");

    ContentCutter cutter(source, byWords ? ContentCutter::Mode::Words : ContentCutter::Mode::Characters,
        perPage, byWords ? content.wordCount : content.characterCount);
    const std::uint64_t firstCount = cutter.PagesLeft();

    std::string joined;
    PageNames names;
    std::unordered_set<std::string> seen;
    std::uint64_t pages = 0;
    for (std::uint64_t h = 1; !cutter.AtEnd(); ++h) {
        FUZZ_CHECK(h <= firstCount, "no more pages than first counted");
        std::string name;
        if (byNumbers)
            name = PageNameByNumber(prefix, h);
        else if (byWords)
            name = PageNameByText(prefix, cutter.NextWords());
        const std::string article = cutter.NextPage();
        if (!byNumbers && !byWords)
            name = PageNameByText(prefix, FirstWords(article, 3));
        name = names.Claim(std::move(name), h);
        FUZZ_CHECK(seen.insert(name).second, "page names never repeat");
        FUZZ_CHECK(name != "index.html", "no page takes the index page's name");
        FUZZ_CHECK(name.size() <= 255, "a page name fits a file name");
        FUZZ_CHECK(name.find('/') == std::string::npos && name.find('\0') == std::string::npos,
            "a page name is one file name");
        FUZZ_CHECK(!name.starts_with(".."), "a page name never starts with \"..\"");
        FUZZ_CHECK(leafwright::IsValidUtf8(article), "every page is valid UTF-8");
        FUZZ_CHECK(!article.empty(), "no page is empty");

        if (!byWords) {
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
    } else {
        FUZZ_CHECK(joined == fuzz::ReplaceNoCase(content.lines, "\r\n", "<br>"), "no text is lost");
    }
    return 0;
}
