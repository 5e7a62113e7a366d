// Compulsory page breaks: the marker of ProjectSettings::PageBreak taken out at intake, and the
// pages cut at the places it stood, by characters, words and paragraphs.

#include <gtest/gtest.h>

#include "RecordingBuildReporter.h"
#include "TestSupport.h"
#include "base/TextLines.h"
#include "builder/BuildPlan.h"
#include "builder/PageBuilder.h"
#include "content/ContentIntake.h"
#include "content/ContentTotals.h"
#include "content/PageBreakFilter.h"
#include "cut/ContentCutter.h"

using namespace leafwright;
namespace fs = std::filesystem;
using V = std::vector<std::string>;

namespace {

struct Cut {
    V pages;
    std::string whole; // the pages joined with the cutter's joints, as the one-page version is
};

// Reads `files` (one content file each) with `marker`, and cuts them.
Cut CutFiles(const TempFolder& dir, const V& files, const std::string& marker, int contentType, int perPage)
{
    ProjectSettings s;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const fs::path file = dir / ("c" + std::to_string(i) + ".txt");
        WriteBytes(file, files[i]);
        s.ContentFile += (i ? "|" : "") + file.string();
    }
    s.ContentType = contentType;
    s.PageBreak = marker;
    const Content content = ReadContent(ContentSourceOf(s), dir / "temp");
    const bool byWords = CutModeOf(contentType) == ContentCutter::Mode::Words;
    ContentCutter cutter(byWords ? std::string_view(content.words) : std::string_view(content.lines),
        CutModeOf(contentType), static_cast<std::uint64_t>(perPage),
        byWords ? content.wordCount : content.characterCount, content.pageBreaks);
    Cut cut;
    while (!cutter.AtEnd()) {
        cut.pages.push_back(cutter.NextPage());
        if (cut.pages.size() > 1)
            cut.whole += cutter.Joint();
        cut.whole += cut.pages.back();
    }
    return cut;
}

// What came out of a PageBreakFilter.
struct Collect {
    std::string out;
    void Text(const char* p, std::size_t n) { out.append(p, n); }
};

// The filter's output for `text` fed in pieces (split at the given offsets), with "|" where
// each marker stood.
std::string Filtered(std::string_view marker, std::string_view text, const std::vector<std::size_t>& cuts)
{
    Collect sink;
    auto hit = [&sink] { sink.out += '|'; };
    leafwright::PageBreakFilter<Collect, decltype(hit)> filter(marker, sink, hit);
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        filter.Text(text.data() + from, cut - from);
        from = cut;
    }
    filter.Text(text.data() + from, text.size() - from);
    filter.Finish();
    return sink.out;
}

} // namespace

TEST(PageBreak, TheFilterFindsMarkersWhereverThePiecesOfTheTextEnd)
{
    const struct {
        const char* marker;
        const char* text;
        const char* want;
    } cases[] = {
        { "[pb]", "ab[pb]c", "ab|c" },
        { "[pb]", "[pb][pb]", "||" },
        { "[pb]", "[p[pb]b][pb", "[p|b][pb" },
        { "aab", "aaab", "a|" }, // the match falls back by one
        { "abab", "abababab", "||" }, // matches never overlap
        { "abab", "ababab", "|ab" },
        { "<!--nextpage-->", "x<!--next<!--nextpage-->y", "x<!--next|y" },
        { "\xE2\x80\xA6\xE2\x80\xA6",
            "a\xE2\x80\xA6\xE2\x80\xA6\xE2\x80\xA6"
            "b",
            "a|\xE2\x80\xA6"
            "b" },
        { "[pb]", "a[p\nb]c", "a[p\nb]c" }, // a line break between: none
        { "", "ab[pb]", "ab[pb]" },
    };
    for (const auto& c : cases) {
        const std::string text = c.text;
        EXPECT_EQ(Filtered(c.marker, text, {}), c.want) << c.marker << " in " << text;
        // Split into two and into three pieces at every place: the same output.
        for (std::size_t i = 0; i <= text.size(); ++i) {
            EXPECT_EQ(Filtered(c.marker, text, { i }), c.want) << text << " cut at " << i;
            for (std::size_t j = i; j <= text.size(); ++j)
                EXPECT_EQ(Filtered(c.marker, text, { i, j }), c.want) << text << " cut at " << i << ", " << j;
        }
    }
}

