/*
 * Tests TBigIniFile, an INI store that reads a whole file into sections, answers lookups and
 * writes the file back in CRLF form. The reading tests fix the line rules: a Ctrl-Z ends the text
 * and lone CRs are dropped. A header is a line that starts with "[" and ends with "]", and key
 * lines need "=" and an earlier header. A later section whose name matches an earlier one is set
 * aside rather than merged. Names and keys match by SameText, CompareText and TextHash, which fold
 * case by Unicode simple folding. The writing tests check the exact output bytes, the backup kept
 * when a rewrite would drop text, warnings sent to a WarningSink when writing fails, and the flush
 * on destruction. Most expectations compare against ExportLines, the lines the file would be
 * written as.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <sys/stat.h>

#include "TestSupport.h"
#include "base/LeafwrightError.h"
#include "base/TextCase.h"
#include "store/TBigIniFile.h"

using namespace leafwright;

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

const fs::path IniData = fs::path(LEAFWRIGHT_TEST_DATA) / "ini";

// Wraps the out-parameter call so a test can compare the image in one expression.
std::vector<std::string> Export(TBigIniFile& ini)
{
    std::vector<std::string> lines;
    ini.ExportLines(lines);
    return lines;
}

std::vector<std::string> Sections(TBigIniFile& ini)
{
    std::vector<std::string> names;
    ini.ReadSections(names);
    return names;
}

// Sink captures this, so a Warnings must outlive every store given its sink. The tests declare it
// outside the store's scope so that warnings from the destructor still land here.
struct Warnings {
    std::vector<std::string> texts;
    WarningSink Sink()
    {
        return [this](const std::string& t) { texts.push_back(t); };
    }
};

// The write-failure warning for `file`, refused as a read-only file or folder is.
std::string ProjectsWarning(const fs::path& file)
{
    // Must match TBigIniFile::WriteFailureMessage for a "Permission denied" reason. The file name
    // appears upper-cased, so Projects.ini shows as PROJECTS.INI.
    return "Leafwright is unable to write to the PROJECTS.INI file.\n\"" + file.string()
        + "\": Permission denied\nCheck that you may write to this file and to its folder, that the disk "
          "has free space, and that no other program is holding the file.";
}

// Sorted entry names of a folder, used to prove that no temporary or backup file was left and that
// nothing was created.
std::vector<std::string> FolderEntries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// ---- reading -------------------------------------------------------------------------------

TEST(IniReading, FixturesReadByTheLineRules)
{
    struct Case {
        const char* fixture;
        std::vector<std::string> image; // what ExportLines gives, i.e. the file as it would be written
    };
    // Every section in an image is followed by an empty string, the blank line written after it.
    // "[a]b]" reads as the name "a]b", "[]" as an empty name, and "[ spaced ]" keeps its spaces.
    const Case cases[] = {
        { "ctrlz_middle.ini", { "[Kept]", "A=1", "B=2", "" } },
        { "no_final_line_end.ini", { "[One]", "A=1", "", "[Two]", "Last=value without line end", "" } },
        { "lines_before_header.ini", { "[First]", "A=1", ";note=kept", "B=2", "" } },
        { "header_rules.ini",
            { "[A]", "k=1", "after=goes to A", "", "[a]b]", "k=2", "", "[]", "k=3", "", "[ spaced ]", "k=4",
                "" } },
        // A lone CR is dropped and does not end the line: "[T]\rE=5" is the line "[T]E=5".
        { "line_ends.ini", { "[S]", "A=1", "B=xy", "C=3", "D=4", "[T]E=5", "" } },
        { "duplicate_sections.ini",
            { "[Projects]", "A=first", "", "[Café]", "X=1", "", "[Other]", "C=3", "" } },
    };
    // Reading alone never sets Modified, even where the image differs from the file's bytes.
    for (const auto& c : cases) {
        TBigIniFile ini(IniData / c.fixture);
        EXPECT_EQ(Export(ini), c.image) << c.fixture;
        EXPECT_FALSE(ini.Modified()) << c.fixture;
    }
}

// Section names outside ASCII meet their other cases by Unicode simple case folding, the one
// folding of keywords and placeholders too. Every pair below read the same with the C library's
// case tables used before, except the Turkish dotted capital I and dotless small i: "İzmir"
// and "izmir", "Iğdır" and "IĞDIR" were one section each and are now two.
TEST(IniReading, SectionNamesOutsideAsciiFoldByUnicode)
{
    TBigIniFile ini(IniData / "non_ascii_sections.ini");
    EXPECT_EQ(Export(ini),
        (std::vector<std::string> { "[Café]", "k=1", "", "[ΣΊΣΥΦΟΣ]", "k=3", "", "[Москва]", "k=5", "",
            "[Straße]", "k=7", "", "[STRASSE]", "k=8", "", "[\u212a]", "k=10", "", "[Ǆemal]", "k=12", "",
            "[Երևան]", "k=14", "", "[İzmir]", "k=16", "", "[izmir]", "k=17", "", "[Iğdır]", "k=18", "",
            "[IĞDIR]", "k=19", "" }));
    // Each lookup uses another case of the stored name. "STRAẞE" finds Straße, because the capital
    // sharp s folds to ß. "strasse" finds the separate STRASSE section, because simple folding
    // never turns ß into ss. "K" finds the Kelvin sign, the title-case "ǅEMAL" finds "Ǆemal", and
    // "İZMIR" finds only "İzmir".
    const std::pair<const char*, const char*> lookups[] = {
        { "café", "1" },
        { "σίσυφοσ", "3" },
        { "москва", "5" },
        { "STRAẞE", "7" },
        { "strasse", "8" },
        { "K", "10" },
        { "ǅEMAL", "12" },
        { "երևան", "14" },
        { "İZMIR", "16" },
        { "IZMIR", "17" },
    };
    for (const auto& [name, value] : lookups)
        EXPECT_EQ(ini.ReadString(name, "k", "none"), value) << name;
}

// The reading rules written the plain way, line by line, to check the fast reader against.
std::vector<std::string> ReferenceImage(std::string bytes)
{
    // Everything from the first Ctrl-Z on is dropped before the text is split into lines.
    const auto z = bytes.find('\x1a');
    if (z != std::string::npos)
        bytes.resize(z);
    std::vector<std::pair<std::string, std::vector<std::string>>> sections;
    std::string line;
    // Drops every CR wherever it is in the line, then skips empty lines. A header needs "[" first
    // and "]" last, with at least those two characters. Any other line is kept only if it holds
    // "=" and follows a header.
    auto takeLine = [&] {
        std::string clean;
        for (char c : line)
            if (c != '\r')
                clean += c;
        line.clear();
        if (clean.empty())
            return;
        if (clean.size() >= 2 && clean.front() == '[' && clean.back() == ']') {
            sections.push_back({ clean.substr(1, clean.size() - 2), {} });
            return;
        }
        if (!sections.empty() && clean.find('=') != std::string::npos)
            sections.back().second.push_back(clean);
    };
    for (char c : bytes) {
        if (c == '\n')
            takeLine();
        else
            line += c;
    }
    // Takes the last line, which has no line end after it.
    takeLine();
    std::vector<std::string> image;
    std::vector<std::string> seen;
    // Every earlier name, even an empty section left out of the image, makes a later section of
    // the same folded name a duplicate. Empty sections and duplicates are not written.
    for (const auto& [name, lines] : sections) {
        bool duplicate = false;
        for (const auto& other : seen)
            duplicate = duplicate || SameText(other, name);
        seen.push_back(name);
        if (duplicate || lines.empty())
            continue;
        image.push_back("[" + name + "]");
        image.insert(image.end(), lines.begin(), lines.end());
        image.emplace_back();
    }
    return image;
}

TEST(IniReading, RandomFilesReadAsThePlainRulesSay)
{
    TempFolder tmp;
    const fs::path file = tmp / "random.ini";
    // "\n" appears twice so that lines stay short. Ctrl-Z is last, so the modulus of 11 leaves it
    // out in three rounds of four.
    const char alphabet[] = { '[', ']', '=', 'a', 'A', 'b', ' ', '\r', '\n', '\n', ';', '\x1a' };
    std::uint32_t state = 99;
    for (int round = 0; round < 500; ++round) {
        std::string bytes;
        // A 32-bit linear congruential step that wraps on overflow. The top six bits, state >> 26,
        // give a length from 0 to 63.
        state = state * 1664525u + 1013904223u;
        const int length = static_cast<int>(state >> 26); // up to 63 bytes
        for (int i = 0; i < length; ++i) {
            state = state * 1664525u + 1013904223u;
            // Ctrl-Z rarely, so most files are read to their end.
            const std::uint32_t pick = (state >> 16) % (round % 4 == 0 ? 12 : 11);
            bytes += alphabet[pick];
        }
        WriteBytes(file, bytes);
        TBigIniFile ini(file);
        // The failing input is printed with escapes, so CRs and Ctrl-Z show in the message.
        ASSERT_EQ(Export(ini), ReferenceImage(bytes)) << "bytes: " << testing::PrintToString(bytes);
        ini.DiscardChanges();
    }
}

TEST(IniReading, DuplicateSectionsKeepTheFirstAndStayInTheFile)
{
    TempFolder tmp;
    const fs::path file = tmp / "Projects.ini";
    fs::copy_file(IniData / "duplicate_sections.ini", file);
    {
        TBigIniFile ini(file);
        EXPECT_EQ(Sections(ini), (std::vector<std::string> { "Projects", "Café", "Other" }));
        // B exists only in the later PROJECTS section, so finding nothing proves the two sections
        // were not joined.
        EXPECT_EQ(ini.ReadString("projects", "B", "missing"), "missing"); // nothing merged
        EXPECT_EQ(ini.ReadString("CAFÉ", "X", ""), "1");
    }
    // Only read: the file is as it was.
    EXPECT_EQ(ReadBytes(file), ReadBytes(IniData / "duplicate_sections.ini"));
    {
        TBigIniFile ini(file);
        ini.WriteString("Other", "C", "4");
        ini.Flush();
        // The Flush rewrites the file and keeps the backup. The destructor then writes again, and
        // the backup must still hold the original bytes.
        ini.WriteString("Other", "C", "5"); // the second write leaves the kept file alone
    }
    // No rewrite drops a section: the later ones of a name follow the sections held.
    const std::string later = "[PROJECTS]\r\nA=second\r\nB=only here\r\n\r\n[CAFÉ]\r\nX=2\r\n\r\n";
    EXPECT_EQ(
        ReadBytes(file), "[Projects]\r\nA=first\r\n\r\n[Café]\r\nX=1\r\n\r\n[Other]\r\nC=5\r\n\r\n" + later);
    // The old file is kept beside it, whole, as it was.
    EXPECT_EQ(ReadBytes(TBigIniFile::BackupName(file)), ReadBytes(IniData / "duplicate_sections.ini"));
    // Once the first of a name is gone, the next reading finds the later one.
    {
        TBigIniFile ini(file);
        // The destructor writes the file without Projects. On the next read, PROJECTS is no longer
        // a duplicate and is listed last, where it was written.
        ini.EraseSection("Projects");
    }
    TBigIniFile ini(file);
    EXPECT_EQ(Sections(ini), (std::vector<std::string> { "Café", "Other", "PROJECTS" }));
    EXPECT_EQ(ini.ReadString("projects", "B", "missing"), "only here");
}

// An editor may put a UTF-8 byte-order mark first: it is read past, and only there.
TEST(IniReading, AByteOrderMarkFirstIsReadPast)
{
    // In the last case the mark starts the second line, so "\xef\xbb\xbf[B]" is no header and not
    // kept. k=1 then belongs to A.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        { "\xef\xbb\xbf[A]\r\nk=1\r\n", { "[A]", "k=1", "" } },
        { "\xef\xbb\xbf[A]\nk=1", { "[A]", "k=1", "" } },
        { "\xef\xbb\xbf", {} },
        { "\xef\xbb[A]\r\nk=1\r\n", {} }, // part of a mark is text: the header is none
        { "\xef\xbb\xbf\xef\xbb\xbf[A]\r\nk=1\r\n", {} }, // only the first is a mark
        { "[A]\r\n\xef\xbb\xbf[B]\r\nk=1\r\n", { "[A]", "k=1", "" } },
    };
    TempFolder tmp;
    for (const auto& [bytes, image] : cases) {
        WriteBytes(tmp / "Projects.ini", bytes);
        TBigIniFile ini(tmp / "Projects.ini");
        EXPECT_EQ(Export(ini), image) << testing::PrintToString(bytes);
        EXPECT_FALSE(ini.Modified());
    }
    // The rewrite is the file's form, without the mark; nothing was left out, so no backup.
    WriteBytes(tmp / "Projects.ini", "\xef\xbb\xbf[A]\r\nk=1\r\n\r\n[B]\r\nk=2\r\n\r\n");
    {
        TBigIniFile ini(tmp / "Projects.ini");
        // The destructor writes the change. The mark is dropped from the output without counting
        // as text left out, so no backup appears.
        ini.WriteString("B", "k", "3");
    }
    EXPECT_EQ(ReadBytes(tmp / "Projects.ini"), "[A]\r\nk=1\r\n\r\n[B]\r\nk=3\r\n\r\n");
    EXPECT_FALSE(fs::exists(TBigIniFile::BackupName(tmp / "Projects.ini")));
}

TEST(IniReading, OldFileIsKeptOnlyWhenTheRewriteLeavesTextOut)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool kept;
    };
    // A backup is kept only where the rewrite would lose bytes of text. Dropped line ends, a lone
    // CR and a final Ctrl-Z lose nothing. The line " [B]" is no header and holds no "=", so it is
    // lost and the old file is kept.
    const Case cases[] = {
        { "clean file", "[A]\r\nk=1\r\n\r\n", false },
        { "no line end at the end", "[A]\r\nk=1", false },
        { "LF line ends and a lone CR", "[A]\nk=\r1\n", false },
        { "a Ctrl-Z closing the file", "[A]\r\nk=1\r\n\x1a", false },
        { "text after a Ctrl-Z", "[A]\r\nk=1\r\n\x1a[B]\r\nk=2\r\n", true },
        { "a line without \"=\"", "[A]\r\nk=1\r\nnote\r\n", true },
        { "a line before the first header", "k=0\r\n[A]\r\nk=1\r\n", true },
        { "a header with a space before it", " [B]\r\n[A]\r\nk=1\r\n", true },
        { "duplicate sections", "[A]\r\nk=1\r\n[a]\r\nk=2\r\n", true },
    };
    for (const auto& c : cases) {
        TempFolder tmp;
        const fs::path file = tmp / "Projects.ini";
        WriteBytes(file, c.bytes);
        {
            TBigIniFile ini(file);
            ini.WriteString("A", "k", "changed");
        }
        EXPECT_EQ(fs::exists(TBigIniFile::BackupName(file)), c.kept) << c.what;
        if (c.kept) {
            // The backup is the old file byte for byte, not a cleaned-up form.
            EXPECT_EQ(ReadBytes(TBigIniFile::BackupName(file)), c.bytes) << c.what;
        }
    }
}

TEST(IniReading, BinaryGarbageReadsWithoutHarmAndKeepsWhatParses)
{
    TempFolder tmp;
    const fs::path file = tmp / "Projects.ini";
    std::string bytes;
    std::uint32_t state = 12345;
    for (int i = 0; i < 200000; ++i) {
        state = state * 1664525u + 1013904223u;
        // Takes the top byte of each step as the next garbage byte. Byte 26 is Ctrl-Z.
        char c = static_cast<char>(state >> 24);
        if (c == 26) // a Ctrl-Z would end the file early and hide the section below
            c = 27;
        bytes.push_back(c);
    }
    // The leading CRLF closes whatever line the garbage left open, so "[Real]" starts a line of
    // its own.
    bytes += "\r\n[Real]\r\nKey=value\r\n";
    // The string holds a NUL, so the length is given as 7 to keep every byte.
    bytes += std::string("\0\x01\xff=\xfe\r\n", 7); // a line of binary bytes with "="
    WriteBytes(file, bytes);
    TBigIniFile ini(file);
    EXPECT_TRUE(ini.SectionExists("Real"));
    EXPECT_EQ(ini.ReadString("Real", "Key", ""), "value");
    // A key made of NUL, 0x01 and 0xFF bytes is matched like any other.
    EXPECT_EQ(ini.ReadString("Real", std::string("\0\x01\xff", 3), ""), "\xfe");
}

TEST(IniReading, TenMegabyteLineRoundTrips)
{
    TempFolder tmp;
    const fs::path file = tmp / "Projects.ini";
    const std::string big(10 * 1024 * 1024, 'x');
    WriteBytes(file, "[Big]\r\nValue=" + big + "\r\nAfter=1\r\n");
    {
        TBigIniFile ini(file);
        EXPECT_EQ(ini.ReadString("Big", "Value", ""), big);
        EXPECT_EQ(ini.ReadString("Big", "After", ""), "1");
        ini.WriteString("Big", "After", "2");
    }
    // Only After changes; the 10 MiB value is written back unchanged, and a blank line closes the
    // section.
    EXPECT_EQ(ReadBytes(file), "[Big]\r\nValue=" + big + "\r\nAfter=2\r\n\r\n");
}

TEST(IniReading, UnreadableFileIsAnErrorNamingIt)
{
    TempFolder tmp;
    const fs::path file = tmp / "Projects.ini";
    fs::create_directory(file); // stops root as well, unlike a mode of 000
    try {
        TBigIniFile ini(file);
        FAIL() << "no error";
    } catch (const LeafwrightError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot read file \"" + file.string() + "\": Is a directory");
        EXPECT_EQ(e.file(), file);
    }
}

TEST(IniReading, MissingFileIsAnEmptyStore)
{
    TempFolder tmp;
    TBigIniFile ini(tmp / "Projects.ini");
    EXPECT_TRUE(Sections(ini).empty());
    EXPECT_EQ(ini.ReadString("A", "B", "default"), "default");
    // No file appears, since nothing changed and the destructor has nothing to write.
    EXPECT_EQ(FolderEntries(tmp.path()), std::vector<std::string> {}); // nothing written at the end
}

// ---- values --------------------------------------------------------------------------------

TEST(IniValues, ReadStringTakesTheLineAsStored)
{
    // An empty file name makes a store that lives only in memory.
    TBigIniFile ini("");
    ini.WriteString("S", "Quoted", "\"  x  \"");
    ini.WriteString("S", "Spaced", "   lead");
    ini.WriteString("S", "Empty", "");
    ini.WriteString("S", "Key ", "with space"); // the space belongs to the key
    ini.WriteString("S", "Eq", "a=b");
    struct Case {
        std::string key, expected;
    };
    // Values come back exactly as written, with quotes, spaces and "=" kept. Keys ignore case but
    // not spaces, so "Key" misses "Key " and falls back to "def".
    const Case cases[] = {
        { "Quoted", "\"  x  \"" },
        { "Spaced", "   lead" },
        { "Empty", "" },
        { "Key", "def" },
        { "Key ", "with space" },
        { "KEY ", "with space" },
        { "Eq", "a=b" },
        { "Missing", "def" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadString("S", c.key, "def"), c.expected) << c.key;
    EXPECT_EQ(ini.ReadString("No section", "Quoted", "def"), "def");
}

TEST(IniValues, SameKeyTwiceReadsAndWritesTheFirst)
{
    TempFolder tmp;
    const fs::path file = tmp / "a.ini";
    WriteBytes(file, "[S]\r\nK=1\r\nk=2\r\n");
    {
        TBigIniFile ini(file);
        EXPECT_EQ(ini.ReadString("S", "K", ""), "1");
        ini.WriteString("S", "K", "3");
    }
    // Only the first of the two matching keys is read and replaced; "k=2" stays as it was.
    EXPECT_EQ(ReadBytes(file), "[S]\r\nK=3\r\nk=2\r\n\r\n");
}

TEST(IniValues, ReadIntegerParsesLikeTheFileFormatSays)
{
    struct Case {
        std::string value;
        int expected;
    };
    // Spaces may lead but not trail, and a tab never leads. The sign comes before an optional 0x,
    // 0X or $ prefix, so "-$10" is -16. Hex may fill 32 bits, making "$FFFFFFFF" -1, but no more.
    // Decimal must fit int, and leading zeros are allowed. Every other form gives the default, -7.
    const Case cases[] = {
        { "12", 12 },
        { " 12", 12 },
        { "12 ", -7 },
        { "", -7 },
        { "0x1F", 31 },
        { "0X1F", 31 },
        { "$1F", 31 },
        { "$1f", 31 },
        { "-1", -1 },
        { "+5", 5 },
        { "-$10", -16 },
        { " -0x10", -16 },
        { "$FFFFFFFF", -1 },
        { "$100000000", -7 },
        { "2147483647", 2147483647 },
        { "-2147483648", -2147483647 - 1 },
        { "2147483648", -7 },
        { "-2147483649", -7 },
        { "99999999999999999999", -7 },
        { "$FFFFFFFFFFFFFFFFF", -7 },
        { "+-5", -7 },
        { "-$-5", -7 },
        { "1.5", -7 },
        { "abc", -7 },
        { "-", -7 },
        { "$", -7 },
        { "0x", -7 },
        { "\t1", -7 },
        { "00012", 12 },
        { "$00000001F", 31 },
    };
    TBigIniFile ini("");
    for (const auto& c : cases) {
        // The same key is overwritten each round, so each read sees only the value just written.
        ini.WriteString("S", "V", c.value);
        EXPECT_EQ(ini.ReadInteger("S", "V", -7), c.expected) << "value: \"" << c.value << "\"";
    }
    EXPECT_EQ(ini.ReadInteger("S", "Missing", -7), -7);
}

TEST(IniValues, IntegerAndFlagWriters)
{
    TBigIniFile ini("");
    ini.WriteInteger("S", "I", -1);
    ini.WriteBool("S", "T", true);
    ini.WriteBool("S", "F", false);
    ini.WriteString("S", "Odd", "x");
    // WriteBool stores 1 or 0, and writing order is kept within the section.
    EXPECT_EQ(Export(ini), (std::vector<std::string> { "[S]", "I=-1", "T=1", "F=0", "Odd=x", "" }));
    EXPECT_TRUE(ini.ReadBool("S", "T", false));
    EXPECT_FALSE(ini.ReadBool("S", "F", true));
    EXPECT_TRUE(ini.ReadBool("S", "Missing", true));
    EXPECT_TRUE(ini.ReadBool("S", "Odd", true)); // not a number: the default
    // ReadBool gives true for any integer but 0, here -1. A value that is not an integer gives the
    // default.
    EXPECT_TRUE(ini.ReadBool("S", "I", false)); // any value but 0
}

TEST(IniValues, NamesAndKeysIgnoreCaseBeyondAsciiEvenInTheCLocale)
{
    // The C locale shows that folding does not depend on the locale's case tables.
    std::setlocale(LC_ALL, "C");
    struct Case {
        std::string a, b;
        bool same;
    };
    // "\xe9t\xe9" is not valid UTF-8, so only its ASCII letters fold: the second pair matches, the
    // first does not. Trailing space and ß against SS never match.
    const Case cases[] = {
        { "Café", "CAFÉ", true }, { "Straße", "STRASSE", false }, { "ΣΊΣΥΦΟΣ", "σίσυφος", true },
        { "Ω", "ω", true }, { "abc", "ABC", true }, { "abc", "abd", false }, { "abc", "abc ", false },
        { "\xe9t\xe9", "\xc9T\xc9", false }, // Latin-1 bytes: only A to Z fold
        { "\xe9t\xe9", "\xe9T\xe9", true }, { "", "", true }, { "K", "\u212a", true }, // Kelvin sign
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SameText(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(CompareText(c.a, c.b) == 0, c.same) << c.a << " / " << c.b;
        if (c.same) {
            // Matching names must hash alike, or hashed lookups would miss them.
            EXPECT_EQ(TextHash(c.a), TextHash(c.b)) << c.a;
        }
    }
    TBigIniFile ini("");
    ini.WriteString("Café", "Clé", "1");
    EXPECT_EQ(ini.ReadString("CAFÉ", "CLÉ", ""), "1");
    EXPECT_TRUE(ini.SectionExists("café"));
}

TEST(IniValues, WritingTheSameLineChangesNothingButKeyCaseCounts)
{
    TempFolder tmp;
    const fs::path file = tmp / "a.ini";
    WriteBytes(file, "[S]\r\nKey=v\r\n");
    struct stat before { };
    ::stat(file.c_str(), &before);
    {
        TBigIniFile ini(file);
        ini.WriteString("s", "Key", "v");
        EXPECT_FALSE(ini.Modified());
    }
    struct stat after { };
    ::stat(file.c_str(), &after);
    // The same inode shows the file was not replaced. The section name's case does not count as a
    // change.
    EXPECT_EQ(before.st_ino, after.st_ino); // not rewritten
    {
        TBigIniFile ini(file);
        ini.WriteString("S", "KEY", "v");
        // A key in another case counts as a change: the line is rewritten as "KEY=v".
        EXPECT_TRUE(ini.Modified());
    }
    EXPECT_EQ(ReadBytes(file), "[S]\r\nKEY=v\r\n\r\n");
}

TEST(IniValues, EmptyKeyErasesOrFlushes)
{
    TempFolder tmp;
    const fs::path file = tmp / "a.ini";
    TBigIniFile ini(file);
    ini.WriteString("A", "k", "1");
    ini.WriteString("B", "k", "2");
    // An empty key erases the whole section. The file does not exist yet, because writes wait for
    // a flush.
    ini.WriteString("A", "", "whatever"); // erases A
    EXPECT_FALSE(ini.SectionExists("A"));
    EXPECT_FALSE(fs::exists(file));
    // Empty section and key together flush pending changes.
    ini.WriteString("", "", ""); // flushes
    EXPECT_FALSE(ini.Modified());
    EXPECT_EQ(ReadBytes(file), "[B]\r\nk=2\r\n\r\n");
}

// ---- sections ------------------------------------------------------------------------------

TEST(IniSections, ListsAndLinesOfSections)
{
    TBigIniFile ini("");
    ini.WriteString("One", "a", "1");
    ini.WriteString("One", "b", "2");
    // Deleting a key from a missing section creates that section with no lines.
    ini.DeleteKey("Empty", "x"); // adds an empty section
    ini.WriteString("Two", "c", "3");
    EXPECT_EQ(Sections(ini), (std::vector<std::string> { "One", "Empty", "Two" }));
    std::vector<std::string> out { "stale" };
    // ReadSection clears the vector before filling it, so "stale" is gone.
    ini.ReadSection("one", out);
    EXPECT_EQ(out, (std::vector<std::string> { "a", "b" }));
    ini.ReadSectionValues("ONE", out);
    EXPECT_EQ(out, (std::vector<std::string> { "a=1", "b=2" }));
    ini.ReadSection("missing", out);
    EXPECT_TRUE(out.empty());
    std::vector<std::string> image { "kept" };
    // ExportLines adds to what the vector holds, and sections with no lines are not exported.
    ini.ExportLines(image); // appends; the empty section is left out
    EXPECT_EQ(image, (std::vector<std::string> { "kept", "[One]", "a=1", "b=2", "", "[Two]", "c=3", "" }));
}

TEST(IniSections, DeleteKeyAndEmptySections)
{
    TempFolder tmp;
    const fs::path file = tmp / "a.ini";
    WriteBytes(file, "[A]\r\nk=1\r\nk=2\r\n[B]\r\nx=1\r\n");
    TBigIniFile ini(file);
    // DeleteKey removes only the first key that matches, leaving k=2.
    ini.DeleteKey("A", "K");
    EXPECT_EQ(ini.ReadString("A", "k", ""), "2");
    ini.DeleteKey("B", "x");
    ini.DeleteKey("B", "x"); // missing key: nothing
    EXPECT_TRUE(ini.SectionExists("B"));
    ini.Flush();
    EXPECT_EQ(ReadBytes(file), "[A]\r\nk=2\r\n\r\n");
    // B now has no lines, so it is left out of the file, but it stays in the list until the file
    // is read again.
    EXPECT_EQ(Sections(ini), (std::vector<std::string> { "A", "B" })); // until read again

    ini.DeleteKey("New", "x");
    // Adding an empty section changes no text of the file, so Modified stays false.
    EXPECT_FALSE(ini.Modified());
    EXPECT_EQ(Sections(ini), (std::vector<std::string> { "A", "B", "New" }));
}

TEST(IniSections, ErasingTheOnlySectionLeavesAnEmptyFile)
{
    TempFolder tmp;
    const fs::path file = tmp / "a.ini";
    WriteBytes(file, "[Only]\r\nk=1\r\n");
    {
        TBigIniFile ini(file);
        ini.EraseSection("ONLY");
        ini.EraseSection("missing");
    }
    // With its only section erased, the file is written empty rather than removed.
    EXPECT_EQ(ReadBytes(file), "");
}

TEST(IniSections, RememberedPositions)
{
    TBigIniFile ini("");
    for (const char* name : { "S0", "S1", "S2", "S3" })
        ini.WriteString(name, "k", name);
    EXPECT_EQ(ini.CurrentSection(), 3);
    EXPECT_EQ(ini.ReadString("S1", "k", ""), "S1");
    EXPECT_EQ(ini.CurrentSection(), 1);
    ini.ReadString("missing", "k", ""); // examines S1, S2, S3, S0: stops on the one before S1
    EXPECT_EQ(ini.CurrentSection(), 0);

    TSectionList& list = ini.Sections();
    // IndexOf folds case and sets LastFound only when it finds the name.
    EXPECT_EQ(list.IndexOf("s2"), 2);
    EXPECT_EQ(list.LastFound, 2);
    EXPECT_EQ(list.IndexOf("nothing"), -1);
    EXPECT_EQ(list.LastFound, 2);
    // The search starts after LastFound, 2, and wraps round to index 0.
    EXPECT_EQ(list.IndexOf("S0"), 0); // wraps round
    EXPECT_EQ(list.LastFound, 0);

    ini.ReadString("S3", "k", "");
    EXPECT_EQ(ini.CurrentSection(), 3);
    ini.EraseSection("S3");
    EXPECT_EQ(list.LastFound, 0);
    // Erasing the section at index 3 leaves the current position past the end, so it becomes 0.
    EXPECT_EQ(ini.CurrentSection(), 0); // lay past the last section
}

TEST(IniSections, RemoveDuplicatesKeepsTheFirstOfEachNameInOrder)
{
    TBigIniFile ini("");
    TSectionList& list = ini.Sections();
    EXPECT_FALSE(list.RemoveDuplicates());
    // Add returns the new section's index, and each section gets one line naming it.
    for (const char* name : { "b", "A", "B", "a", "c", "É", "é", "b", "C" })
        list.SectionLines(list.Add(name)).push_back(list.Keep(std::string(name) + "=1"));
    // True means something was removed. The second call returns false, having nothing left to
    // remove.
    EXPECT_TRUE(list.RemoveDuplicates());
    EXPECT_EQ(Sections(ini), (std::vector<std::string> { "b", "A", "c", "É" }));
    std::vector<std::string> aside;
    for (const TIniSection& section : list.SetAside())
        aside.emplace_back(section.Name);
    // Removed sections are set aside in their original order, case and all.
    EXPECT_EQ(aside, (std::vector<std::string> { "B", "a", "é", "b", "C" }));
    EXPECT_EQ(ini.ReadString("b", "b", ""), "1");
    EXPECT_FALSE(list.RemoveDuplicates());
}

TEST(IniSections, MergeFileAppendsAndMarksDroppedDuplicates)
{
    TempFolder tmp;
    WriteBytes(tmp / "a.ini", "[A]\r\nk=1\r\n");
    WriteBytes(tmp / "b.ini", "[B]\r\nk=2\r\n[a]\r\nk=3\r\n");
    TBigIniFile ini(tmp / "a.ini");
    ini.MergeFile(tmp / "b.ini");
    EXPECT_TRUE(ini.Modified());
    // Sections of b.ini are appended after a.ini's. "[a]" matches A, so it is not in the image.
    EXPECT_EQ(Export(ini), (std::vector<std::string> { "[A]", "k=1", "", "[B]", "k=2", "" }));
    // Keeps a.ini as it was when the store is destroyed.
    ini.DiscardChanges();
}

TEST(IniSections, PendingWorkRunsInSearchesButNeverWhileWriting)
{
    TempFolder tmp;
    int calls = 0;
    // The third constructor argument is a callback, counted here.
    TBigIniFile ini(tmp / "a.ini", {}, [&] { ++calls; });
    for (const char* name : { "S0", "S1", "S2" })
        ini.WriteString(name, "k", "v");
    calls = 0;
    ini.ReadString("S1", "k", ""); // from S2: S2, S0, S1
    // The counts tie the callback to searches. ReadString moving from S2 to S1 gives 2,
    // ReadSection gives 1, ExportLines over three sections gives 3, and Flush gives none.
    EXPECT_EQ(calls, 2);
    calls = 0;
    std::vector<std::string> out;
    ini.ReadSection("S0", out);
    EXPECT_EQ(calls, 1);
    calls = 0;
    ini.ExportLines(out);
    EXPECT_EQ(calls, 3);
    calls = 0;
    ini.Flush();
    EXPECT_EQ(calls, 0);
}

// ---- writing -------------------------------------------------------------------------------

TEST(IniWriting, FileFormIsExact)
{
    TempFolder tmp;
    const fs::path file = tmp / "a.ini";
    {
        TBigIniFile ini(file);
        ini.WriteString("First", "a", "1");
        ini.WriteString("Second", "b", "");
        ini.WriteString("First", "c", " spaced ");
        ini.DeleteKey("Empty", "x");
    }
    // Keys keep their insertion order and values keep their spaces. CRLF ends each line, a blank
    // line follows each section, and the empty section is left out.
    EXPECT_EQ(ReadBytes(file), "[First]\r\na=1\r\nc= spaced \r\n\r\n[Second]\r\nb=\r\n\r\n");
}

TEST(IniWriting, MemoryOnlyStoreNeverWrites)
{
    TempFolder tmp;
    TBigIniFile ini("");
    ini.WriteString("A", "k", "v");
    EXPECT_TRUE(ini.Modified());
    ini.Flush();
    // With no file name, Flush clears Modified without writing anything.
    EXPECT_FALSE(ini.Modified());
    EXPECT_EQ(ini.ReadString("A", "k", ""), "v");
}

TEST(IniWriting, SetFileNameFlushesToTheOldFileAndReadsTheNew)
{
    TempFolder tmp;
    WriteBytes(tmp / "b.ini", "[B]\r\nk=2\r\n");
    TBigIniFile ini(tmp / "a.ini");
    ini.WriteString("A", "k", "1");
    ini.SetFileName(tmp / "b.ini");
    // SetFileName first writes pending changes to the old file, then reads the new one with
    // nothing pending.
    EXPECT_EQ(ReadBytes(tmp / "a.ini"), "[A]\r\nk=1\r\n\r\n");
    EXPECT_EQ(Sections(ini), std::vector<std::string> { "B" });
    EXPECT_FALSE(ini.Modified());
}

TEST(IniWriting, FailedWriteWarnsAndLeavesTheOldFileAsItWas)
{
    struct Case {
        const char* what;
        mode_t fileMode, folderMode;
    };
    // The three cases refuse the write through the file's mode or through the folder's mode.
    const Case cases[] = {
        { "read-only file", 0444, 0755 },
        { "file with no permissions at all", 0000, 0755 },
        { "folder that can't be written", 0644, 0555 },
    };
    for (const auto& c : cases) {
        TempFolder tmp;
        const fs::path folder = tmp / "app";
        const fs::path file = folder / "Projects.ini";
        const std::string old = "[Old]\r\nk=1\r\n";
        WriteBytes(file, old);
        ::chmod(file.c_str(), c.fileMode);
        ::chmod(folder.c_str(), c.folderMode);
        Warnings warnings;
        {
            TBigIniFile ini(file, warnings.Sink());
            ini.WriteString("Old", "k", "2");
            ini.Flush();
            // A failed flush leaves Modified set, so the change is still pending.
            EXPECT_TRUE(ini.Modified()) << c.what;
            ASSERT_EQ(warnings.texts.size(), 1u) << c.what;
            EXPECT_EQ(warnings.texts[0], ProjectsWarning(file)) << c.what;
            ini.Flush(); // tries again, warns again
            EXPECT_EQ(warnings.texts.size(), 2u) << c.what;
            // Drops the change so the destructor does not warn a third time.
            ini.DiscardChanges();
        }
        EXPECT_EQ(warnings.texts.size(), 2u) << c.what;
        ::chmod(folder.c_str(), 0755);
        ::chmod(file.c_str(), 0644);
        EXPECT_EQ(ReadBytes(file), old) << c.what;
        EXPECT_EQ(FolderEntries(folder), std::vector<std::string> { "Projects.ini" })
            << c.what; // no temp file left
    }
}

TEST(IniWriting, WarningNamesTheFileInCapitals)
{
    const std::string prefix = "Leafwright is unable to write to the MüLL.INI file.\n";
    // Only ASCII letters are upper-cased: "Müll.ini" becomes "MüLL.INI".
    EXPECT_EQ(TBigIniFile::WriteFailureMessage("/x/Müll.ini", "Permission denied").substr(0, prefix.size()),
        prefix);
}

TEST(IniWriting, DestructorFlushesAndAFailureThereOnlyWarns)
{
    TempFolder tmp;
    const fs::path file = tmp / "Projects.ini";
    WriteBytes(file, "[A]\r\nk=1\r\n");
    ::chmod(file.c_str(), 0444);
    Warnings warnings;
    {
        TBigIniFile ini(file, warnings.Sink());
        ini.WriteString("A", "k", "2");
    }
    // The destructor's failed flush becomes one warning and no exception, and the file is left as
    // it was.
    EXPECT_EQ(warnings.texts, std::vector<std::string> { ProjectsWarning(file) });
    EXPECT_EQ(ReadBytes(file), "[A]\r\nk=1\r\n");
}

TEST(IniWriting, RewriteKeepsModeAndFollowsALink)
{
    TempFolder tmp;
    const fs::path real = tmp / "real.ini";
    const fs::path link = tmp / "Projects.ini";
    WriteBytes(real, "[A]\r\nk=1\r\n");
    ::chmod(real.c_str(), 0640);
    fs::create_symlink(real, link);
    {
        TBigIniFile ini(link);
        ini.WriteString("A", "k", "2");
    }
    // Unlike WriteFileInPlace, the rewrite goes through the link: the link stays, and the target
    // gets the new bytes with its 0640 mode.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(real), "[A]\r\nk=2\r\n\r\n");
    struct stat st { };
    ::stat(real.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}
