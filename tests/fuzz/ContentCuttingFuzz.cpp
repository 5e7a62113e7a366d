// Content intake and cutting, by characters and by words, on arbitrary content files.
// Checked against a model written here that follows the rules literally, copying what remains
// after each page:
// - ReadContent gives the reference line-list text, or the reference words;
// - every page's article equals the model's;
// - by words the pages put together hold every word in order;
// - by characters the pages put together (each page's CR that a cut between CR and LF left at
//   its end taken off) are the content with CR LF as "<br>", except for a tail no longer than
//   the number of such cuts, which the rule leaves unplaced;
// - the page names of a build never repeat.

#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "FuzzSupport.h"
#include "builder/ContentCutter.h"
#include "builder/ContentIntake.h"
#include "builder/PageNavigation.h"

namespace {

std::string Join(const std::vector<std::string>& words)
{
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i)
            out.push_back(' ');
        out += words[i];
    }
    return out;
}

// The words of one file: its line-list text, CR LF as "<br> ", put into a line list again.
std::vector<std::string> FileWords(std::string_view raw)
{
    return fuzz::Words(fuzz::LinesText(fuzz::ReplaceNoCase(fuzz::LinesText(raw), "\r\n", "<br> ")));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const bool byWords = in.ConsumeBool();
    const bool byNumbers = in.ConsumeBool();
    const std::uint64_t perPage = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::uint64_t>(1, 8)
                                                   : in.ConsumeIntegralInRange<std::uint64_t>(1, 5000);
    const std::string prefix = in.ConsumeRandomLengthString(8);
    const int files = in.ConsumeIntegralInRange<int>(1, 3);

    const std::filesystem::path folder = fuzz::ScratchFolder();
    std::string contentFile;
    std::string refLines;
    std::vector<std::string> refWords;
    for (int f = 0; f < files; ++f) {
        const std::string raw
            = f + 1 == files ? in.ConsumeRemainingBytesAsString() : in.ConsumeRandomLengthString(size);
        const std::filesystem::path path = folder / ("content" + std::to_string(f) + ".txt");
        fuzz::WriteFile(path, raw);
        if (f)
            contentFile += "|";
        contentFile += path.string();
        refLines += fuzz::LinesText(raw);
        for (auto& w : FileWords(raw))
            refWords.push_back(std::move(w));
    }

    ProjectSettings settings;
    settings.ContentFile = contentFile;
    settings.ContentType = byWords ? 1 : 0;
    const Content content = ReadContent(settings, folder / "app");

    if (byWords) {
        FUZZ_CHECK(content.wordCount == refWords.size(), "word count");
        FUZZ_CHECK(fuzz::Words(content.words) == refWords, "ContentWords");
    } else {
        FUZZ_CHECK(content.lines == refLines, "ContentLines text");
    }

    const std::string_view source
        = byWords ? std::string_view(content.words) : std::string_view(content.lines);
    ContentCutter cutter(source, byWords ? ContentCutter::Mode::Words : ContentCutter::Mode::Characters,
        perPage, content.wordCount);
    const std::uint64_t units = byWords ? refWords.size() : refLines.size();
    const std::uint64_t pages = units / perPage + (units % perPage ? 1 : 0);
    FUZZ_CHECK(cutter.PageCount() == pages, "page count");

    std::string modelText = refLines; // by characters: what is left, as a line list
    std::size_t modelWord = 0; // by words: the first word left
    std::string joined;
    std::size_t crLfCuts = 0;
    std::vector<std::string> wordPages;
    PageNames names;
    std::unordered_set<std::string> seen;
    for (std::uint64_t h = 1; h <= pages; ++h) {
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

        std::string expected;
        if (byWords) {
            std::vector<std::string> take;
            for (std::uint64_t k = 0; k < perPage && modelWord < refWords.size(); ++k)
                take.push_back(refWords[modelWord++]);
            expected = Join(take);
            wordPages.push_back(article);
        } else {
            const std::size_t n = std::min<std::size_t>(perPage, modelText.size());
            expected = fuzz::ReplaceNoCase(modelText.substr(0, n), "\r\n", "<br>");
            modelText = fuzz::LinesText(modelText.substr(n));
            std::string_view piece = article;
            if (!piece.empty() && piece.back() == '\r') {
                ++crLfCuts;
                piece.remove_suffix(1);
            }
            joined += piece;
        }
        if (article != expected) {
            std::fprintf(stderr, "page %llu\n  got:      %s\n  expected: %s\n",
                static_cast<unsigned long long>(h), fuzz::Printable(article).c_str(),
                fuzz::Printable(expected).c_str());
            FUZZ_CHECK(false, "the page's article is the model's");
        }
    }

    if (byWords) {
        FUZZ_CHECK(Join(wordPages) == Join(refWords), "the pages hold every word in order");
    } else {
        const std::string whole = fuzz::ReplaceNoCase(refLines, "\r\n", "<br>");
        FUZZ_CHECK(whole.compare(0, joined.size(), joined) == 0, "the pages are the content in order");
        // What is missing is the tail that cuts between CR and LF pushed past the last page:
        // at most one character of the content a cut, and a character of the content is at
        // most two here (CR LF as "<br>").
        const std::size_t missing = whole.size() - joined.size();
        FUZZ_CHECK(missing <= 2 * crLfCuts, "nothing is lost but what CR/LF cuts push past the last page");
        if (crLfCuts == 0)
            FUZZ_CHECK(missing == 0, "without CR/LF cuts every character is placed");
    }
    return 0;
}