// The search of the filter against the plain one, on texts of two letters where candidates
// abound, long enough for its 16-byte steps and its way out to memmem.
TEST(PageBreak, FindMarkerFindsWhatAPlainSearchFinds)
{
    std::uint32_t state = 7;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    for (int round = 0; round < 400; ++round) {
        std::string text(next() % 700, 'a');
        for (char& c : text)
            c = next() % (round % 4 == 0 ? 50 : 3) == 0 ? 'b' : 'a';
        std::string marker(1 + next() % 9, 'a');
        for (char& c : marker)
            c = next() % 3 == 0 ? 'b' : 'a';
        for (std::size_t from = 0; from <= text.size(); from += 1 + next() % 40) {
            const std::string_view rest = std::string_view(text).substr(from);
            ASSERT_EQ(leafwright::FindMarker(rest, marker), rest.find(marker)) << marker << " in " << rest;
        }
    }
    // Every place a candidate: the search goes on with memmem, and still finds it.
    EXPECT_EQ(
        leafwright::FindMarker(std::string(100000, 'a') + "ba", std::string(50, 'a') + "ba"), 100000u - 50u);
}

TEST(PageBreak, ABlankMarkerOneWithALineBreakOrOneThatIsNoUtf8IsNone)
{
    EXPECT_EQ(leafwright::PageBreakMarker(""), "");
    EXPECT_EQ(leafwright::PageBreakMarker("  \t"), "");
    EXPECT_EQ(leafwright::PageBreakMarker("\xA9"), "");
    EXPECT_EQ(leafwright::PageBreakMarker("a\r\nb"), "");
    EXPECT_EQ(leafwright::PageBreakMarker("a\nb"), "");
    EXPECT_EQ(leafwright::PageBreakMarker(std::string_view("a\0b", 3)), "");
    EXPECT_EQ(leafwright::PageBreakMarker(" [pb] "), " [pb] ");
    EXPECT_EQ(leafwright::PageBreakMarker("<!--nextpage-->"), "<!--nextpage-->");
}

