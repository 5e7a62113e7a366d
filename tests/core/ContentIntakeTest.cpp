/*
 * Tests the reading of a project's content files, named in ContentFile as pieces joined by "|".
 * Depending on ContentType, each piece is turned into line-list text with CR LF line ends or into
 * a space-separated stream of words. The tests also cover converting word processor documents
 * through a private temp folder, counting raw byte totals, and grouping thousands in the totals
 * text. Results are checked against references built in memory from ToLinesText and SplitWords.
 * The Difference helpers report the first mismatch, so a failure on a megabyte of text stays short
 * enough to read.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <unistd.h>

#include "TestSupport.h"
#include "base/LeafwrightError.h"
#include "base/TextLines.h"
#include "builder/BuildPlan.h"
#include "content/ContentIntake.h"

using namespace leafwright;

namespace fs = std::filesystem;
using namespace std::string_literals;
using Words = std::vector<std::string>;

namespace {

// The trailing slash lets a file name be appended directly; LEAFWRIGHT_TEST_DATA comes from the
// build.
const std::string kData = std::string(LEAFWRIGHT_TEST_DATA) + "/content/";

// Only the two fields ReadContent's tests vary are set; every other field keeps its default before
// the ContentSource is derived.
ContentSource Settings(const std::string& contentFile, int contentType)
{
    ProjectSettings s;
    s.ContentFile = contentFile;
    s.ContentType = contentType;
    return ContentSourceOf(s);
}

// The tests compare words as lists, so that a wrong separator shows as a wrong word rather than as
// a byte offset.
Words WordsOf(const std::string& text)
{
    Words list;
    SplitWords(text, list);
    return list;
}

// The words of one file made step by step the long way: line-list text, CR LF to "<br> ",
// line-list text again, split.
Words ReferenceWords(const std::string& raw)
{
    // Traced on alpha-beta.txt, this yields "alpha<br>", "beta<br>" and then a lone "\r\n" word,
    // as the first test's case for that file expects.
    return WordsOf(ToLinesText(ReplaceAll(ToLinesText(raw), "\r\n", "<br> ")));
}

// Empty when equal, else where and how two long texts first differ (keeps failures readable).
std::string Difference(const std::string& got, const std::string& want)
{
    if (got == want)
        return "";
    // The index stops at the first differing byte, or at the end of the shorter text when one is a
    // prefix of the other.
    std::size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        ++i;
    // PrintToString escapes CR, LF and NUL, so the 20-byte excerpts show them; substr at the end
    // of a text gives an empty excerpt.
    return "at byte " + std::to_string(i) + " of " + std::to_string(got.size()) + "/"
        + std::to_string(want.size()) + ": got " + testing::PrintToString(got.substr(i, 20)) + ", want "
        + testing::PrintToString(want.substr(i, 20));
}

// For word lists, "(end)" marks the side that ran out when one list is a prefix of the other.
std::string Difference(const Words& got, const Words& want)
{
    if (got == want)
        return "";
    std::size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        ++i;
    return "at word " + std::to_string(i) + " of " + std::to_string(got.size()) + "/"
        + std::to_string(want.size()) + ": got " + testing::PrintToString(i < got.size() ? got[i] : "(end)")
        + ", want " + testing::PrintToString(i < want.size() ? want[i] : "(end)");
}

} // namespace

// Types 0 and 2 fill only lines, and 1 and -1 only words with their count. The cases show that
// empty and whitespace-only pieces, a missing file and an empty file add nothing. Reading stops at
// a NUL, a lone CR ends a line, and a repeated piece is read twice.
TEST(ContentIntake, ReadsPiecesInOrderInTheFormTheBuildCutsFrom)
{
    TempFolder app;
    const std::string a = kData + "a.txt"; // "one two" LF
    const std::string b = kData + "b.txt"; // "three", no line end
    const std::string ab = kData + "alpha-beta.txt"; // "alpha" CR LF "beta" CR LF
    const std::string empty = kData + "empty.txt";
    const std::string nul = kData + "nul.txt"; // "ab c" CR LF "de" NUL ...
    const std::string cr = kData + "lone-cr.txt"; // "x" CR "y" CR "z"
    struct Case {
        std::string contentFile;
        std::string lines;
        Words words;
    };
    // In the word form, a line end becomes "<br>" on the line's last word, and each file's words
    // close with a lone "\r\n" word, so a|b yields two of them.
    const Case cases[] = {
        { a + "|" + b, "one two\r\nthree\r\n", { "one", "two<br>", "\r\n", "three<br>", "\r\n" } },
        { ab, "alpha\r\nbeta\r\n", { "alpha<br>", "beta<br>", "\r\n" } },
        { empty + "|" + a, "one two\r\n", { "one", "two<br>", "\r\n" } },
        { a + "|", "one two\r\n", { "one", "two<br>", "\r\n" } },
        { "|" + kData + "missing.txt| \t|" + b, "three\r\n", { "three<br>", "\r\n" } },
        { nul, "ab c\r\nde\r\n", { "ab", "c<br>", "de<br>", "\r\n" } },
        { cr, "x\r\ny\r\nz\r\n", { "x<br>", "y<br>", "z<br>", "\r\n" } },
        { b + "|" + b, "three\r\nthree\r\n", { "three<br>", "\r\n", "three<br>", "\r\n" } },
        { "", "", {} },
        { empty, "", {} },
    };
    for (const auto& c : cases) {
        // The trace labels each failure with the ContentFile value of its case.
        SCOPED_TRACE(c.contentFile);
        // Cutting by characters and by paragraphs reads the line form.
        for (const int type : { 0, 2 }) {
            const Content byLines = ReadContent(Settings(c.contentFile, type), app.path());
            EXPECT_EQ(byLines.lines, c.lines);
            EXPECT_EQ(byLines.words, "");
            EXPECT_EQ(byLines.wordCount, 0u);
        }
        for (const int type : { 1, -1 }) {
            const Content byWords = ReadContent(Settings(c.contentFile, type), app.path());
            EXPECT_EQ(byWords.lines, "");
            EXPECT_EQ(WordsOf(byWords.words), c.words);
            EXPECT_EQ(byWords.wordCount, c.words.size());
        }
    }
}

// The file readers and counters, and both ReadContent forms, must give exactly what the in-memory
// reference gives for the same bytes.
TEST(ContentIntake, FastPathsAgreeWithTheLineListRules)
{
    // Deterministic texts of spaces, letters, CR and LF, long enough to cross the 64-byte
    // blocks of the word count, against the step-by-step reference.
    std::uint32_t state = 7;
    // A fixed seed makes every run produce the same texts; the uint32 arithmetic wraps modulo
    // 2^32.
    auto next = [&] { return state = state * 1103515245u + 12345u; };
    // The space appears twice so that runs of spaces come up more often than letters.
    const char alphabet[] = { 'a', 'b', ' ', ' ', '\r', '\n', '\t' };
    std::vector<std::string> texts = { "", " ", "  x", "x ", "\r", "\n", "\r\r\n", "a\r", "a\n\n", " \r\n " };
    for (int i = 0; i < 300; ++i) {
        std::string t;
        // Lengths fall between 0 and 199 bytes.
        const std::size_t len = next() % 200;
        for (std::size_t k = 0; k < len; ++k)
            t.push_back(alphabet[(next() >> 8) % sizeof alphabet]);
        texts.push_back(t);
    }
    // These are leading and trailing space runs longer than two 64-byte blocks.
    texts.push_back(std::string(130, ' ') + "w");
    texts.push_back("w" + std::string(127, ' '));
    // Files are read in blocks of 256 KiB: a CR LF, a line, a run of spaces or a NUL can
    // straddle a block end.
    const std::size_t block = 256 * 1024;
    // The s literals keep the embedded NULs. Each tail starts two bytes before, one byte before,
    // or exactly at the block end. The block of spaces that follows puts the second block end
    // inside a run of spaces.
    for (const std::string& tail : { "\r\nz"s, "\r\r\n"s, "  y"s, "\n\n"s, "\0x\r\n"s, " \0"s }) {
        for (std::size_t before : { block - 2, block - 1, block }) {
            std::string t;
            while (t.size() < before)
                t += "word ";
            // The resize cuts the "word " filler to exactly `before` bytes, which can split a
            // word.
            t.resize(before);
            texts.push_back(t + tail + " tail\r\n" + std::string(block, ' ') + "end");
        }
    }
    // These periodic texts run past two block ends, so each pattern meets a boundary at a
    // different phase.
    for (const char* period : { "ab \r\n", "x  y\r\r\n", " \n" }) {
        std::string t;
        while (t.size() < 2 * block + 100)
            t += period;
        texts.push_back(t);
    }

    TempFolder tmp;
    const fs::path file = tmp / "t.txt";
    for (const auto& t : texts) {
        SCOPED_TRACE(
            testing::PrintToString(t.substr(0, 80)) + " ... (" + std::to_string(t.size()) + " bytes)");
        // Each text overwrites the same file.
        WriteBytes(file, t);
        EXPECT_EQ(Difference(ReadFileLinesText(file), ToLinesText(t)), "");
        // The character count is the byte length of the line-list text, CR LF counting as two.
        EXPECT_EQ(CountFileCharacters(file), ToLinesText(t).size());
        EXPECT_EQ(CountFileWords(file), WordsOf(ToLinesText(t)).size());
        // The word form is checked against ReferenceWords, which includes the "<br>" rewrite that
        // the plain word count leaves out.
        const Content words = ReadContent(Settings(file.string(), 1), tmp.path());
        const Words expected = ReferenceWords(t);
        EXPECT_EQ(Difference(WordsOf(words.words), expected), "");
        EXPECT_EQ(words.wordCount, expected.size());
        // The words never start with a space, so a plain split never sees an empty first word.
        EXPECT_TRUE(words.words.empty() || words.words.front() != ' ');
        EXPECT_EQ(Difference(ReadContent(Settings(file.string(), 0), tmp.path()).lines, ToLinesText(t)), "");
    }
}

// Reading plain text needs no temp folder. An existing one keeps its file, and a missing one is
// not created.
TEST(ContentIntake, PlainTextNeverTouchesTheTempFolder)
{
    TempFolder app;
    // A Temp folder of the user's, with a content file in it: not ours to delete.
    WriteBytes(app / "Temp/a.txt", "one two");
    EXPECT_EQ(ReadContent(Settings((app / "Temp/a.txt").string(), 0), app / "Temp").lines, "one two\r\n");
    EXPECT_EQ(ReadBytes(app / "Temp/a.txt"), "one two");
    // The result is ignored; only the side effect on the folder is checked.
    ReadContent(Settings(kData + "a.txt", 0), app / "Missing");
    EXPECT_FALSE(fs::exists(app / "Missing"));
}

// A regular file where the temp folder belongs breaks only the conversion of the .rtf piece. The
// error names both the document and the folder with the system's reason, and the file stays as it
// was.
TEST(ContentIntake, UnmakeableTempFolderMattersOnlyWhenConverting)
{
    TempFolder app;
    WriteBytes(app / "Temp", "a file of the user's, where the folder would go");
    EXPECT_EQ(ReadContent(Settings(kData + "a.txt", 0), app / "Temp").lines, "one two\r\n");
    // A try/catch is used instead of EXPECT_THROW so the message text can be compared; ADD_FAILURE
    // records a case that did not throw.
    try {
        ReadContent(Settings(kData + "a.txt|" + kData + "report.rtf", 0), app / "Temp");
        ADD_FAILURE() << "no error";
    } catch (const LeafwrightError& e) {
        EXPECT_EQ(std::string(e.what()),
            "Cannot convert \"" + kData + "report.rtf\" to text: cannot create a private folder in \""
                + (app / "Temp").string() + "\": Not a directory");
    }
    EXPECT_EQ(ReadBytes(app / "Temp"), "a file of the user's, where the folder would go");
}

// Here the first piece reads fine and the second is a folder. Both forms must throw, with the
// message and file() naming the folder.
TEST(ContentIntake, UnreadableFileIsAnErrorNamingIt)
{
    TempFolder app;
    // A folder where a file is expected fails to read for root as well.
    fs::create_directory(app / "chapter.txt");
    const std::string contentFile = kData + "a.txt|" + (app / "chapter.txt").string();
    for (const int type : { 0, 1 }) {
        try {
            ReadContent(Settings(contentFile, type), app.path());
            ADD_FAILURE() << "no error";
        } catch (const LeafwrightError& e) {
            EXPECT_EQ(std::string(e.what()),
                "Cannot read file \"" + (app / "chapter.txt").string() + "\": Is a directory");
            EXPECT_EQ(e.file(), app / "chapter.txt");
        }
    }
    // ReadFileLinesText throws for a missing file, whereas ReadContent skips a missing piece, as
    // the first test shows.
    EXPECT_THROW(ReadFileLinesText(app / "chapter.txt"), LeafwrightError);
    EXPECT_THROW(ReadFileLinesText(app / "missing.txt"), LeafwrightError);
}

TEST(ContentIntake, FileWithoutReadPermissionIsAnError)
{
    // The test is skipped when the effective uid is root.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads files without read permission; the folder case covers it";
    TempFolder app;
    WriteBytes(app / "secret.txt", "text");
    // perms::none clears every permission bit, so opening the file fails for a non-root user.
    fs::permissions(app / "secret.txt", fs::perms::none);
    try {
        ReadContent(Settings((app / "secret.txt").string(), 0), app.path());
        ADD_FAILURE() << "no error";
    } catch (const LeafwrightError& e) {
        EXPECT_EQ(std::string(e.what()),
            "Cannot read file \"" + (app / "secret.txt").string() + "\": Permission denied");
    }
    // The totals treat an unreadable piece as zero words instead of throwing.
    EXPECT_EQ(CountContentTotals((app / "secret.txt").string()).words, 0u);
}

// Only the last extension counts, compared without regard to case: doc, rtf, docx and odt convert;
// docm does not, and neither does a name whose folder alone ends in .doc.
TEST(ContentIntake, WordProcessorDocumentsByExtensionInAnyCase)
{
    struct Case {
        const char* name;
        bool converted;
    };
    const Case cases[] = {
        { "report.doc", true },
        { "report.Doc", true },
        { "REPORT.RTF", true },
        { "a.docx", true },
        { "a.ODT", true },
        { "a.txt", false },
        { "a.doc.txt", false },
        { "doc", false },
        { "a.docm", false },
        { "dir.doc/a", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsWordProcessorDocument(c.name), c.converted) << c.name;
}

TEST(ContentIntake, DocumentIsConvertedThroughAPrivateFolder)
{
    // Runs LibreOffice twice (a few seconds each).
    TempFolder app;
    // The mixed-case extension checks that conversion follows the case-insensitive rule, not the
    // exact name.
    WriteBytes(app / "in/report.Doc", ReadBytes(kData + "report.doc"));
    const std::string contentFile = (app / "in/report.Doc").string() + "|" + kData + "b.txt";
    // The "\xC3\xA9" bytes are UTF-8 for é, so the converted text must come out as UTF-8.
    const std::string expected = "Quarterly report\r\nSales rose by 12 percent in caf\xC3\xA9.\r\nthree\r\n";
    // A Temp folder made for the conversion goes again ...
    EXPECT_EQ(ReadContent(Settings(contentFile, 0), app / "Temp").lines, expected);
    // The temp folder made for the conversion is removed afterwards.
    EXPECT_FALSE(fs::exists(app / "Temp"));
    // ... one that was there stays, with what the user keeps in it, and nothing of ours.
    WriteBytes(app / "Temp/notes.txt", "kept");
    EXPECT_EQ(ReadContent(Settings(contentFile, 0), app / "Temp").lines, expected);
    // After the second run, the folder listing must hold only the user's file.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(app / "Temp"))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string> { "notes.txt" });
    EXPECT_EQ(ReadBytes(app / "Temp/notes.txt"), "kept");
}

// Totals come from each piece's raw bytes, without conversion. For a.txt plus b.txt, "one two\r\n"
// (9 bytes) and "three\r\n" (7) give 16 characters, and splitting on spaces gives one, two\r\n and
// three\r\n: 3 words.
TEST(ContentIntake, TotalsCountRawBytesOfEveryPiece)
{
    TempFolder tmp;
    WriteBytes(tmp / "ends-in-space.txt", "a ");
    WriteBytes(tmp / "binary.doc", "ab cd\0 ef gh"s);
    fs::create_directory(tmp / "folder.txt");
    struct Case {
        std::string contentFile;
        std::uint64_t words, characters;
    };
    // alpha-beta.txt has no space, so its 13 bytes make a single word. The binary.doc bytes up to
    // the NUL, "ab cd" plus CR LF, give 7 characters and 2 words.
    const Case cases[] = {
        { kData + "a.txt|" + kData + "b.txt", 3, 16 },
        { kData + "alpha-beta.txt", 1, 13 },
        // "a " gains its CR LF as a word of its own.
        { (tmp / "ends-in-space.txt").string(), 2, 4 },
        // A document counts as its raw bytes, up to the first NUL.
        { (tmp / "binary.doc").string(), 2, 7 },
        { kData + "a.txt|" + kData + "missing.txt|" + (tmp / "folder.txt").string() + "|", 2, 9 },
        // Pieces are used untrimmed.
        { " " + kData + "a.txt", 0, 0 },
        { " \t", 0, 0 },
        { "", 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contentFile);
        const ContentTotals t = CountContentTotals(c.contentFile);
        EXPECT_EQ(t.words, c.words);
        EXPECT_EQ(t.characters, c.characters);
    }
    // The single-file counters also give 0 for a missing file and for a folder.
    EXPECT_EQ(CountFileWords(tmp / "missing.txt"), 0u);
    EXPECT_EQ(CountFileCharacters(tmp / "folder.txt"), 0u);
}

// The grouping string follows the C locale's lconv rule: each byte is a group size counted from
// the right, the last size repeats, and CHAR_MAX stops further grouping. So "\3\2" turns 1234567
// into 567, then 34, then 12.
TEST(ContentIntake, ThousandsFollowTheGroupingGiven)
{
    struct Case {
        std::uint64_t value;
        std::string separator, grouping, text;
    };
    const Case cases[] = {
        { 12345, ",", "\3", "12,345" },
        { 0, ",", "\3", "0" },
        { 999, ",", "\3", "999" },
        { 1000, ",", "\3", "1,000" },
        { 1234567890, ".", "\3\3", "1.234.567.890" },
        { 1234567, ",", "\3\2", "12,34,567" }, // Indian grouping
        { 1234567, "\xE2\x80\xAF", "\3",
            "1\xE2\x80\xAF"
            "234\xE2\x80\xAF"
            "567" }, // narrow no-break space
        { 1234567, ",", "\3\x7F", "1234,567" }, // CHAR_MAX: no further groups
        { 1234567, ",", "", "1234567" },
        { 1234567, "", "\3", "1234567" },
        { 18446744073709551615ull, ",", "\3", "18,446,744,073,709,551,615" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(GroupThousands(c.value, c.separator, c.grouping), c.text) << c.value;
}

TEST(ContentIntake, TotalsTextUsesTheCurrentLocale)
{
    // The name is copied because the pointer setlocale returns can be overwritten by the next
    // setlocale call.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "C"), nullptr);
    EXPECT_EQ(TotalWordsText(12345), "12345 total words");
    EXPECT_EQ(TotalCharactersText(0), "0 total characters");
    // The grouped check runs only where the en_US.UTF-8 locale is installed.
    if (std::setlocale(LC_NUMERIC, "en_US.UTF-8") != nullptr) {
        EXPECT_EQ(TotalWordsText(12345), "12,345 total words");
        EXPECT_EQ(TotalCharactersText(1234567), "1,234,567 total characters");
    }
    // The saved locale is restored so later tests see the numeric locale they started with.
    std::setlocale(LC_NUMERIC, saved.c_str());
}
