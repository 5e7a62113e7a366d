/*
 * Tests of BuildPages, the whole build of a site from project settings, and of its helpers
 * ProgressPercent and ParseWholeNumber. Each fixture test starts from a temporary folder holding
 * an app folder with RSS.INI and Projects.ini, a content file, a template and settings that cut
 * four characters per page into p1.html, p2.html and so on. A test changes settings or files,
 * builds, and reads back the reporter's warnings, progress and events, the files in the output
 * folder and the project's LastRun stamp. The reporter's onEvents hook runs code between pages,
 * which tests use to change files, cancel, fail or start a second build mid-way. Cases that could
 * hang run in a forked child.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "RecordingBuildReporter.h"
#include "TestSupport.h"
#include "base/LeafwrightError.h"
#include "builder/PageBuilder.h"
#include "store/ProjectFields.h"
#include "store/ProjectStore.h"

using namespace leafwright;

namespace fs = std::filesystem;
using V = std::vector<std::string>;

namespace {

// An app folder with RSS.INI and a saved project "Site" whose LastRun is "old", a content
// file, a template and an output folder.
class PageBuilderTest : public ::testing::Test {
protected:
    // Every test starts from these files and settings; a test that needs other values overwrites
    // them after SetUp and before its first Build.
    void SetUp() override
    {
        // RSS.INI's text becomes each page's feed block, so with %RSS% in the template a page's
        // feed reads back as the feed's name in brackets, as in "[a]".
        WriteBytes(app / "RSS.INI", "[%RSSURL%]");
        // LastRun=old lets a test tell whether the build got as far as stamping the project: a
        // check leaves "old", a build past the checks replaces it.
        WriteBytes(app / "Projects.ini", "[Site]\r\nProjectName=Site\r\nLastRun=old\r\n");
        // The page's article, a bar, then its navigation links; the pages read back end in CR LF.
        WriteBytes(dir / "template.html", "%ARTICLE%|%PAGES%\n");
        // Eight letters and a line break: at four characters per page that is abcd, efgh and a
        // third page holding only the line break, written as <br>.
        WriteBytes(dir / "content.txt", "abcdefgh\n");
        s.ProjectName = "Site";
        s.ContentFile = (dir / "content.txt").string();
        s.PageTemplate = (dir / "template.html").string();
        s.OutputLocation = out.string();
        // Kept as text because the build parses it itself; "0", a negative number, letters or a
        // blank stop the build as a check.
        s.CharsPerPage = "4";
        // PrefixType 1 names pages by number after the prefix; PrefixType 0 names them after their
        // own text.
        s.PrefixType = 1;
        s.Prefix = "p";
    }

    // The reporter is the fixture's own and keeps its warnings, progress and events across calls,
    // so tests that build more than once clear or reset what they compare.
    BuildResult Build() { return BuildPages(s, "Site", app, reporter); }

    // Reads Projects.ini afresh on each call; at(0) since the fixture saves one project only.
    std::string LastRun() const { return ProjectStore(app, {}).ListProjects().at(0).lastRun; }

    std::string Page(const std::string& name) const { return ReadBytes(out / name); }

    // Top-level names only, sorted so the comparison does not rest on the order the folder lists
    // them in; an empty list when the build never made the output folder.
    V OutputFiles() const
    {
        V names;
        if (fs::exists(out))
            for (const auto& e : fs::directory_iterator(out))
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // dir must stay declared first: app and out are built from it, and members are initialised in
    // declaration order.
    TempFolder dir;
    fs::path app = dir / "app";
    fs::path out = dir / "site";
    ProjectSettings s;
    RecordingBuildReporter reporter;
};

} // namespace

// Percentages of h out of n with halves rounded to even: 1 of 8 is 12.5, giving 12; 3 of 8 is
// 37.5, giving 38; 5 of 8 is 62.5, giving 62.
TEST(PageBuilderHelpers, ProgressRoundsHalfToEven)
{
    const std::vector<int> three = { ProgressPercent(1, 3), ProgressPercent(2, 3), ProgressPercent(3, 3) };
    EXPECT_EQ(three, (std::vector<int> { 33, 67, 100 }));
    std::vector<int> eight;
    for (int h = 1; h <= 8; ++h)
        eight.push_back(ProgressPercent(h, 8));
    EXPECT_EQ(eight, (std::vector<int> { 12, 25, 38, 50, 62, 75, 88, 100 }));
    EXPECT_EQ(ProgressPercent(1, 200), 0); // 0.5 -> 0
    EXPECT_EQ(ProgressPercent(3, 200), 2); // 1.5 -> 2
}

// Only an optional sign followed by decimal digits, within a 32-bit int, is a whole number:
// 2147483647 and -2147483648 pass, one past either fails, and so does any space, a second sign, a
// hex prefix, a point, an empty string or a lone sign.
TEST(PageBuilderHelpers, WholeNumbers)
{
    struct Case {
        std::string text;
        bool ok;
        long long value;
    };
    const Case cases[] = {
        { "12", true, 12 },
        { "+3", true, 3 },
        { "-3", true, -3 },
        { "0", true, 0 },
        { "007", true, 7 },
        { "2147483647", true, 2147483647 },
        { "2147483648", false, 0 },
        { "-2147483648", true, -2147483647 - 1 },
        { "-2147483649", false, 0 },
        { "99999999999999999999", false, 0 },
        { "+-3", false, 0 },
        { "--3", false, 0 },
        { "0x10", false, 0 },
        { "", false, 0 },
        { "abc", false, 0 },
        { "1.5", false, 0 },
        { " 4", false, 0 },
        { "4 ", false, 0 },
        { "-", false, 0 },
    };
    for (const auto& c : cases) {
        long long v = 0;
        EXPECT_EQ(ParseWholeNumber(c.text, v), c.ok) << c.text;
        // The value is compared only where the parse succeeds, since these cases set nothing for a
        // failed one.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

// Each bad setting stops the build with exactly one warning and leaves LastRun at "old". A missing
// template or one that is a folder is named on a second line of the message; a blank template
// gives the message alone.
TEST_F(PageBuilderTest, ChecksStopTheBuildBeforeTheStamp)
{
    struct Case {
        std::string chars, header, templ, message;
    };
    // Saved because the loop overwrites s.PageTemplate in every case.
    const std::string templ = s.PageTemplate;
    const Case cases[] = {
        { "0", "1", templ, kCharsPerPageMessage },
        { "-3", "1", templ, kCharsPerPageMessage },
        { "abc", "1", templ, kCharsPerPageMessage },
        { "", "1", templ, kCharsPerPageMessage },
        { "4", "", templ, kHeaderOnPageMessage },
        { "4", "-1", templ, kHeaderOnPageMessage },
        { "4", "x", templ, kHeaderOnPageMessage },
        { "4", "1", (dir / "missing.html").string(),
            std::string(kTemplateMessage) + "\n" + (dir / "missing.html").string() },
        { "4", "1", dir.path().string(), std::string(kTemplateMessage) + "\n" + dir.path().string() },
        { "4", "1", "", kTemplateMessage },
    };
    for (const auto& c : cases) {
        s.CharsPerPage = c.chars;
        s.HeaderOnPage = c.header;
        s.PageTemplate = c.templ;
        // The reporter is shared by all cases, so each case compares only its own warning.
        reporter.warnings.clear();
        const BuildResult r = Build();
        EXPECT_EQ(r.status, BuildStatus::Stopped) << c.message;
        EXPECT_EQ(reporter.warnings, V { c.message });
        EXPECT_EQ(LastRun(), "old");
    }
    // Across all ten stopped builds nothing was reported as information and no output folder was
    // made.
    EXPECT_TRUE(reporter.information.empty());
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(PageBuilderTest, BlankOutputFolderIsACheckLikeTheOthers)
{
    // Spaces, tabs and line breaks alone count as a blank folder.
    for (const char* blank : { "", " ", "\t \r\n" }) {
        s.OutputLocation = blank;
        reporter.warnings.clear();
        EXPECT_EQ(Build().status, BuildStatus::Stopped);
        EXPECT_EQ(reporter.warnings, V { kOutputNotSetMessage });
        EXPECT_EQ(LastRun(), "old");
    }
    EXPECT_TRUE(reporter.information.empty());
    EXPECT_TRUE(reporter.progress.empty());
    // The checks keep their order: a bad template is reported before the blank folder.
    s.PageTemplate = (dir / "missing.html").string();
    // With both a missing template and a blank folder, only the template's warning shows: the
    // checks stop at the first that fails.
    reporter.warnings.clear();
    EXPECT_EQ(Build().status, BuildStatus::Stopped);
    EXPECT_EQ(reporter.warnings, V { std::string(kTemplateMessage) + "\n" + s.PageTemplate });
}

// Content that is missing or empty passes the checks but yields no page: the build stops after
// stamping LastRun and before making the output folder, and the warning names the missing file
// only, not the empty one.
TEST_F(PageBuilderTest, NoContentStopsAfterTheStamp)
{
    s.ContentFile = (dir / "missing.txt").string() + "|" + (dir / "empty.txt").string();
    // Written after the setting; the file only has to exist by the time Build runs.
    WriteBytes(dir / "empty.txt", "");
    EXPECT_EQ(Build().status, BuildStatus::Stopped);
    EXPECT_EQ(reporter.warnings, V { std::string(kNoPagesMessage) + "\n" + (dir / "missing.txt").string() });
    EXPECT_NE(LastRun(), "old");
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(PageBuilderTest, BuildsPagesNavigationAndIndex)
{
    const BuildResult r = Build();
    EXPECT_EQ(r.status, BuildStatus::Built);
    EXPECT_EQ(r.pageCount, 3);
    EXPECT_EQ(reporter.information, V { "Approximately 3 page(s) were created." });
    EXPECT_TRUE(reporter.warnings.empty());
    // Progress starts at 0, takes ProgressPercent after each of the three pages, and returns to 0
    // at the end; one event per page.
    EXPECT_EQ(reporter.progress, (std::vector<int> { 0, 33, 67, 100, 0 }));
    EXPECT_EQ(reporter.events, 3);
    EXPECT_NE(LastRun(), "old");
    EXPECT_FALSE(LastRun().empty());

    EXPECT_EQ(OutputFiles(), (V { "Images", "index.html", "p1.html", "p2.html", "p3.html" }));
    EXPECT_EQ(Page("p1.html"), "abcd|<a href=\"p2.html\">Next Page >></a>\r\n");
    EXPECT_EQ(Page("p2.html"),
        "efgh|<a href=\"p1.html\"><< Previous Page</a>&nbsp;&nbsp;&nbsp;&nbsp;"
        "<a href=\"p3.html\">Next Page >></a>\r\n");
    EXPECT_EQ(Page("p3.html"), "<br>|<a href=\"p2.html\"><< Previous Page</a>\r\n");
    EXPECT_NE(Page("index.html").find(">Page #3</a>"), std::string::npos);
    // The index page comes from the same template with the table of pages as its article and an
    // empty %PAGES%, so its last 11 bytes are "</table>", the bar and CR LF.
    EXPECT_EQ(Page("index.html").substr(Page("index.html").size() - 11), "</table>|\r\n");
}

TEST_F(PageBuilderTest, ProgressOverEightPages)
{
    // The intake adds CR LF, nine characters, yet with one per page the pair stays one page, so
    // eight pages are made.
    s.CharsPerPage = "1"; // "abcdefg" + "\r\n": 9 characters, but the line break stays whole
    WriteBytes(dir / "content.txt", "abcdefg");
    Build();
    // Progress for pages 1 to 7 is h out of the nine characters (4 of 9 is 44.4, giving 44; 5 of 9
    // is 55.6, giving 56), and the last page shows 100; the message counts the eight pages made.
    EXPECT_EQ(reporter.progress, (std::vector<int> { 0, 11, 22, 33, 44, 56, 67, 78, 100, 0 }));
    EXPECT_EQ(reporter.events, 8);
    EXPECT_EQ(reporter.information, (V { PagesCreatedMessage(8) }));
}

TEST_F(PageBuilderTest, FeedsRotateAndTheHeaderShowsOnEveryNthPage)
{
    WriteBytes(dir / "logo.png", "PNG");
    WriteBytes(dir / "content.txt", "1234567");
    s.CharsPerPage = "1";
    s.HeaderLogo = (dir / "logo.png").string();
    s.HeaderOnPage = "3";
    s.FeedsList = { "a", "b", "c" };
    WriteBytes(dir / "template.html", "%RSS%%HEADERIMAGE%%ARTICLE%");
    Build();
    // "1234567\r\n": 8 pages, the last one the whole line break.
    const V feeds = { "a", "b", "c", "a", "b", "c", "a", "b" };
    const V articles = { "1", "2", "3", "4", "5", "6", "7", "<br>" };
    for (std::size_t h = 1; h <= 8; ++h) {
        // HeaderOnPage "3" puts the logo on every third page only: pages 3 and 6 of the eight.
        const std::string header = h % 3 == 0 ? "Images/logo.png" : "";
        const std::string article = articles[h - 1];
        EXPECT_EQ(
            Page("p" + std::to_string(h) + ".html"), "[" + feeds[h - 1] + "]\r\n" + header + article + "\r\n")
            << h;
    }
    EXPECT_EQ(Page("Images/logo.png"), "PNG");
    // The index opens with the first feed and the logo whatever HeaderOnPage says: 5 bytes of feed
    // line, 15 of logo path and the start of the table make the 24 compared.
    EXPECT_EQ(Page("index.html").substr(0, 24), "[a]\r\nImages/logo.png<tab");

    // With "0" no page shows the logo, yet the index still does.
    s.HeaderOnPage = "0";
    Build();
    EXPECT_EQ(Page("p3.html"), "[c]\r\n3\r\n");
    EXPECT_EQ(Page("index.html").substr(0, 24), "[a]\r\nImages/logo.png<tab");
}

// Named by text, a page takes the prefix, "_" and its words with each character unfit for a name
// as "_"; a name already taken gets "_2". The last page's "tomatoes<br> CR LF" becomes
// "tomatoes_br____".
TEST_F(PageBuilderTest, NamesByTextNeverShareAFile)
{
    s.PrefixType = 0;
    s.Prefix = "guide";
    s.ContentType = 1;
    s.CharsPerPage = "3";
    WriteBytes(dir / "content.txt", "How to grow How to grow tomatoes");
    Build();
    // Words: How to grow How to grow tomatoes<br> CR LF; the second page opens with the same words.
    EXPECT_EQ(OutputFiles(),
        (V { "Images", "guide_How_to_grow.html", "guide_How_to_grow_2.html", "guide_tomatoes_br____.html",
            "index.html" }));
    EXPECT_EQ(Page("guide_How_to_grow_2.html"),
        "How to grow|<a href=\"guide_How_to_grow.html\"><< Previous Page</a>&nbsp;&nbsp;&nbsp;&nbsp;"
        "<a href=\"guide_tomatoes_br____.html\">Next Page >></a>\r\n");

    // Cut by characters, each page is named after its own text.
    fs::remove_all(out);
    s.ContentType = 0;
    s.CharsPerPage = "10";
    s.Prefix = "";
    WriteBytes(dir / "content.txt", "one two ab\nc d e f g");
    Build();
    // With an empty prefix the joining "_" still leads each name; the second page opens with the
    // line break, so its name starts "__br_".
    EXPECT_EQ(
        OutputFiles(), (V { "Images", "__br_c_d_e.html", "_g_br_.html", "_one_two_ab.html", "index.html" }));
}

// An absolute prefix would put the pages beside the temporary folder; its slashes become "_" so
// they land inside the output folder instead.
TEST_F(PageBuilderTest, PageNamesStayInsideTheOutputFolder)
{
    // "/" and NUL become "_", and so do the leading dots of a name that starts with "..".
    const struct {
        std::string prefix;
        V files;
    } cases[] = {
        { (dir / "escaped-").string(), { "Images", "index.html" } },
        { "../../dotdot-",
            { "Images", "___.._dotdot-1.html", "___.._dotdot-2.html", "___.._dotdot-3.html", "index.html" } },
        { "..", { "Images", "__1.html", "__2.html", "__3.html", "index.html" } },
        { std::string("a\0b", 3), { "Images", "a_b1.html", "a_b2.html", "a_b3.html", "index.html" } },
    };
    for (const auto& c : cases) {
        fs::remove_all(out);
        s.Prefix = c.prefix;
        EXPECT_EQ(Build().status, BuildStatus::Built);
        V files = c.files;
        // The absolute case lists only the fixed names; its three page names depend on where the
        // temporary folder is, so they are built here: the leading "_" stands for the root's
        // slash, and every other slash becomes "_".
        if (files.size() == 2) {
            const std::string stem = dir.path().relative_path().string() + "/escaped-";
            std::string flat = "_" + stem;
            for (char& ch : flat)
                ch = ch == '/' ? '_' : ch;
            for (int h = 1; h <= 3; ++h)
                files.push_back(flat + std::to_string(h) + ".html");
            std::sort(files.begin(), files.end());
        }
        EXPECT_EQ(OutputFiles(), files) << c.prefix;
        // None of the prefixes may leave a page where an unescaped one would have put it.
        EXPECT_FALSE(fs::exists(dir / "escaped-1.html"));
        EXPECT_FALSE(fs::exists(dir.path().parent_path().parent_path() / "dotdot-1.html"));
    }
}

TEST_F(PageBuilderTest, LongNamesByTextFitAFileName)
{
    // A 300-character address opens two pages: both names are cut to 255 bytes, so the second
    // (whose word ends in "<br>") meets the first and still gets its page number, and the
    // index page is written.
    const std::string url = "https://example.com/" + std::string(280, 'a');
    // The address is 20 characters plus 280, so 300; the stem with its leading "_" is 301, longer
    // than a file name may be.
    WriteBytes(dir / "content.txt", url + " " + url);
    s.PrefixType = 0;
    s.Prefix = "";
    s.ContentType = 1;
    s.CharsPerPage = "1";
    EXPECT_EQ(Build().status, BuildStatus::Built);
    const std::string stem = "_https___example_com_" + std::string(280, 'a');
    // The first name is 250 bytes plus ".html", 255 in all; the second page's text cuts to the
    // same 250, so its number is added and the stem shortened to 248 to keep "_2.html" within 255.
    EXPECT_EQ(OutputFiles(),
        (V { "Images", "___.html", stem.substr(0, 248) + "_2.html", stem.substr(0, 250) + ".html",
            "index.html" }));
}

// The whole-article page is named as the pages are, so that it too stays inside the output
// folder whatever the prefix, and the pages' link to it reaches it.
TEST_F(PageBuilderTest, TheWholeArticlePageIsNamedAsThePagesAreAndLinkedRight)
{
    WriteBytes(dir / "template.html", "%ARTICLE%|%ALLPAGE%\n");
    // A file beside the output folder that an absolute prefix left as it stands would overwrite;
    // its bytes are checked after all cases.
    WriteBytes(dir / "important-all.html", "keep");
    s.AllPage = 1;
    std::string absolute = (dir / "important-").string();
    // An absolute prefix is expected back with every "/" as "_", as the pages are named.
    std::replace(absolute.begin(), absolute.end(), '/', '_');
    const struct {
        std::string prefix, stem, link;
    } cases[] = {
        { "../esc-", "___esc-", "___esc-all.html" },
        { (dir / "important-").string(), absolute, absolute + "all.html" },
        { "sub/", "sub_", "sub_all.html" },
        { "a b&", "a b&", "a%20b%26all.html" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        fs::remove_all(out);
        s.Prefix = c.prefix;
        ASSERT_EQ(Build().status, BuildStatus::Built);
        V expected { "Images", "index.html" };
        for (const char* page : { "1", "2", "3", "all" })
            expected.push_back(c.stem + page + ".html");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(OutputFiles(), expected);
        // The whole-article page holds the full article and an empty %ALLPAGE%, since it links to
        // no other page.
        EXPECT_EQ(Page(c.stem + "all.html"), "abcdefgh<br>|\r\n");
        EXPECT_EQ(Page(c.stem + "1.html"),
            "abcd|<a href=\"" + c.link + "\">Read the whole article on one page</a>\r\n");
    }
    EXPECT_EQ(ReadBytes(dir / "important-all.html"), "keep");
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "esc-all.html"));
}

// A prefix leaves room for the page numbers and "all.html" after it; a longer one stops the
// build as a check, naming the value, before anything is stamped or written.
TEST_F(PageBuilderTest, APrefixTooLongForThePageNamesIsACheck)
{
    // With AllPage set the build also writes the "all.html" page, the longest name the prefix must
    // leave room for.
    s.AllPage = 1;
    s.Prefix = std::string(231, 'x');
    EXPECT_EQ(Build().status, BuildStatus::Stopped);
    EXPECT_EQ(reporter.warnings,
        V { "The page name prefix \"" + s.Prefix + "\" is too long: it may hold at most 230 bytes." });
    EXPECT_EQ(LastRun(), "old");
    EXPECT_FALSE(fs::exists(out));

    // One byte shorter, at 230, the build goes ahead and every name takes the prefix whole.
    s.Prefix.pop_back();
    reporter.warnings.clear();
    EXPECT_EQ(Build().status, BuildStatus::Built);
    EXPECT_EQ(OutputFiles(),
        (V { "Images", "index.html", s.Prefix + "1.html", s.Prefix + "2.html", s.Prefix + "3.html",
            s.Prefix + "all.html" }));
}

// The logo's copy in Images replaces a link of its name instead of writing through it, and is
// never written into an Images folder that is a link to somewhere else.
TEST_F(PageBuilderTest, TheLogosCopyNeverWritesThroughALink)
{
    // Each round puts a link named like the logo's copy in Images, pointing at notes.txt; a copy
    // written in place through either kind of link would change notes.txt, so the build must
    // replace the name with a file of its own.
    WriteBytes(dir / "logo.png", "PNG");
    s.HeaderLogo = (dir / "logo.png").string();
    const fs::path copy = out / "Images" / "logo.png";
    const struct {
        const char* label;
        std::function<void()> arrange;
    } links[] = {
        { "symbolic link", [&] { fs::create_symlink(dir / "notes.txt", copy); } },
        { "hard link", [&] { fs::create_hard_link(dir / "notes.txt", copy); } },
    };
    for (const auto& link : links) {
        SCOPED_TRACE(link.label);
        fs::remove_all(out);
        fs::create_directories(out / "Images");
        WriteBytes(dir / "notes.txt", "my notes");
        link.arrange();
        EXPECT_EQ(Build().status, BuildStatus::Built);
        EXPECT_EQ(ReadBytes(dir / "notes.txt"), "my notes");
        EXPECT_EQ(ReadBytes(copy), "PNG");
        // symlink_status looks at the name itself, so this holds only when the link was replaced
        // by a plain file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(copy)));
    }

    fs::remove_all(out);
    fs::create_directories(out);
    WriteBytes(dir / "elsewhere" / "logo.png", "theirs");
    // Here Images itself is a link to another folder holding a logo of the same name.
    fs::create_directory_symlink(dir / "elsewhere", out / "Images");
    try {
        Build();
        FAIL() << "no error";
    } catch (const LeafwrightError& e) {
        EXPECT_EQ(std::string(e.what()),
            "Cannot open folder \"" + (out / "Images").string()
                + "\": it is a symbolic link; only a folder of the site's own is written into");
    }
    EXPECT_EQ(ReadBytes(dir / "elsewhere" / "logo.png"), "theirs");
    // The build throws before writing anything: the folder holds only the Images link, and the
    // other logo keeps its bytes.
    EXPECT_EQ(OutputFiles(), V { "Images" }) << "nothing written";
}

TEST_F(PageBuilderTest, RebuildReplacesEveryFile)
{
    Build();
    WriteBytes(dir / "content.txt", "ABCDEFGH\n");
    // A second build with other content rewrites the pages even though names and page count stay
    // the same.
    Build();
    EXPECT_EQ(Page("p1.html"), "ABCD|<a href=\"p2.html\">Next Page >></a>\r\n");
    EXPECT_EQ(Page("p3.html"), "<br>|<a href=\"p2.html\"><< Previous Page</a>\r\n");
}

TEST_F(PageBuilderTest, RebuildWritesOnlyThePagesThatChange)
{
    Build();
    // Every file a day older, so that a write shows in its time whatever the clock's grain.
    const auto age = [&] {
        std::map<std::string, std::pair<ino_t, time_t>> stamps;
        for (const std::string& name : OutputFiles()) {
            const fs::path file = out / name;
            struct stat st { };
            EXPECT_EQ(::stat(file.c_str(), &st), 0);
            // The access time is kept as it was; only the modification time moves.
            const timespec times[2] = { st.st_atim, { st.st_mtim.tv_sec - 86400, 0 } };
            EXPECT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
            stamps[name] = { st.st_ino, st.st_mtim.tv_sec - 86400 };
        }
        return stamps;
    };
    const auto changed = [&](const std::map<std::string, std::pair<ino_t, time_t>>& before) {
        V names;
        for (const auto& [name, stamp] : before) {
            struct stat st { };
            EXPECT_EQ(::stat((out / name).c_str(), &st), 0);
            // A changed file is a new one renamed over the old; an untouched one keeps both.
            if (st.st_ino != stamp.first || st.st_mtim.tv_sec != stamp.second)
                names.push_back(name);
        }
        return names;
    };

    auto before = age();
    Build();
    // A build over unchanged inputs writes nothing.
    EXPECT_EQ(changed(before), V {});

    // A keyword found on page 2 only.
    s.KeywordLinks = "FG,fg.html|fg";
    before = age();
    Build();
    EXPECT_EQ(changed(before), V { "p2.html" });
    EXPECT_EQ(Page("p2.html"),
        "e<a href=\"fg.html\">fg</a>h|<a href=\"p1.html\"><< Previous Page</a>&nbsp;&nbsp;&nbsp;&nbsp;"
        "<a href=\"p3.html\">Next Page >></a>\r\n");

    // A longer content: the old last page gets a next page, and two new pages come.
    WriteBytes(dir / "content.txt", "abcdefgh\nijklmn\n");
    before = age();
    Build();
    // Page 3 changes as it gains text and a next link, and the index lists more pages; pages 4 and
    // 5 are new and not among the names recorded before, so they are not listed here.
    EXPECT_EQ(changed(before), (V { "index.html", "p3.html" }));
    EXPECT_EQ(
        OutputFiles(), (V { "Images", "index.html", "p1.html", "p2.html", "p3.html", "p4.html", "p5.html" }));
}

TEST_F(PageBuilderTest, TemplateChangedDuringTheBuildShowsFromTheNextPage)
{
    // Each row: how the template changes while page 2 is made.
    const struct {
        const char* how;
        // Each row changes the template when the reporter has seen two events, that is between
        // page 2 and page 3.
        std::function<void(const fs::path&)> change;
    } rows[] = {
        { "written in place, same size", [](const fs::path& t) { WriteBytes(t, "%ARTICLE%!%PAGES%\n"); } },
        { "replaced by rename",
            [](const fs::path& t) {
                WriteBytes(t.string() + ".new", "%ARTICLE%!%PAGES%\n");
                fs::rename(t.string() + ".new", t);
            } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.how);
        WriteBytes(dir / "template.html", "%ARTICLE%|%PAGES%\n");
        // The hook keeps a reference to this row, which lives through the Build below.
        reporter.onEvents = [&](int events) {
            if (events == 2)
                row.change(dir / "template.html");
        };
        // Reset so the event count starts from zero in every row; page 1 must keep the old
        // template and page 3 take the new one.
        reporter.events = 0;
        Build();
        EXPECT_EQ(Page("p1.html"), "abcd|<a href=\"p2.html\">Next Page >></a>\r\n");
        EXPECT_EQ(Page("p3.html"), "<br>!<a href=\"p2.html\"><< Previous Page</a>\r\n");
    }
}

TEST_F(PageBuilderTest, ASecondBuildCannotStartWhileOneRuns)
{
    std::string refused;
    // A build started from inside the running one, on each page's event, must throw with
    // kBuildRunningMessage instead of running.
    reporter.onEvents = [&](int) {
        try {
            RecordingBuildReporter inner;
            BuildPages(s, "Site", app, inner);
        } catch (const LeafwrightError& e) {
            refused = e.what();
        }
    };
    EXPECT_EQ(Build().status, BuildStatus::Built);
    EXPECT_EQ(refused, kBuildRunningMessage);
    // The guard is released on every path: a check, a failure.
    reporter.onEvents = nullptr;
    // A blank output folder is a check that stops the build; the next build can only start if that
    // path released the guard.
    s.OutputLocation = "";
    EXPECT_EQ(Build().status, BuildStatus::Stopped);
    s.OutputLocation = out.string();
    // With RSS.INI gone the build throws; the build after it succeeding shows the guard was
    // released on the failure too.
    fs::rename(app / "RSS.INI", app / "RSS.away");
    EXPECT_THROW(Build(), LeafwrightError);
    fs::rename(app / "RSS.away", app / "RSS.INI");
    EXPECT_EQ(Build().status, BuildStatus::Built);
}

TEST_F(PageBuilderTest, FailuresNameTheFile)
{
    // The message must name both the missing RSS.INI and the system's reason for the failure.
    fs::remove(app / "RSS.INI");
    try {
        Build();
        FAIL() << "no error";
    } catch (const LeafwrightError& e) {
        EXPECT_NE(std::string(e.what()).find((app / "RSS.INI").string()), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("No such file"), std::string::npos) << e.what();
    }

    WriteBytes(app / "RSS.INI", "");
    WriteBytes(dir / "file", "");
    // The output folder lies under a regular file, so it cannot be made, and the message names it.
    s.OutputLocation = (dir / "file" / "site").string();
    try {
        Build();
        FAIL() << "no error";
    } catch (const LeafwrightError& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot create folder \"" + s.OutputLocation), std::string::npos)
            << e.what();
    }
}

// A build stopped part way, by a cancel (as the window's Cancel ends it, between pages) or by a
// failure, leaves the output folder as it was, whichever thread writes the pages: no trace of
// it where there was no folder, and over an earlier build that site byte for byte, its stamp
// still telling the next build that nothing needs writing.
TEST_F(PageBuilderTest, AStoppedBuildLeavesTheFolderAsItWas)
{
    WriteBytes(dir / "logo.png", "logo");
    s.HeaderLogo = (dir / "logo.png").string();
    s.AllPage = 1;
    s.SiteAddress = "https://example.org/";
    const struct {
        const char* how;
        std::function<void()> stop;
    } stops[] = {
        { "cancelled", [] { throw OperationCancelled(); } },
        { "failed", [&] { fs::remove(s.PageTemplate); } },
    };
    // Every stop is tried with the pages written on the building thread and on a background one.
    for (const PageWriting writer : { PageWriting::Inline, PageWriting::Background })
        for (const auto& stop : stops) {
            SCOPED_TRACE(
                std::string(stop.how) + (writer == PageWriting::Inline ? ", inline" : ", background"));
            fs::remove_all(out);
            WriteBytes(dir / "template.html", "%ARTICLE%|%PAGES%\n");
            WriteBytes(dir / "content.txt", "abcdefgh\n");
            // Stops the build when the reporter has seen the given number of events, then clears
            // the hook and writes the template back, since the failing stop removed it.
            const auto buildStoppedAt = [&](int page) {
                reporter.onEvents = [&](int events) {
                    if (events == page)
                        stop.stop();
                };
                reporter.events = 0;
                EXPECT_THROW(BuildPages(s, "Site", app, reporter, { false, writer }), LeafwrightError);
                reporter.onEvents = nullptr;
                WriteBytes(dir / "template.html", "%ARTICLE%|%PAGES%\n");
            };
            buildStoppedAt(2);
            // Stopped at page 2 with no folder before: no output folder at all is left.
            EXPECT_FALSE(fs::exists(out));

            ASSERT_EQ(BuildPages(s, "Site", app, reporter, { false, writer }).status, BuildStatus::Built);
            const auto before = FilesUnder(out);
            // Three pages, the index, the one-page version, the logo, sitemap.xml and robots.txt.
            ASSERT_EQ(before.size(), 8u);
            // Every page changes and two are added; the logo too.
            WriteBytes(dir / "content.txt", "ABCDEFGHIJKLMNOP\n");
            WriteBytes(dir / "logo.png", "another logo");
            buildStoppedAt(4);
            EXPECT_EQ(FilesUnder(out), before);
            WriteBytes(dir / "content.txt", "abcdefgh\n");
            WriteBytes(dir / "logo.png", "logo");
            // With the inputs as they were, the stamp left by the earlier full build still says
            // nothing needs writing.
            EXPECT_TRUE(BuildPages(s, "Site", app, reporter, { false, writer }).unchanged);
        }
}

TEST_F(PageBuilderTest, AFileInTheWayIsAnErrorNamingIt)
{
    // A folder stands where page 2 should go, with a file inside it.
    fs::create_directories(out / "p2.html");
    WriteBytes(out / "p2.html" / "keep", "x");
    try {
        Build();
        FAIL() << "no error";
    } catch (const LeafwrightError& e) {
        EXPECT_NE(std::string(e.what()).find((out / "p2.html").string()), std::string::npos) << e.what();
    }
    // Page 1 is not written even though it comes before the page that clashes, and the folder's
    // file keeps its bytes.
    EXPECT_FALSE(fs::exists(out / "p1.html"));
    EXPECT_EQ(Page("p2.html/keep"), "x");
}

// A page, the index page, the whole-article page or the logo's copy that would land on a file
// the build reads stops the build before anything is written, however the output folder or the
// input is spelt.
TEST_F(PageBuilderTest, APageNeverLandsOnAnInput)
{
    struct Case {
        std::string label;
        std::function<void()> arrange;
        // An empty page means the case must build, leaving every file that was in the folder as it
        // was.
        std::string page, what, input; // no page: the build goes ahead
    };
    // Copied into a name of its own since the lambdas below take it by reference.
    const fs::path site = out;
    const Case cases[] = {
        { "template named index.html",
            [&] {
                WriteBytes(site / "index.html", "%ARTICLE%|%PAGES%");
                s.PageTemplate = (site / "index.html").string();
            },
            "index.html", "the template", (site / "index.html").string() },
        { "template named like page 2, the folder spelt through a link",
            [&] {
                WriteBytes(site / "p2.html", "%ARTICLE%|%PAGES%");
                // The template is named through dir/link, a link to the output folder, so only the
                // resolved path shows it is page 2's file.
                s.PageTemplate = (dir / "link" / "p2.html").string();
            },
            "p2.html", "the template", (dir / "link" / "p2.html").string() },
        { "second content file named like page 2",
            [&] {
                WriteBytes(site / "p2.html", "ijkl\n");
                s.ContentFile += "|" + (site / "p2.html").string();
            },
            "p2.html", "the content file", (site / "p2.html").string() },
        { "logo named like page 1",
            [&] {
                WriteBytes(site / "p1.html", "PNG");
                s.HeaderLogo = (site / "p1.html").string();
            },
            "p1.html", "the header logo", (site / "p1.html").string() },
        { "content file named like the whole-article page",
            [&] {
                WriteBytes(site / "pall.html", "abcdefgh\n");
                s.ContentFile = (site / "pall.html").string();
                s.AllPage = 1;
            },
            "pall.html", "the content file", (site / "pall.html").string() },
        { "by text, the template named after page 1's words",
            [&] {
                s.PrefixType = 0;
                s.Prefix = "";
                WriteBytes(site / "_abcd.html", "%ARTICLE%");
                s.PageTemplate = (site / "_abcd.html").string();
            },
            "_abcd.html", "the template", (site / "_abcd.html").string() },
        { "content file reached through a link elsewhere, the file itself named like page 1",
            [&] {
                WriteBytes(site / "p1.html", "abcdefgh\n");
                // The content setting names a link outside the output folder whose target is page
                // 1's file.
                fs::create_symlink(site / "p1.html", dir / "article-link.txt");
                s.ContentFile = (dir / "article-link.txt").string();
            },
            "p1.html", "the content file", (dir / "article-link.txt").string() },
        { "content file where the logo's copy goes",
            [&] {
                WriteBytes(site / "Images" / "logo.png", "abcdefgh\n");
                s.ContentFile = (site / "Images" / "logo.png").string();
                WriteBytes(dir / "logo.png", "PNG");
                s.HeaderLogo = (dir / "logo.png").string();
            },
            "Images/logo.png", "the content file", (site / "Images" / "logo.png").string() },
        { "the logo taken from the site's own Images folder: its copy is itself",
            [&] {
                // The logo's copy would be the logo itself, so the build goes ahead and the file
                // keeps its bytes.
                WriteBytes(site / "Images" / "logo.png", "PNG");
                s.HeaderLogo = (site / "Images" / "logo.png").string();
            },
            "", "", "" },
        { "a content file named sitemap.xml, not written by Leafwright, stays as it is",
            [&] {
                WriteBytes(site / "sitemap.xml", "abcdefgh\n");
                s.ContentFile = (site / "sitemap.xml").string();
                s.SiteAddress = "https://example.org/";
            },
            "", "", "" },
        { "inputs in the output folder under names no page takes",
            [&] {
                WriteBytes(site / "p9.html", "%ARTICLE%|%PAGES%");
                s.PageTemplate = (site / "p9.html").string();
                // Pages are written into the app folder; the prefix "RSS.INI" gives names such as
                // "RSS.INI1.html", never RSS.INI itself, nor p9.html.
                s.OutputLocation = app.string(); // RSS.INI stands there too
                s.Prefix = "RSS.INI";
            },
            "", "", "" },
    };
    const ProjectSettings start = s;
    // Made once for all cases: removing and remaking the folder below leaves the link pointing to
    // it.
    fs::create_directory_symlink(site, dir / "link");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from the fixture's settings, since the cases change different ones.
        s = start;
        fs::remove_all(site);
        // The symbolic link of an earlier case is removed, since creating it again over an
        // existing one fails.
        fs::remove(dir / "article-link.txt");
        fs::create_directories(site);
        c.arrange();
        reporter.warnings.clear();
        const auto files = [&] { return FilesUnder(site); };
        const std::map<std::string, std::string> before = files();
        const BuildResult r = Build();
        if (c.page.empty()) {
            EXPECT_EQ(r.status, BuildStatus::Built);
            EXPECT_EQ(reporter.warnings, V {});
            const std::map<std::string, std::string> after = files();
            // Files the build adds are allowed; those that were there must keep their bytes.
            for (const auto& [name, bytes] : before)
                EXPECT_EQ(after.at(name), bytes) << name;
            continue;
        }
        EXPECT_EQ(r.status, BuildStatus::Stopped);
        EXPECT_EQ(reporter.warnings,
            V { "The page \"" + c.page + "\" would be written over " + c.what + " \"" + c.input
                + "\". Choose another output folder or page name prefix." });
        // The warning comes before anything is written, so the folder matches its state before the
        // build.
        EXPECT_EQ(files(), before) << "nothing written";
    }
}

// RSS.INI is opened like a content file: no waiting on a FIFO, no endless device, at most 1 MB,
// also when it grows past that during the build.
TEST_F(PageBuilderTest, RssIniThatIsNoPlainSmallFileIsAnErrorNamingIt)
{
    const fs::path rss = app / "RSS.INI";
    struct Case {
        std::string label;
        std::function<void()> arrange;
        std::string reason;
    };
    const Case cases[] = {
        { "FIFO", [&] { ASSERT_EQ(::mkfifo(rss.c_str(), 0644), 0); }, "not a regular file" },
        { "link to /dev/zero", [&] { fs::create_symlink("/dev/zero", rss); }, "not a regular file" },
        { "over 1 MB", [&] { WriteBytes(rss, std::string((1 << 20) + 1, 'x')); }, "larger than 1 MB" },
        { "over 1 MB from page 2 on",
            [&] {
                // Small at the start, so it passes the first read; it grows past the limit once
                // the reporter has seen two events.
                WriteBytes(rss, "[%RSSURL%]");
                reporter.onEvents = [&](int events) {
                    if (events == 2)
                        WriteBytes(rss, std::string((1 << 20) + 1, 'x'));
                };
            },
            "larger than 1 MB" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove(rss);
        fs::remove_all(out);
        // Cleared for every case, since the last case sets a hook and an earlier round may have
        // left one.
        reporter.onEvents = nullptr;
        reporter.events = 0;
        c.arrange();
        // The child inherits the arranged files and the hook; an alarm kills it after ten seconds,
        // which shows as a signal instead of an exit and fails the case.
        const pid_t child = ::fork(); // a hang fails the case instead of the suite
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(10);
            try {
                Build();
            } catch (const LeafwrightError& e) {
                ::_exit(std::string(e.what()) == "Cannot read file \"" + rss.string() + "\": " + c.reason
                        ? 0
                        : 1);
            }
            ::_exit(2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        // No case gets as far as writing the index page.
        EXPECT_FALSE(fs::exists(out / "index.html"));
    }
    reporter.onEvents = nullptr;
    fs::remove(rss);
    // Exactly 1 MB is within the limit, and the build completes with the usual pages.
    WriteBytes(rss, std::string(1 << 20, 'x')); // 1 MB exactly is read
    EXPECT_EQ(Build().status, BuildStatus::Built);
    EXPECT_EQ(Page("p3.html"), "<br>|<a href=\"p2.html\"><< Previous Page</a>\r\n");
}