// The table: texts with markers, the way of cutting and the pages expected. Every page is also
// checked against the whole: the pages joined with their joints are the text without markers
// (less the white space at the start and the end that the breaks took).
TEST(PageBreak, MarkersEndPagesInEveryWayOfCutting)
{
    const struct {
        const char* name;
        int contentType;
        int perPage;
        V files;
        V pages;
        std::string whole;
    } cases[] = {
        // By characters.
        { "chars: in a line", 0, 100, { "One two.[pb]Three four.\n" }, { "One two.", "Three four.<br>" },
            "One two.Three four.<br>" },
        { "chars: on a line of its own", 0, 100, { "Part one.\n[pb]\nPart two.\n" },
            { "Part one.", "Part two.<br>" }, "Part one.<br><br>Part two.<br>" },
        { "chars: with the count", 0, 5, { "abcdefgh[pb]ij\n" }, { "abcde", "fgh", "ij<br>" },
            "abcdefghij<br>" },
        { "chars: the count ends in the white space before it", 0, 4, { "abcd  [pb]ef" },
            { "abcd", "ef<br>" }, "abcd  ef<br>" },
        { "chars: at the start", 0, 100, { "[pb]\nHello.\n" }, { "Hello.<br>" }, "Hello.<br>" },
        { "chars: at the end", 0, 100, { "Hello.\n[pb]\n" }, { "Hello." }, "Hello." },
        { "chars: two in a row", 0, 100, { "A.\n[pb]\n\n[pb]\nB.\n" }, { "A.", "B.<br>" },
            "A.<br><br><br><br>B.<br>" },
        { "chars: side by side", 0, 100, { "A.[pb][pb]B." }, { "A.", "B.<br>" }, "A.B.<br>" },
        { "chars: inside a word", 0, 100, { "abc[pb]def\n" }, { "abc", "def<br>" }, "abcdef<br>" },
        { "chars: only markers and white space: no page", 0, 100, { "[pb]\n [pb]\n" }, {}, "" },
        { "chars: exact text only", 0, 100, { "[PB] [p b] [pb\n]" }, { "[PB] [p b] [pb<br>]<br>" },
            "[PB] [p b] [pb<br>]<br>" },
        // By words.
        { "words: in a line", 1, 100, { "One two. [pb] Three four.\n" },
            { "One two.", "Three four.<br> \r\n" }, "One two. Three four.<br> \r\n" },
        { "words: on a line of its own", 1, 100, { "Part one.\n[pb]\nPart two.\n" },
            { "Part one.<br>", "Part two.<br> \r\n" }, "Part one.<br> <br> Part two.<br> \r\n" },
        { "words: with the count", 1, 2, { "a b c [pb] d e f\n" }, { "a b", "c", "d e", "f<br> \r\n" },
            "a b c d e f<br> \r\n" },
        { "words: at the start", 1, 100, { "[pb] Hello there.\n" }, { "Hello there.<br> \r\n" },
            "Hello there.<br> \r\n" },
        { "words: at the end", 1, 100, { "Hello there.\n[pb]\n" }, { "Hello there.<br>" },
            "Hello there.<br>" },
        { "words: two in a row", 1, 100, { "A.\n[pb]\n\n[pb]\nB.\n" }, { "A.<br>", "B.<br> \r\n" },
            "A.<br> <br> <br> <br> B.<br> \r\n" },
        { "words: the page full at the marker", 1, 2, { "a b\n[pb]\nc\n" }, { "a b<br>", "c<br> \r\n" },
            "a b<br> <br> c<br> \r\n" },
        { "words: inside a word", 1, 100, { "abc[pb]def ghi\n" }, { "abc", "def ghi<br> \r\n" },
            "abcdef ghi<br> \r\n" },
        // By paragraphs.
        { "paragraphs: between paragraphs", 2, 100, { "First para.\n\n[pb]\n\nSecond para.\n" },
            { "First para.", "Second para." }, "First para.<br><br><br><br>Second para." },
        { "paragraphs: with the count", 2, 12, { "One. Two. Three. Four.[pb] Five.\n" },
            { "One. Two.", "Three. Four.", "Five." }, "One. Two. Three. Four. Five." },
        { "paragraphs: inside a sentence", 2, 100, { "Short one [pb] and more.\n" },
            { "Short one", "and more." }, "Short one  and more." },
        { "paragraphs: start, end, two in a row", 2, 100, { "[pb]\nA.\n[pb]\n[pb]\nB.\n[pb]" },
            { "A.", "B." }, "A.<br><br><br>B." },
        // Across files: a marker ending one file and one starting the next make one break; a
        // marker split between two files is none (the files' text has a line break between).
        { "chars: across files", 0, 100, { "One.\n[pb]", "[pb]\nTwo.\n" }, { "One.", "Two.<br>" },
            "One.<br><br><br>Two.<br>" },
        { "words: across files", 1, 100, { "One.\n[pb]\n", "[pb]\nTwo.\n" }, { "One.<br>", "Two.<br> \r\n" },
            "One.<br> <br> \r\n <br> Two.<br> \r\n" },
        { "paragraphs: across files", 2, 100, { "One.\n[pb]", "[pb]\nTwo.\n" }, { "One.", "Two." },
            "One.<br><br><br>Two." },
        { "chars: split between files", 0, 100, { "One [p", "b] two\n" }, { "One [p<br>b] two<br>" },
            "One [p<br>b] two<br>" },
        { "words: split between files", 1, 100, { "One [p", "b] two\n" },
            { "One [p<br> \r\n b] two<br> \r\n" }, "One [p<br> \r\n b] two<br> \r\n" },
    };
    TempFolder dir;
    for (const auto& c : cases) {
        const Cut cut = CutFiles(dir, c.files, "[pb]", c.contentType, c.perPage);
        EXPECT_EQ(cut.pages, c.pages) << c.name;
        EXPECT_EQ(cut.whole, c.whole) << c.name;
        for (const auto& page : cut.pages)
            EXPECT_FALSE(page.empty()) << c.name;
    }
}

