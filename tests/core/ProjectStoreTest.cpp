/*
 * Tests ProjectStore against a Projects.ini in a temporary folder, checking the exact bytes it
 * writes, loads back and round trips, the rules for names, and how line breaks in texts are stored
 * as "~$~". Further tests cover reading texts saved in an 8-bit encoding, listing, updating,
 * renaming and deleting sections, and how read and write failures are reported. Fixture gathers
 * every warning the store raises so a test can check their texts and count. Unchanged file bytes
 * and unchanged inode numbers show where an operation left the file alone.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "TestSupport.h"
#include "base/LeafwrightError.h"
#include "store/ProjectStore.h"

using namespace leafwright;

namespace fs = std::filesystem;

namespace {

// Members start in declaration order, so tmp and warnings exist before store uses tmp.path() and
// captures this to append each warning.
struct Fixture {
    TempFolder tmp;
    std::vector<std::string> warnings;
    ProjectStore store { tmp.path(), [this](const std::string& t) { warnings.push_back(t); } };
    fs::path file() const { return tmp / "Projects.ini"; }
};

// Every field is set away from its default, with CR LF in the texts, '|' in ContentFile, quotes,
// and spaces at the ends of HeaderTitle, so the exact-bytes and round-trip tests cover each rule
// of the format.
ProjectSettings FullSettings()
{
    ProjectSettings s;
    s.ProjectName = "My Site";
    s.ContentFile = "/home/a/one.txt|/home/a/two.doc";
    s.PageTemplate = "/opt/Leafwright/Themes/blue.html";
    s.OutputLocation = "/home/a/site/";
    s.CharsPerPage = "2500";
    s.ContentType = 1;
    s.PageBreak = "<!-- break -->";
    s.FeedsList = { "http://a.example/rss", "http://b.example/feed" };
    s.AffiliateCodes = "<script>x=1;</script>\r\n";
    s.FormCode = "<form>\r\n\r\n</form>";
    s.BottomLinks = "<a href=\"a.html\">A</a> | <a href=\"b.html\">B</a>";
    s.KeywordLinks = "cats,http://cats.example/|Cats\r\ndogs,http://dogs.example/|Dogs";
    s.HeaderTitle = "  Title with spaces  ";
    s.HeaderSlogan = "Slogan \"quoted\"";
    s.Prefix = "page";
    s.PrefixType = 1;
    s.HeaderLogo = "/home/a/logo.jpg";
    s.HeaderOnPage = "3";
    s.SiteAddress = "https://example.com/guide/";
    s.AllPage = 1;
    return s;
}

// The write-failure warning for `file`, refused as a read-only file or folder is.
std::string ProjectsWarning(const fs::path& file)
{
    return "Leafwright is unable to write to the PROJECTS.INI file.\n\"" + file.string()
        + "\": Permission denied\nCheck that you may write to this file and to its folder, that the disk "
          "has free space, and that no other program is holding the file.";
}

} // namespace

TEST(ProjectStore, SavedProjectHasEveryKeyInOrder)
{
    Fixture f;
    EXPECT_EQ(f.store.SaveProject(FullSettings()), SaveOutcome::Written);
    // The keys come in one fixed order, and each line ends with CR LF. Line breaks in texts become
    // "~$~", every feed is followed by "~$~", nothing is trimmed, LastRun is written as "N/A", and
    // a blank line closes the section.
    EXPECT_EQ(ReadBytes(f.file()),
        "[My Site]\r\n"
        "ProjectName=My Site\r\n"
        "ContentFile=/home/a/one.txt|/home/a/two.doc\r\n"
        "PageTemplate=/opt/Leafwright/Themes/blue.html\r\n"
        "OutputLocation=/home/a/site/\r\n"
        "CharsPerPage=2500\r\n"
        "ContentType=1\r\n"
        "PageBreak=<!-- break -->\r\n"
        "FeedsList=http://a.example/rss~$~http://b.example/feed~$~\r\n"
        "AffiliateCodes=<script>x=1;</script>~$~\r\n"
        "FormCode=<form>~$~~$~</form>\r\n"
        "BottomLinks=<a href=\"a.html\">A</a> | <a href=\"b.html\">B</a>\r\n"
        "KeywordLinks=cats,http://cats.example/|Cats~$~dogs,http://dogs.example/|Dogs\r\n"
        "HeaderTitle=  Title with spaces  \r\n"
        "HeaderSlogan=Slogan \"quoted\"\r\n"
        "Prefix=page\r\n"
        "PrefixType=1\r\n"
        "HeaderLogo=/home/a/logo.jpg\r\n"
        "HeaderOnPage=3\r\n"
        "SiteAddress=https://example.com/guide/\r\n"
        "AllPage=1\r\n"
        "LastRun=N/A\r\n"
        "\r\n");
    EXPECT_TRUE(f.warnings.empty());
}

TEST(ProjectStore, FullSettingsRoundTrip)
{
    Fixture f;
    // A full project, one with empty lists and out-of-range numbers, and one with odd texts;
    // LoadProject must give each back equal to what was saved.
    const ProjectSettings cases[] = {
        FullSettings(),
        [] {
            ProjectSettings s;
            s.ProjectName = "Empty lists";
            s.HeaderOnPage = "";
            s.ContentType = -1;
            s.PrefixType = 7; // out of range: kept as stored, the window chooses nothing
            return s;
        }(),
        [] {
            ProjectSettings s;
            s.ProjectName = "Odd memos";
            // The empty first feed must come back as an item of its own; stored, it is "~$~x~$~".
            s.FeedsList = { "", "x" };
            s.AffiliateCodes = "\r\n";
            // Trailing line breaks in a text survive a round trip.
            s.FormCode = "a\r\n\r\nb\r\n\r\n";
            // A text of spaces alone is kept, not trimmed away.
            s.BottomLinks = "   ";
            s.KeywordLinks = "k,http://x/|t";
            return s;
        }(),
    };
    for (const auto& s : cases) {
        ASSERT_EQ(f.store.SaveProject(s), SaveOutcome::Written) << s.ProjectName;
        EXPECT_EQ(f.store.LoadProject(s.ProjectName), s) << s.ProjectName;
    }
}

TEST(ProjectStore, BlankNameIsRefusedBeforeAnythingHappens)
{
    // Names empty or of white space alone give BlankName, even " \t\r\n ", which also holds
    // control characters: the blank check comes first.
    for (const std::string name : { "", "   ", " \t\r\n " }) {
        Fixture f;
        ProjectSettings s = FullSettings();
        s.ProjectName = name;
        bool called = false;
        // Neither the callback nor any file write happens; the only effect is the one warning.
        EXPECT_EQ(f.store.SaveProject(s, [&] { called = true; }), SaveOutcome::BlankName);
        EXPECT_FALSE(called);
        EXPECT_EQ(f.warnings,
            std::vector<std::string> { "Please enter a valid project title in the Step 1 - Basic tab!" });
        EXPECT_FALSE(fs::exists(f.file()));
    }
}

// A name is one line of plain text: the store refuses control characters wherever the name
// comes from (the window's save, new, rename), naming the rule, and writes nothing.
TEST(ProjectStore, NamesWithControlCharactersAreRefused)
{
    const std::string rule
        = "Please enter a project title without line breaks, tabs or other control characters!";
    // NUL is given with an explicit length of 5 so that it stays inside the name; DEL (0x7f) is
    // refused as well.
    for (const std::string& name : std::vector<std::string> { "a\nb", "a\r\nb", "line\r", "Tab\there",
             std::string("nul\0x", 5), "bell\x07", "esc\x1b[1m", "del\x7f" }) {
        const std::string what = testing::PrintToString(name);
        Fixture f;
        ProjectSettings s = FullSettings();
        // A valid project is saved first so the file exists and its bytes can be compared
        // afterwards.
        ASSERT_EQ(f.store.SaveProject(s), SaveOutcome::Written);
        const std::string before = ReadBytes(f.file());
        s.ProjectName = name;
        bool called = false;
        EXPECT_EQ(f.store.SaveProject(s, [&] { called = true; }), SaveOutcome::BadName) << what;
        EXPECT_FALSE(called) << what;
        EXPECT_EQ(f.store.CreateProject(s), SaveOutcome::BadName) << what;
        // SaveProject and CreateProject each warn once, so there are two warnings. RenameProject
        // throws instead, with the same rule as its message.
        EXPECT_EQ(f.warnings, std::vector<std::string>(2, rule)) << what;
        try {
            f.store.RenameProject("My Site", name);
            ADD_FAILURE() << what << ": renamed";
        } catch (const LeafwrightError& e) {
            EXPECT_EQ(std::string(e.what()), rule) << what;
        }
        EXPECT_EQ(ReadBytes(f.file()), before) << what;
    }
    // Letters outside ASCII, and the bytes from 128 up, are no control characters.
    Fixture f;
    ProjectSettings s;
    // Letters outside ASCII and a lone 0xff byte are accepted as they stand.
    s.ProjectName = "Caf\xc3\xa9 \xe2\x80\x94 \xff";
    EXPECT_EQ(f.store.SaveProject(s), SaveOutcome::Written);
}

// A build stamps LastRun into the section of the project it was started for. When that project
// was deleted or renamed meanwhile, the stamp must not bring back a section holding LastRun alone.
TEST(ProjectStore, WriteValueNeverMakesASection)
{
    Fixture f;
    ASSERT_EQ(f.store.SaveProject(FullSettings()), SaveOutcome::Written);
    // The section is found regardless of case, and true means the value was written.
    EXPECT_TRUE(f.store.WriteValue("my site", "LastRun", "now"));
    EXPECT_EQ(f.store.ListProjects().at(0).lastRun, "now");
    ASSERT_EQ(f.store.RenameProject("My Site", "Renamed"), SaveOutcome::Written);
    const std::string before = ReadBytes(f.file());
    // Once the project is renamed, its old name matches no section, so false is returned and the
    // file keeps every byte.
    EXPECT_FALSE(f.store.WriteValue("My Site", "LastRun", "later"));
    EXPECT_EQ(ReadBytes(f.file()), before);
    ASSERT_EQ(f.store.DeleteProject("Renamed"), SaveOutcome::Written);
    EXPECT_FALSE(f.store.WriteValue("Renamed", "LastRun", "later"));
    // After the last project is deleted the file is empty, and the stamp after that added nothing.
    EXPECT_EQ(ReadBytes(f.file()), "");
    EXPECT_TRUE(f.store.ListProjects().empty());
    EXPECT_TRUE(f.warnings.empty());
}

TEST(ProjectStore, BeforeWriteRunsBeforeTheFileIsTouched)
{
    Fixture f;
    // Starts true, so a callback that never runs fails the check too.
    bool existedDuringCallback = true;
    ProjectSettings s = FullSettings();
    EXPECT_EQ(
        f.store.SaveProject(s, [&] { existedDuringCallback = fs::exists(f.file()); }), SaveOutcome::Written);
    EXPECT_FALSE(existedDuringCallback);
    EXPECT_TRUE(fs::exists(f.file()));
}

TEST(ProjectStore, NameKeepsItsBlanksAndALaterCaseWritesTheSameSection)
{
    Fixture f;
    ProjectSettings s;
    // The blanks around the name are part of it, and É and é match regardless of case.
    s.ProjectName = " Café ";
    f.store.SaveProject(s);
    s.ProjectName = " CAFÉ ";
    s.Prefix = "second";
    f.store.SaveProject(s);
    const auto rows = f.store.ListProjects();
    ASSERT_EQ(rows.size(), 1u);
    // The second save finds the same section regardless of case. The header keeps the first
    // spelling, while the ProjectName key takes the second.
    EXPECT_EQ(rows[0].name, " Café "); // the header keeps the first save's case
    const ProjectSettings loaded = f.store.LoadProject(" café ");
    EXPECT_EQ(loaded.ProjectName, " CAFÉ ");
    EXPECT_EQ(loaded.Prefix, "second");
    EXPECT_TRUE(f.store.HasProject(" CAFÉ "));
    // "Café" without the blanks is another name.
    EXPECT_FALSE(f.store.HasProject("Café"));
}

TEST(ProjectStore, ListEncoding)
{
    struct Case {
        std::string text, encoded;
    };
    // Each CR LF pair is one "~$~" in both directions, including a break at the very end.
    const Case cases[] = {
        { "", "" },
        { "a\r\n\r\nb", "a~$~~$~b" },
        { "x\r\ny\r\n", "x~$~y~$~" },
        { "\r\n", "~$~" },
        { "no breaks", "no breaks" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeListValue(c.text), c.encoded);
        EXPECT_EQ(DecodeListValue(c.encoded), c.text);
    }
    // Typed marker characters come back as a line break.
    EXPECT_EQ(DecodeListValue("a~$~b"), "a\r\nb");
}

TEST(ProjectStore, MemoTextsLoadBackAsStoredWithLoneBreaksMadeWhole)
{
    struct Case {
        std::string typed, stored, loaded;
    };
    // A lone CR and a lone LF each become one full break, so "\r\n\n\r" gives three. A typed "~$~"
    // is stored as is and loads as a break, and Ctrl-Z is dropped.
    const Case cases[] = {
        { "a\r\n\r\nb", "a~$~~$~b", "a\r\n\r\nb" },
        { "typed ~$~ marker", "typed ~$~ marker", "typed \r\n marker" },
        { "lone\rcr", "lone~$~cr", "lone\r\ncr" }, { "lone\nlf\n", "lone~$~lf~$~", "lone\r\nlf\r\n" },
        { "mixed\r\n\n\r", "mixed~$~~$~~$~", "mixed\r\n\r\n\r\n" },
        { "ctrl\x1az", "ctrlz", "ctrlz" }, // a Ctrl-Z would end the file when read back
    };
    for (const auto& c : cases) {
        Fixture f;
        ProjectSettings s;
        s.ProjectName = "P";
        s.BottomLinks = c.typed;
        ASSERT_EQ(f.store.SaveProject(s), SaveOutcome::Written);
        // CR LF on both sides makes the search match the whole key line and nothing else.
        EXPECT_NE(ReadBytes(f.file()).find("\r\nBottomLinks=" + c.stored + "\r\n"), std::string::npos)
            << c.stored;
        EXPECT_EQ(f.store.LoadProject("P").BottomLinks, c.loaded);
    }
}

// Texts another program stored in an 8-bit encoding load as UTF-8, read as content files are,
// with one warning naming the file and the project; file names keep their bytes, which are their
// names on disk. A rewrite of that project stores UTF-8 and leaves every other section as it was.
TEST(ProjectStore, EightBitTextsLoadAsUtf8AndFileNamesAsStored)
{
    // HeaderTitle, HeaderSlogan, FeedsList and AffiliateCodes hold text, while ContentFile,
    // PageTemplate, OutputLocation and HeaderLogo hold file names. Both kinds are given bytes that
    // are not UTF-8.
    Fixture f;
    const std::string other = "[Other]\r\nHeaderTitle=Caf\xE9 \xA9 2026\r\nLastRun=x\r\n\r\n";
    WriteBytes(f.file(),
        "[Menu]\r\nProjectName=Menu\r\nContentFile=/t/caf\xE9.txt|/t/b.txt\r\nPageTemplate=/t/\xE9.html\r\n"
        "OutputLocation=/t/s\xE9\r\nFeedsList=http://a.example/\xE9~$~\r\nAffiliateCodes=\x93"
        "a\x94~$~b\r\n"
        "HeaderTitle=\xC0 la carte\r\nHeaderSlogan=Na\xC3\xAFve\r\nHeaderLogo=/t/l\xE9.png\r\n"
        "PublishTo=\r\n\r\n"
            + other);
    const ProjectSettings s = f.store.LoadProject("Menu");
    EXPECT_EQ(s.HeaderTitle, "\xC3\x80 la carte");
    // The slogan is kept although other fields in the section are not UTF-8, so each value is
    // judged on its own.
    EXPECT_EQ(s.HeaderSlogan, "Na\xC3\xAFve"); // UTF-8 already
    EXPECT_EQ(s.AffiliateCodes,
        "\xE2\x80\x9C"
        "a\xE2\x80\x9D\r\nb");
    // The final "~$~" after the one feed does not add an empty item.
    EXPECT_EQ(s.FeedsList, (std::vector<std::string> { "http://a.example/\xC3\xA9" }));
    EXPECT_EQ(s.ContentFile, "/t/caf\xE9.txt|/t/b.txt");
    EXPECT_EQ(s.PageTemplate, "/t/\xE9.html");
    EXPECT_EQ(s.OutputLocation, "/t/s\xE9");
    EXPECT_EQ(s.HeaderLogo, "/t/l\xE9.png");
    // One warning for the whole section, naming the file and the project.
    EXPECT_EQ(f.warnings,
        std::vector<std::string> {
            f.file().string() + ", project \"Menu\": not UTF-8, read as Windows-1252" });

    f.warnings.clear();
    // Another section loaded gives its own single warning.
    EXPECT_EQ(f.store.LoadProject("Other").HeaderTitle, "Caf\xC3\xA9 \xC2\xA9 2026");
    EXPECT_EQ(f.warnings.size(), 1u);
    // The rewrite stores the converted text as UTF-8 and the file names with their bytes
    // unchanged, and the Other section still ends the file byte for byte.
    ASSERT_EQ(
        f.store.UpdateProject("Menu", [](ProjectSettings& p) { p.Prefix = "m"; }), SaveOutcome::Written);
    const std::string after = ReadBytes(f.file());
    EXPECT_NE(after.find("\r\nHeaderTitle=\xC3\x80 la carte\r\n"), std::string::npos) << after;
    EXPECT_NE(after.find("\r\nContentFile=/t/caf\xE9.txt|/t/b.txt\r\n"), std::string::npos) << after;
    EXPECT_EQ(after.substr(after.size() - other.size()), other);
}

TEST(ProjectStore, FeedsListItemsAndTheFinalBreak)
{
    Fixture f;
    WriteBytes(
        f.file(), "[P]\r\nFeedsList=a~$~b\r\n[Q]\r\nFeedsList=a~$~b~$~\r\n[R]\r\nFeedsList=~$~~$~\r\n");
    EXPECT_EQ(f.store.LoadProject("P").FeedsList, (std::vector<std::string> { "a", "b" }));
    EXPECT_EQ(f.store.LoadProject("Q").FeedsList, (std::vector<std::string> { "a", "b" }));
    // Only one trailing break is dropped: "~$~~$~" still gives two empty items.
    EXPECT_EQ(f.store.LoadProject("R").FeedsList, (std::vector<std::string> { "", "" }));
}

TEST(ProjectStore, LineBreaksInOneLineValuesCantBreakTheFile)
{
    Fixture f;
    ProjectSettings s;
    s.ProjectName = "Safe";
    // Line breaks in a one-line value are stored as "~$~" and not turned back into breaks on load.
    // The file keeps one section, and the load returns the markers.
    s.HeaderTitle = "Title\r\n[Injected]\r\nLastRun=never";
    ASSERT_EQ(f.store.SaveProject(s), SaveOutcome::Written);
    const auto rows = f.store.ListProjects();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(f.store.LoadProject("Safe").HeaderTitle, "Title~$~[Injected]~$~LastRun=never");
}

TEST(ProjectStore, MissingProjectLoadsTheDefaults)
{
    Fixture f;
    f.store.SaveProject(FullSettings());
    ProjectSettings expected;
    expected.HeaderOnPage = "";
    // A missing project loads as a default ProjectSettings except that HeaderOnPage is empty, and
    // this adds no warning.
    EXPECT_EQ(f.store.LoadProject("Nobody"), expected);
}

TEST(ProjectStore, ListShowsEverySectionInFileOrderWithDefaults)
{
    Fixture f;
    // Zeta comes before Alpha in the result, so the list keeps file order rather than sorting. A
    // missing LastRun reads "N/A", a missing OutputLocation "", and a section without keys is
    // still listed.
    WriteBytes(f.file(),
        "[Zeta]\r\nLastRun=12/1/2026 10:00:00\r\nOutputLocation=/z/\r\n"
        "[Alpha]\r\nProjectName=Alpha\r\n"
        "[Empty]\r\n");
    const auto rows = f.store.ListProjects();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ((std::vector<std::string> { rows[0].name, rows[0].lastRun, rows[0].outputLocation }),
        (std::vector<std::string> { "Zeta", "12/1/2026 10:00:00", "/z/" }));
    EXPECT_EQ((std::vector<std::string> { rows[1].name, rows[1].lastRun, rows[1].outputLocation }),
        (std::vector<std::string> { "Alpha", "N/A", "" }));
    EXPECT_EQ(rows[2].name, "Empty");
    EXPECT_TRUE(f.store.HasProject("empty"));
}

TEST(ProjectStore, SaveSetsLastRunBackAndUnchangedSaveWritesNothing)
{
    Fixture f;
    f.store.SaveProject(FullSettings());
    f.store.WriteValue("my site", "LastRun", "12/15/2026 09:30:00");
    EXPECT_EQ(f.store.ListProjects()[0].lastRun, "12/15/2026 09:30:00"); // on disk already
    f.store.SaveProject(FullSettings());
    // Saving writes LastRun=N/A again, replacing the stamp.
    EXPECT_EQ(f.store.ListProjects()[0].lastRun, "N/A");

    struct stat before { };
    ::stat(f.file().c_str(), &before);
    EXPECT_EQ(f.store.SaveProject(FullSettings()), SaveOutcome::Written);
    struct stat after { };
    ::stat(f.file().c_str(), &after);
    // Saving unchanged settings reports Written, yet the inode is the same, so the file was not
    // replaced by a new one.
    EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST(ProjectStore, DeleteProject)
{
    Fixture f;
    ProjectSettings s;
    for (const char* name : { "One", "Two", "Three" }) {
        s.ProjectName = name;
        f.store.SaveProject(s);
    }
    // Deletion matches the name regardless of case and keeps the other sections in their order.
    f.store.DeleteProject("TWO");
    const auto rows = f.store.ListProjects();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "One");
    EXPECT_EQ(rows[1].name, "Three");

    struct stat before { };
    ::stat(f.file().c_str(), &before);
    f.store.DeleteProject("Nobody");
    struct stat after { };
    ::stat(f.file().c_str(), &after);
    // Deleting a name that is not there leaves the same inode and raises no warning.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_TRUE(f.warnings.empty());
}

TEST(ProjectStore, WriteFailureWarnsOnceAndKeepsTheOldFile)
{
    Fixture f;
    f.store.SaveProject(FullSettings());
    const std::string old = ReadBytes(f.file());
    ::chmod(f.file().c_str(), 0444);
    ProjectSettings changed = FullSettings();
    changed.Prefix = "other";
    EXPECT_EQ(f.store.SaveProject(changed), SaveOutcome::WriteFailed);
    f.store.WriteValue("My Site", "LastRun", "now");
    EXPECT_EQ(f.store.DeleteProject("My Site"), SaveOutcome::WriteFailed);
    // SaveProject, WriteValue and DeleteProject each warn once and the file keeps its old bytes;
    // WriteValue's result is not checked.
    EXPECT_EQ(f.warnings, std::vector<std::string>(3, ProjectsWarning(f.file()))); // one each
    EXPECT_EQ(ReadBytes(f.file()), old);
}

TEST(ProjectStore, UnreadableFileEndsEveryOperationWithAnErrorNamingIt)
{
    Fixture f;
    // A directory where the file should be makes every read fail, so each operation must throw
    // with this message.
    fs::create_directory(f.file());
    const std::string expected = "Cannot read file \"" + f.file().string() + "\": Is a directory";
    auto check = [&](const char* what, const std::function<void()>& op) {
        try {
            op();
            ADD_FAILURE() << what << ": no error";
        } catch (const LeafwrightError& e) {
            EXPECT_EQ(std::string(e.what()), expected) << what;
        }
    };
    bool rowAdded = false;
    check("save", [&] { f.store.SaveProject(FullSettings(), [&] { rowAdded = true; }); });
    // The callback ran before the read failed.
    EXPECT_TRUE(rowAdded); // the row stays in the list, as the window expects
    check("load", [&] { f.store.LoadProject("My Site"); });
    check("list", [&] { f.store.ListProjects(); });
    check("write value", [&] { f.store.WriteValue("My Site", "LastRun", "now"); });
    check("delete", [&] { f.store.DeleteProject("My Site"); });
    // No operation removed or replaced the directory.
    EXPECT_TRUE(fs::is_directory(f.file()));
}

TEST(ProjectStore, BadProjectsFilesLoseNothingOnTheNextSave)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> projectsBefore;
        // Sections that are no project yet must still be in the file after the save.
        std::vector<std::string> sectionsKept = {}; // beyond the projects: still in the file after the save
    };
    const Case cases[] = {
        { "no line end at the end", "[A]\r\nLastRun=x", { "A" } },
        { "lines before the first header", "junk\r\nk=v\r\n[A]\r\nLastRun=x\r\n", { "A" } },
        // What the rewrite leaves out stays in Projects.ini.bak.
        { "Ctrl-Z in the middle", "[A]\r\nLastRun=x\r\n\x1a[B]\r\nLastRun=y\r\n", { "A" } },
        // The later section of a name is no project, but the file keeps it.
        { "duplicate sections in different case", "[A]\r\nLastRun=x\r\n[a]\r\nLastRun=y\r\n", { "A" },
            { "[a]\r\nLastRun=y\r\n" } },
        // An editor may put a byte-order mark first: it hides no project.
        { "a UTF-8 byte-order mark", "\xef\xbb\xbf[A]\r\nLastRun=x\r\n\r\n[B]\r\nLastRun=y\r\n",
            { "A", "B" } },
        { "a byte-order mark and LF line ends", "\xef\xbb\xbf[A]\nLastRun=x\n", { "A" } },
    };
    for (const auto& c : cases) {
        Fixture f;
        WriteBytes(f.file(), c.bytes);
        std::vector<std::string> names;
        for (const auto& row : f.store.ListProjects())
            names.push_back(row.name);
        EXPECT_EQ(names, c.projectsBefore) << c.what;
        ProjectSettings s;
        s.ProjectName = "New";
        ASSERT_EQ(f.store.SaveProject(s), SaveOutcome::Written) << c.what;
        names.clear();
        for (const auto& row : f.store.ListProjects())
            names.push_back(row.name);
        std::vector<std::string> expected = c.projectsBefore;
        // The new project is listed last, after every project that was listed before.
        expected.push_back("New");
        EXPECT_EQ(names, expected) << c.what;
        // Saving "New" leaves the first project's LastRun as it was; a save resets only its own
        // section.
        EXPECT_EQ(f.store.ListProjects()[0].lastRun, "x") << c.what;
        for (const std::string& section : c.sectionsKept)
            EXPECT_NE(ReadBytes(f.file()).find(section), std::string::npos) << c.what;
        const fs::path backup = f.file().string() + ".bak";
        // Not every case makes a backup; when one exists it must hold the file exactly as it was
        // before the save.
        if (fs::exists(backup)) {
            EXPECT_EQ(ReadBytes(backup), c.bytes) << c.what;
        }
    }
}

TEST(ProjectStore, OlderSectionLoadsWithoutSiteAddressAndGainsItAtItsEnd)
{
    Fixture f;
    const std::string older = "[Old]\r\nProjectName=Old\r\nCharsPerPage=9\r\nLastRun=1/2/26 10:00:00\r\n\r\n";
    WriteBytes(f.file(), older);
    ProjectSettings s = f.store.LoadProject("Old");
    EXPECT_EQ(s.SiteAddress, "");
    EXPECT_EQ(s.AllPage, 0);
    // Loading an older section writes nothing back to the file.
    EXPECT_EQ(ReadBytes(f.file()), older);
    s.SiteAddress = "https://example.com/";
    ASSERT_EQ(f.store.SaveProject(s), SaveOutcome::Written);
    const std::string saved = ReadBytes(f.file());
    // The lines the section already had keep their place, with LastRun reset where it stood. The
    // missing keys are added after it in the usual order, ending with SiteAddress and AllPage
    // before the blank line.
    EXPECT_EQ(saved.substr(0, saved.find("LastRun=")), "[Old]\r\nProjectName=Old\r\nCharsPerPage=9\r\n");
    EXPECT_NE(saved.find("LastRun=N/A\r\nContentFile=\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("HeaderOnPage=\r\nSiteAddress=https://example.com/\r\nAllPage=0\r\n\r\n"),
        std::string::npos)
        << saved;
}

TEST(ProjectStore, UpdateProjectChangesOnlyWhatItIsToldInTheNamedSection)
{
    Fixture f;
    ProjectSettings a = FullSettings();
    ASSERT_EQ(f.store.SaveProject(a), SaveOutcome::Written);
    ProjectSettings b;
    b.ProjectName = "Other";
    ASSERT_EQ(f.store.SaveProject(b), SaveOutcome::Written);
    f.store.WriteValue("My Site", "LastRun", "yesterday");

    // The name matches regardless of case. The change is made to the loaded settings and saved,
    // which, as with SaveProject, resets LastRun to "N/A".
    EXPECT_EQ(f.store.UpdateProject("MY SITE", [](ProjectSettings& s) { s.HeaderTitle = "New"; }),
        SaveOutcome::Written);
    a.HeaderTitle = "New";
    EXPECT_EQ(f.store.LoadProject("My Site"), a);
    EXPECT_EQ(f.store.LoadProject("Other"), b);
    EXPECT_EQ(f.store.ListProjects()[0].lastRun, "N/A");

    const std::string before = ReadBytes(f.file());
    // A missing project throws, and an error thrown by the change itself comes through. Neither
    // writes to the file or raises a warning.
    EXPECT_THROW(f.store.UpdateProject("Missing", [](ProjectSettings&) {}), LeafwrightError);
    EXPECT_THROW(f.store.UpdateProject("Other", [](ProjectSettings&) { throw LeafwrightError("refused"); }),
        LeafwrightError);
    EXPECT_EQ(ReadBytes(f.file()), before);
    EXPECT_TRUE(f.warnings.empty());
}

TEST(ProjectStore, RenameKeepsThePlaceAndTheKeysAndRefusesClashes)
{
    Fixture f;
    ProjectSettings a = FullSettings();
    ASSERT_EQ(f.store.SaveProject(a), SaveOutcome::Written);
    ProjectSettings b;
    b.ProjectName = "Other";
    ASSERT_EQ(f.store.SaveProject(b), SaveOutcome::Written);
    f.store.WriteValue("My Site", "LastRun", "yesterday");

    EXPECT_EQ(f.store.RenameProject("my site", "Guide"), SaveOutcome::Written);
    const auto rows = f.store.ListProjects();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "Guide");
    // Unlike a save, a rename keeps LastRun and the section's place at the head of the list.
    EXPECT_EQ(rows[0].lastRun, "yesterday");
    a.ProjectName = "Guide";
    EXPECT_EQ(f.store.LoadProject("Guide"), a);
    EXPECT_FALSE(f.store.HasProject("My Site"));

    // A new name that differs only in case from the project's own is allowed.
    EXPECT_EQ(f.store.RenameProject("guide", "GUIDE"), SaveOutcome::Written);
    EXPECT_EQ(f.store.ListProjects()[0].name, "GUIDE");

    const std::string before = ReadBytes(f.file());
    // A missing source, a name taken by another project regardless of case, and a blank name each
    // throw and leave the file's bytes as they were.
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>> {
             { "Missing", "X" }, { "GUIDE", "other" }, { "GUIDE", "  " } })
        EXPECT_THROW(f.store.RenameProject(from, to), LeafwrightError) << from << " -> " << to;
    EXPECT_EQ(ReadBytes(f.file()), before);
}
