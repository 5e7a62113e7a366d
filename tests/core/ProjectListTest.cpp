// The saved-projects list is read front to back through a small buffer (TIniSectionReader),
// never through the whole-file store; these tests hold it to the whole-file store's reading of
// the same bytes, row for row, at every block size from one byte up.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"
#include "base/LeafwrightError.h"
#include "store/ProjectStore.h"
#include "store/TBigIniFile.h"
#include "store/TIniSectionReader.h"

using namespace leafwright;
namespace fs = std::filesystem;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The list as the whole-file store gives it: every section, then each one's two keys.
Rows FullReaderRows(const fs::path& file)
{
    // The whole-file store gives the reference reading that the streamed reader must match.
    TBigIniFile ini(file);
    std::vector<std::string> names;
    ini.ReadSections(names);
    Rows rows;
    for (const auto& name : names)
        rows.push_back(
            { name, ini.ReadString(name, "LastRun", "N/A"), ini.ReadString(name, "OutputLocation", "") });
    // The file is only read here; nothing from this reading is meant to go back into it.
    ini.DiscardChanges();
    return rows;
}

// Reads with the buffered reader at `blockSize` bytes a block. The callback runs once per section,
// and values[0] and values[1] follow the key order given to the constructor: LastRun, then
// OutputLocation.
Rows StreamedRows(const fs::path& file, std::size_t blockSize)
{
    Rows rows;
    TIniSectionReader reader({ "LastRun", "OutputLocation" }, blockSize);
    // The name and values are copied into strings inside the callback, so each row holds its own
    // text.
    reader.Read(file, [&rows](const TIniSectionReader::Section& s) {
        rows.push_back({ std::string(s.name), std::string(s.values[0].value_or("N/A")),
            std::string(s.values[1].value_or("")) });
    });
    return rows;
}

// The list as the application gets it, through ProjectStore with an empty warning callback.
Rows StoreRows(const fs::path& folder)
{
    Rows rows;
    for (const ProjectRow& row : ProjectStore(folder, {}).ListProjects())
        rows.push_back({ row.name, row.lastRun, row.outputLocation });
    return rows;
}

// Prints rows one per line, with cells joined by " | ". Comparing these texts makes a failure show
// CR, LF, NUL and Ctrl-Z bytes as \xNN.
std::string Show(const Rows& rows)
{
    std::string out;
    for (const auto& row : rows) {
        for (const auto& cell : row) {
            for (const char c : cell) {
                // Only bytes below 0x20 are escaped; 0x7f and bytes from 0x80 up are copied as
                // they are.
                if (static_cast<unsigned char>(c) < 0x20) {
                    // "\xNN" is four characters plus the terminating NUL, so 8 bytes is enough.
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
                    out += hex;
                } else {
                    out += c;
                }
            }
            out += " | ";
        }
        out += "\n";
    }
    return out;
}

// Block sizes that put a block's end inside every kind of line: single bytes, odd sizes, one
// word of 64 and the sizes either side of it, and the reader's own.
const std::size_t BlockSizes[]
    = { 1, 2, 3, 5, 7, 13, 63, 64, 65, 100, 4096, TIniSectionReader::DefaultBlockSize };

// Every block size with every scanner this processor offers; the fastest is left in use.
void ExpectSameAsFullReader(const std::string& bytes, const std::string& what)
{
    // Each call gets its own folder. The file is named Projects.ini so that StoreRows, which takes
    // only the folder, finds it.
    TempFolder tmp;
    WriteBytes(tmp / "Projects.ini", bytes);
    const Rows full = FullReaderRows(tmp / "Projects.ini");
    const std::vector<std::string> scanners = TIniSectionReader::Scanners();
    // UseScanner changes which scanner is in use for every later read. Walking the list backwards
    // leaves the first scanner listed selected when the loop ends.
    for (auto scanner = scanners.rbegin(); scanner != scanners.rend(); ++scanner) {
        TIniSectionReader::UseScanner(*scanner);
        // ASSERT stops at the first mismatch, so a failure names one block size and one scanner.
        for (const std::size_t size : BlockSizes)
            ASSERT_EQ(Show(StreamedRows(tmp / "Projects.ini", size)), Show(full))
                << what << ", blocks of " << size << ", scanner " << *scanner;
    }
    // The store's own list is checked once, with whichever scanner the loop left in use.
    EXPECT_EQ(Show(StoreRows(tmp.path())), Show(full)) << what;
}

struct Case {
    const char* what;
    std::string bytes;
    Rows rows; // the list both readers must give
};