TEST(PageBreak, WithoutAMarkerThePagesAreAsBefore)
{
    TempFolder dir;
    const V files = { "One two. [pb] Three four.\n\nFive six seven. Eight.\n", "Nine ten.\n" };
    for (const int type : { 0, 1, 2 })
        for (const int perPage : { 1, 3, 7, 20, 1000 }) {
            const Cut plain = CutFiles(dir, files, "", type, perPage);
            EXPECT_EQ(CutFiles(dir, files, " \t", type, perPage).pages, plain.pages)
                << type << "/" << perPage;
            EXPECT_EQ(CutFiles(dir, files, "<!--nextpage-->", type, perPage).pages, plain.pages)
                << type << "/" << perPage;
            // A marker makes pages of the same text: the pages joined are the text without it.
            const Cut marked = CutFiles(dir, files, "[pb]", type, perPage);
            EXPECT_EQ(marked.whole.find("[pb]"), std::string::npos);
        }
}

// Content is read in blocks of 256 KiB: a marker across two of them is found.
TEST(PageBreak, AMarkerAcrossTwoBlocksOfAFile)
{
    TempFolder dir;
    const std::size_t block = 256 * 1024;
    for (const std::size_t before : { block - 1, block - 2, block - 3, block - 4, block }) {
        const std::string text = std::string(before, 'x') + "[pb]tail\n";
        const Cut chars = CutFiles(dir, { text }, "[pb]", 0, 1 << 30);
        EXPECT_EQ(chars.pages, V({ std::string(before, 'x'), "tail<br>" })) << before;
        const Cut words = CutFiles(dir, { text }, "[pb]", 1, 10);
        EXPECT_EQ(words.pages, V({ std::string(before, 'x'), "tail<br> \r\n" })) << before;
    }
}

TEST(PageBreak, TheTotalsDoNotCountMarkers)
{
    TempFolder dir;
    WriteBytes(dir / "a.txt", "One [pb] two\n[pb]\n");
    WriteBytes(dir / "b.txt", "[pb]three[p");
    const std::string files = (dir / "a.txt").string() + "|" + (dir / "b.txt").string();
    const ContentTotals with = CountContentTotals(files, "[pb]");
    // "One  two\r\n\r\n" and "three[p\r\n" (line breaks are word characters).
    EXPECT_EQ(with.characters, 12u + 9u);
    EXPECT_EQ(with.words, 2u + 1u);
    const ContentTotals without = CountContentTotals(files);
    EXPECT_EQ(without.characters, 20u + 13u);
    EXPECT_EQ(without.words, 3u + 1u);
    // The window's totals are the build's counts.
    ProjectSettings s;
    s.ContentFile = files;
    s.PageBreak = "[pb]";
    s.ContentType = 0;
    EXPECT_EQ(ReadContent(ContentSourceOf(s), dir / "temp").characterCount, with.characters);
}

namespace {

// The article of a built page: what stands between "{" and "}" in the test template.
std::string ArticleOf(const fs::path& page)
{
    const std::string text = ReadBytes(page);
    const std::size_t open = text.find('{');
    return text.substr(open + 1, text.rfind('}') - open - 1);
}

} // namespace