// The long name and value span many blocks at the small sizes. The NUL case builds its strings
// with explicit lengths, because a literal would stop at the first NUL.
std::vector<Case> Cases()
{
    const std::string longValue(200000, 'v');
    const std::string longName(70000, 'n');
    return {
        { "empty file", "", {} },
        { "CR LF, LF and a last line without a line end",
            "[A]\r\nLastRun=1\r\nOutputLocation=/a/\r\n\r\n[B]\nOutputLocation=/b/\nLastRun=2",
            { { "A", "1", "/a/" }, { "B", "2", "/b/" } } },
        { "every CR is dropped, lone or doubled, wherever it stands",
            "\r[C]\r\r\nLast\rRun=x\ry\r\nOutputLocation=\r\n[D\r]\r\n\rLastRun=d\r\r\n",
            { { "C", "xy", "" }, { "D", "d", "" } } },
        { "a lone CR does not end a line", "[E]\rLastRun=no\n[F]\r\nLastRun=yes\r", { { "F", "yes", "" } } },
        { "a Ctrl-Z ends the file, wherever it stands",
            "[G]\r\nLastRun=before\x1a\r\n[H]\r\nLastRun=after\r\n", { { "G", "before", "" } } },
        { "a Ctrl-Z inside a header", "[I]\nLastRun=i\n[J\x1a]\nLastRun=j\n", { { "I", "i", "" } } },
        { "a Ctrl-Z first", "\x1a[K]\nLastRun=k\n", {} },
        { "a UTF-8 byte-order mark first is read past", "\xef\xbb\xbf[BOM]\r\nLastRun=b\r\n[Next]\r\n",
            { { "BOM", "b", "" }, { "Next", "N/A", "" } } },
        { "a byte-order mark alone", "\xef\xbb\xbf", {} },
        { "a byte-order mark elsewhere is text", "[A]\n\xef\xbb\xbf[B]\nLastRun=a\n", { { "A", "a", "" } } },
        { "comments, lines without =, and lines before the first header",
            "LastRun=orphan\n;comment\n# another\n[L]\n;LastRun=commented\nLastRun\nOutputLocation=/l/\n",
            { { "L", "N/A", "/l/" } } },
        { "keys match without regard to case; nothing is trimmed",
            "[M]\n LastRun=spaced key\nLastRun =spaced too\nlastrun= kept  \nOUTPUTLOCATION=a=b\n",
            { { "M", " kept  ", "a=b" } } },
        { "the first line of a key wins", "[N]\nLastRun=first\nLASTRUN=second\nLastRun=third\n",
            { { "N", "first", "" } } },
        { "a key whose letters fold outside ASCII: long s is s", "[O]\nLa\xc5\xbftRun=folded\n",
            { { "O", "folded", "" } } },
        { "a line that starts outside ASCII is no key of ours",
            "[P]\n\xc3\x96utputLocation=no\n\xe2\x80\x8bLastRun=no\nLastRun=p\n", { { "P", "p", "" } } },
        { "of sections named alike the first is kept, in its place, and the others' lines ignored",
            "[Q]\n[R]\nLastRun=r\n[q]\nLastRun=from the second q\n[r]\nOutputLocation=/r2/\n[S]\nLastRun=s\n",
            { { "Q", "N/A", "" }, { "R", "r", "" }, { "S", "s", "" } } },
        { "names alike in letters outside ASCII",
            "[\xc3\x84rger]\nLastRun=1\n[\xc3\xa4RGER]\nLastRun=2\n[\xce\x9f\xce\x94\xce\x9f\xce\xa3]"
            "\nLastRun=3\n"
            "[\xce\xbf\xce\xb4\xce\xbf\xcf\x82]\nLastRun=4\n[\xe2\x84\xaa]\nLastRun=5\n[k]\nLastRun=6\n",
            { { "\xc3\x84rger", "1", "" }, { "\xce\x9f\xce\x94\xce\x9f\xce\xa3", "3", "" },
                { "\xe2\x84\xaa", "5", "" } } },
        { "bytes that are no UTF-8 compare byte for byte",
            "[\xff]\nLastRun=1\n[\xfe]\nLastRun=2\n[\xff]\nLastRun=3\n[\xc3]\nLastRun=4\n",
            { { "\xff", "1", "" }, { "\xfe", "2", "" }, { "\xc3", "4", "" } } },
        { "header forms: empty name, brackets inside, spaces kept, not a header",
            "[]\nLastRun=empty\n[[x]]\n[ y ]\nLastRun=y\n [z]\nLastRun=still y\n[w\n[v]x\n",
            { { "", "empty", "" }, { "[x]", "N/A", "" }, { " y ", "y", "" } } },
        { "a section without lines is listed", "[T]\n\n\n[U]\n", { { "T", "N/A", "" }, { "U", "N/A", "" } } },
        { "a header line of = is a header", "[V=1]\nLastRun=v\n", { { "V=1", "v", "" } } },
        { "an empty key", "[W]\n=x\nLastRun=w\n", { { "W", "w", "" } } },
        { "lines longer than a block", "[" + longName + "]\nOutputLocation=" + longValue + "\r\nLastRun=l\n",
            { { longName, "l", longValue } } },
        { "NUL bytes are text", std::string("[X\0]\nLastRun=a\0b\n", 17),
            { { std::string("X\0", 2), std::string("a\0b", 3), "" } } },
    };
}

} // namespace

TEST(ProjectList, TrickyFilesGiveTheSameRowsAsTheFullReader)
{
    // The full reader is first held to the rows written out in the case, so the reference itself
    // is pinned before the other readers are compared with it.
    for (const Case& c : Cases()) {
        TempFolder tmp;
        WriteBytes(tmp / "Projects.ini", c.bytes);
        EXPECT_EQ(Show(FullReaderRows(tmp / "Projects.ini")), Show(c.rows)) << c.what << " (full reader)";
        ExpectSameAsFullReader(c.bytes, c.what);
    }
}

// Files written by the store itself: 40 projects, every third name with letters outside ASCII, and
// every fourth stamped with a LastRun.
TEST(ProjectList, FilesAsSavedGiveTheSameRows)
{
    TempFolder tmp;
    ProjectStore store(tmp.path(), {});
    for (int i = 0; i < 40; ++i) {
        ProjectSettings s;
        s.ProjectName = "Project " + std::to_string(i) + (i % 3 == 0 ? " \xc3\xa9t\xc3\xa9" : "");
        s.OutputLocation = "/sites/" + std::to_string(i) + "/";
        // A text with CR LF, which the store keeps on one line when it saves.
        s.BottomLinks = "line one\r\nline two";
        store.SaveProject(s);
        if (i % 4 == 0)
            store.WriteValue(s.ProjectName, "LastRun", "12/15/2026 09:30:00");
    }
    ExpectSameAsFullReader(ReadBytes(tmp / "Projects.ini"), "saved projects");
    // All 40 names differ, so no section is lost as a duplicate.
    EXPECT_EQ(store.ListProjects().size(), 40u);
}

TEST(ProjectList, AMissingFileIsAnEmptyListAndAnUnreadableOneAnError)
{
    TempFolder tmp;
    // No Projects.ini at all gives an empty list, not an error.
    EXPECT_TRUE(StoreRows(tmp.path()).empty());
    // A directory in the file's place cannot be read as a file, so listing throws.
    fs::create_directory(tmp / "Projects.ini");
    EXPECT_THROW(StoreRows(tmp.path()), LeafwrightError);
    fs::remove(tmp / "Projects.ini");
    // Opening a FIFO for reading blocks until a writer appears. The throw shows the store fails at
    // once rather than opening it and waiting.
    ASSERT_EQ(mkfifo((tmp / "Projects.ini").c_str(), 0600), 0);
    EXPECT_THROW(StoreRows(tmp.path()), LeafwrightError); // at once: a FIFO is never waited on
}

// The file is opened once: a new Projects.ini renamed over it while the list is read is not
// seen, so every row comes from the one file.
TEST(ProjectList, AFileRenamedOverItMidwayIsNotSeen)
{
    TempFolder tmp;
    std::string old;
    std::string replacement;
    for (int i = 0; i < 50; ++i) {
        old += "[Old " + std::to_string(i) + "]\r\nLastRun=old\r\n\r\n";
        replacement += "[New " + std::to_string(i) + "]\r\nLastRun=new\r\n\r\n";
    }
    WriteBytes(tmp / "Projects.ini", old);
    WriteBytes(tmp / "replacement.ini", replacement);
    Rows rows;
    // 16-byte blocks make the 50 sections take many reads, so most of the old file is still unread
    // when the rename happens.
    TIniSectionReader reader({ "LastRun", "OutputLocation" }, 16);
    reader.Read(tmp / "Projects.ini", [&](const TIniSectionReader::Section& s) {
        // The rename happens only once, as the first section is reported.
        if (rows.empty())
            fs::rename(tmp / "replacement.ini", tmp / "Projects.ini");
        rows.push_back({ std::string(s.name), std::string(s.values[0].value_or("N/A")) });
    });
    // Fifty rows, each with "old", show that every block came from the file opened first.
    ASSERT_EQ(rows.size(), 50u);
    for (const auto& row : rows)
        EXPECT_EQ(row[1], "old") << row[0];
    // A new read does see the replacement, which proves the rename took place.
    EXPECT_EQ(StoreRows(tmp.path()).front()[0], "New 0");
}