// Whole builds: markers go before the keyword links are put in (a keyword inside the marker
// does not hide it, and a marker inside a link's text is text), and the one-page version holds
// the article without markers, the pages' articles joined.
TEST(PageBreak, ABuildCutsAtTheMarkersBeforeTheKeywordLinksAndTheWholeArticleHasNone)
{
    TempFolder dir;
    WriteBytes(dir / "RSS.INI", "");
    WriteBytes(dir / "t.html", "[%ALLPAGE%]{%ARTICLE%}");
    WriteBytes(dir / "a.txt", "Red tomato.\n[tomato]\nGreen tomato.");
    WriteBytes(dir / "b.txt", "[tomato]Basil[tomato][tomato] leaves.\n");
    ProjectSettings s;
    s.ProjectName = "Garden";
    s.ContentFile = (dir / "a.txt").string() + "|" + (dir / "b.txt").string();
    s.PageTemplate = (dir / "t.html").string();
    s.CharsPerPage = "1000";
    s.PageBreak = "[tomato]";
    s.KeywordLinks = "tomato,https://e.com/t|tomato";
    s.Prefix = "p";
    s.PrefixType = 1;
    s.AllPage = 1;
    const std::string link = "<a href=\"https://e.com/t\">tomato</a>";
    const struct {
        int contentType;
        V pages;
        std::string whole;
    } cases[] = {
        { 0, { "Red tomato.", "Green tomato.", "Basil", "leaves.<br>" },
            "Red tomato.<br><br>Green tomato.<br>Basil leaves.<br>" },
        { 1, { "Red tomato.<br>", "Green tomato.<br>", "Basil", "leaves.<br> \r\n" },
            "Red tomato.<br> <br> Green tomato.<br> \r\n Basil leaves.<br> \r\n" },
        { 2, { "Red tomato.", "Green tomato.", "Basil", "leaves." },
            "Red tomato.<br><br>Green tomato.<br>Basil leaves." },
    };
    for (const auto& c : cases) {
        s.ContentType = c.contentType;
        s.OutputLocation = (dir / ("site" + std::to_string(c.contentType))).string();
        RecordingBuildReporter reporter;
        const BuildResult result = BuildPages(s, s.ProjectName, dir.path(), reporter);
        ASSERT_EQ(result.status, BuildStatus::Built) << c.contentType;
        EXPECT_EQ(result.pageCount, static_cast<long long>(c.pages.size()));
        V pages;
        for (std::size_t h = 1; h <= c.pages.size(); ++h) {
            const std::string article
                = ArticleOf(fs::path(s.OutputLocation) / ("p" + std::to_string(h) + ".html"));
            EXPECT_EQ(article.find("[tomato]"), std::string::npos);
            pages.push_back(ReplaceAll(article, link, "tomato"));
        }
        EXPECT_EQ(pages, c.pages) << c.contentType;
        EXPECT_EQ(ReplaceAll(ArticleOf(fs::path(s.OutputLocation) / "pall.html"), link, "tomato"), c.whole)
            << c.contentType;
        EXPECT_NE(ArticleOf(fs::path(s.OutputLocation) / "pall.html").find("Red " + link), std::string::npos);
    }

    // A marker in a keyword link's text is the link's text, and cuts no page.
    WriteBytes(dir / "c.txt", "Sweet basil.[pb]Thai basil.\n");
    s.ContentFile = (dir / "c.txt").string();
    s.PageBreak = "[pb]";
    s.KeywordLinks = "basil,https://e.com/b|basil [pb] herb";
    s.ContentType = 0;
    s.OutputLocation = (dir / "linked").string();
    RecordingBuildReporter reporter;
    ASSERT_EQ(BuildPages(s, s.ProjectName, dir.path(), reporter).pageCount, 2);
    const std::string herb = "<a href=\"https://e.com/b\">basil [pb] herb</a>";
    EXPECT_EQ(ArticleOf(dir / "linked" / "p1.html"), "Sweet " + herb + ".");
    EXPECT_EQ(ArticleOf(dir / "linked" / "p2.html"), "Thai " + herb + ".<br>");
    EXPECT_EQ(ArticleOf(dir / "linked" / "pall.html"), "Sweet " + herb + ".Thai " + herb + ".<br>");
}

// The one-page version joins pages cut by words as the text stood: a space where spaces stood,
// nothing inside a sentence written without spaces.
TEST(PageBreak, PagesCutByWordsJoinAsTheTextStood)
{
    TempFolder dir;
    const Cut latin = CutFiles(dir, { "one two  three four five" }, "", 1, 2);
    ASSERT_GT(latin.pages.size(), 1u);
    EXPECT_NE(latin.whole.find("one two three four five"), std::string::npos) << latin.whole;
    const std::string japanese
        = "\xE8\xB1\x8A\xE3\x81\x8B\xE3\x81\xAB\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x99"; // 豊かにします
    const Cut cjk = CutFiles(dir, { japanese + japanese }, "", 1, 2);
    ASSERT_GT(cjk.pages.size(), 1u);
    EXPECT_NE(cjk.whole.find(japanese + japanese), std::string::npos) << cjk.whole;
}
