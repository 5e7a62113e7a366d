/*
 * Checks that a build from unchanged inputs into a folder already holding its output rewrites
 * nothing and reports as before. It also checks that any change to the inputs, the output files or
 * the stamp makes the next build give exactly what a build into a new folder gives. The fixture
 * builds one project through BuildPages with a recording reporter, and FreshSite builds the same
 * settings into a second folder for comparison. Age and WrittenSince work as a pair: Age pushes
 * every file's time a day back and remembers its inode, so a later write or replacement shows in
 * one or the other. The last tests call the stamp functions directly: writing and reading a stamp,
 * checking a folder against stamped files, and naming stamp files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "RecordingBuildReporter.h"
#include "TestSupport.h"
#include "builder/PageBuilder.h"
#include "output/BuildStamp.h"
#include "render/SiteMetadata.h"

using namespace leafwright;

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

namespace {

// Whether `folder` holds every file of `site` with its bytes (a build leaves files it no longer
// makes where they are).
::testing::AssertionResult HoldsSite(const fs::path& folder, const Files& site)
{
    // Only the names in site are looked up, so extra files in the folder never make this fail.
    const Files files = FilesUnder(folder);
    for (const auto& [name, bytes] : site) {
        const auto it = files.find(name);
        if (it == files.end())
            return ::testing::AssertionFailure() << name << " is missing";
        if (it->second != bytes)
            return ::testing::AssertionFailure() << name << " holds\n"
                                                 << it->second << "\ninstead of\n"
                                                 << bytes;
    }
    return ::testing::AssertionSuccess();
}

// Sets every file under `folder` a day back and returns each one's inode and time, so that a
// write shows whatever the clock's grain.
std::map<std::string, std::pair<ino_t, time_t>> Age(const fs::path& folder)
{
    std::map<std::string, std::pair<ino_t, time_t>> stamps;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file())
            continue;
        struct stat st { };
        EXPECT_EQ(::stat(e.path().c_str(), &st), 0);
        // The access time is kept, and the modification time becomes whole seconds a day earlier:
        // 1700000000.5 becomes 1699913600.0, so even a rewrite within the same second moves it.
        const timespec times[2] = { st.st_atim, { st.st_mtim.tv_sec - 86400, 0 } };
        EXPECT_EQ(::utimensat(AT_FDCWD, e.path().c_str(), times, 0), 0);
        // The recorded seconds are the ones utimensat just set, so a file left alone compares
        // equal in WrittenSince.
        stamps[fs::relative(e.path(), folder).string()] = { st.st_ino, st.st_mtim.tv_sec - 86400 };
    }
    return stamps;
}

// The files of `folder` written (or replaced) since Age gave `before`.
std::vector<std::string> WrittenSince(
    const fs::path& folder, const std::map<std::string, std::pair<ino_t, time_t>>& before)
{
    std::vector<std::string> names;
    // Only names Age recorded are checked, so a file made afterwards is not listed. A removed file
    // fails stat and is listed, as is one replaced by a new inode even if it carries the old time.
    for (const auto& [name, stamp] : before) {
        struct stat st { };
        if (::stat((folder / name).c_str(), &st) != 0 || st.st_ino != stamp.first
            || st.st_mtim.tv_sec != stamp.second)
            names.push_back(name);
    }
    return names;
}

// A project with a logo, keyword links, feeds, the header on every second page and the
// one-page version, its stamps kept in the cache of its own folder (Cache beside Projects.ini).
class BuildStampTest : public ::testing::Test {
protected:
    // CharsPerPage 12 spreads the two content lines over several pages. PrefixType 1 with Prefix
    // "p" names them by number, and AllPage adds the one-page version. The template draws in the
    // logo, the feeds, the article, the page links and the one-page link.
    void SetUp() override
    {
        WriteBytes(app / "RSS.INI", "<a href=\"%RSSURL%\">news</a>");
        WriteBytes(app / "Projects.ini", "[Site]\r\nProjectName=Site\r\nLastRun=old\r\n");
        WriteBytes(dir / "template.html", "<img src=\"%HEADERIMAGE%\">%RSS%|%ARTICLE%|%PAGES%|%ALLPAGE%\n");
        WriteBytes(dir / "content.txt", "tomato soup and basil bread\nfor every season of the year\n");
        WriteBytes(dir / "logo.png", "logo bytes");
        s.ProjectName = "Site";
        s.ContentFile = (dir / "content.txt").string();
        s.PageTemplate = (dir / "template.html").string();
        s.OutputLocation = out.string();
        s.CharsPerPage = "12";
        s.HeaderOnPage = "2";
        s.HeaderLogo = (dir / "logo.png").string();
        s.PrefixType = 1;
        s.Prefix = "p";
        s.AllPage = 1;
        s.KeywordLinks = "basil,basil.html|Basil";
        s.FeedsList = { "http://one.example/feed", "http://two.example/feed" };
    }

    // Builds a copy of the settings aimed at folder, leaving the fixture's own OutputLocation
    // alone. The one reporter collects the messages of every build, FreshSite's included.
    BuildResult Build(const fs::path& folder)
    {
        ProjectSettings settings = s;
        settings.OutputLocation = folder.string();
        return BuildPages(settings, "Site", app, reporter);
    }
    BuildResult Build() { return Build(out); }

    // What a build into a new folder makes of the same inputs.
    Files FreshSite()
    {
        // The fresh folder lies inside dir but apart from out, and is emptied first, so its build
        // always starts from nothing and can never be unchanged.
        const fs::path fresh = dir / "fresh";
        fs::remove_all(fresh);
        EXPECT_FALSE(Build(fresh).unchanged);
        return FilesUnder(fresh);
    }

    TempFolder dir;
    fs::path app = dir / "app";
    fs::path out = dir / "site";
    ProjectSettings s;
    RecordingBuildReporter reporter;
};

} // namespace

TEST_F(BuildStampTest, UnchangedRebuildWritesNothingAndReportsTheSame)
{
    const BuildResult first = Build();
    ASSERT_EQ(first.status, BuildStatus::Built);
    EXPECT_FALSE(first.unchanged);
    const Files site = FilesUnder(out);
    const auto before = Age(out);
    // Only the second build's messages are compared, so the first build's are dropped.
    reporter.information.clear();
    reporter.progress.clear();

    const BuildResult again = Build();
    EXPECT_TRUE(again.unchanged);
    EXPECT_EQ(again.status, BuildStatus::Built);
    EXPECT_EQ(again.pageCount, first.pageCount);
    // A build that writes nothing still reports the same page-count message as the first build.
    EXPECT_EQ(reporter.information, std::vector<std::string> { PagesCreatedMessage(first.pageCount) });
    EXPECT_EQ(reporter.progress.back(), 0);
    // No file was rewritten or replaced: each keeps the inode and aged time Age gave it.
    EXPECT_EQ(WrittenSince(out, before), std::vector<std::string> {});
    EXPECT_EQ(FilesUnder(out), site);
    EXPECT_EQ(FilesUnder(out), FreshSite());
}

// After any change of what a site is made from, or of the files in its folder, the next build
// gives exactly what a build into a new folder gives.
TEST_F(BuildStampTest, AnyChangeRebuildsAsANewFolderWould)
{
    // Rewrites a file, then puts back its access and modification times, so only its bytes show
    // the edit. In the content row the new text also keeps the old size.
    const auto editKeepingTimes = [](const fs::path& file, const std::string& bytes) {
        struct stat st { };
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        WriteBytes(file, bytes);
        const timespec times[2] = { st.st_atim, st.st_mtim };
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    };
    // The rows run in order, and each change stays in place for the rows after it, so every build
    // starts from the previous row's state.
    const struct {
        const char* what;
        std::function<void()> change;
    } rows[] = {
        { "content, same size and time",
            [&] {
                editKeepingTimes(
                    dir / "content.txt", "TOMATO soup and basil bread\nfor every season of the year\n");
            } },
        { "template", [&] { WriteBytes(dir / "template.html", "%ARTICLE%/%PAGES%/%RSS%\n"); } },
        { "RSS.INI", [&] { WriteBytes(app / "RSS.INI", "<b>%RSSURL%</b>"); } },
        { "logo bytes", [&] { editKeepingTimes(dir / "logo.png", "LOGO bytes"); } },
        { "logo gone", [&] { fs::remove(dir / "logo.png"); } },
        { "logo back", [&] { WriteBytes(dir / "logo.png", "logo bytes"); } },
        { "keyword links", [&] { s.KeywordLinks = "bread,bread.html|Bread"; } },
        { "feeds", [&] { s.FeedsList = { "http://three.example/feed" }; } },
        { "names by text", [&] { s.PrefixType = 0; } },
        { "cut by words",
            [&] {
                s.ContentType = 1;
                s.CharsPerPage = "3";
            } },
        { "page break", [&] { s.PageBreak = "season"; } },
        { "a page edited",
            [&] { editKeepingTimes(out / "index.html", ReadBytes(out / "index.html") + "x"); } },
        { "a page edited, same size",
            [&] {
                std::string page = ReadBytes(out / "index.html");
                // Swaps the first byte between two values, so the size stays the same whatever the
                // byte was.
                page[0] = page[0] == '<' ? '>' : '<';
                editKeepingTimes(out / "index.html", page);
            } },
        { "a page removed", [&] { fs::remove(out / "index.html"); } },
        { "the logo's copy edited", [&] { editKeepingTimes(out / "Images" / "logo.png", "logo BYTES"); } },
        { "a page hard-linked elsewhere",
            [&] { fs::create_hard_link(out / "index.html", dir / "link.html"); } },
        { "the stamp damaged",
            [&] {
                // Every stamp in the cache is cut to its first 60 bytes and the page is made
                // stale, so the next build is right only if it refuses the damaged stamp.
                for (const auto& e : fs::directory_iterator(app / "Cache" / "builds"))
                    WriteBytes(e.path(), ReadBytes(e.path()).substr(0, 60));
                WriteBytes(out / "index.html", "stale");
            } },
    };
    // The first build makes the site and its stamp, so the first row changes a folder that already
    // has a build.
    ASSERT_EQ(Build().status, BuildStatus::Built);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        row.change();
        const BuildResult result = Build();
        EXPECT_FALSE(result.unchanged);
        // Holds rather than equals, since files from earlier rows stay in the folder, such as
        // numbered pages after the switch to names by text.
        EXPECT_TRUE(HoldsSite(out, FreshSite()));
        EXPECT_TRUE(Build().unchanged); // and the build after it has nothing to do
    }
    // After the hard-link row and the rows after it, index.html must have a single link, so the
    // page is no longer shared with dir/link.html.
    struct stat st { };
    ASSERT_EQ(::stat((out / "index.html").c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u);
}

// Pages made while the template changed under the build mix two templates: no build from
// either template may take that folder for its own, even once the template is back as before.
TEST_F(BuildStampTest, ATemplateChangedDuringTheBuildLeavesNoStamp)
{
    const std::string original = ReadBytes(dir / "template.html");
    // The hook rewrites the template when the reporter's event count reaches 2, which is while the
    // build is running.
    reporter.onEvents = [&](int events) {
        if (events == 2)
            WriteBytes(dir / "template.html", "%ARTICLE%!%PAGES%\n");
    };
    Build();
    reporter.onEvents = nullptr;
    // With the template back as before, a stamp kept from the mixed build would make this build
    // look unchanged; it must rebuild instead.
    WriteBytes(dir / "template.html", original);
    EXPECT_FALSE(Build().unchanged);
    EXPECT_TRUE(HoldsSite(out, FreshSite()));
}

TEST_F(BuildStampTest, TheSitemapCarriesEachBuildsTime)
{
    // With a site address set, the build writes sitemap.xml.
    s.SiteAddress = "https://example.com/garden/";
    Build();
    WriteBytes(out / "sitemap.xml", std::string(kSitemapMark) + "\nold"); // an earlier one of ours
    const auto before = Age(out);
    // The inputs are unchanged, yet the overwritten sitemap is written again, and it is the only
    // file written.
    EXPECT_TRUE(Build().unchanged);
    EXPECT_EQ(
        WrittenSince(out, before), std::vector<std::string> { "sitemap.xml" }); // robots.txt is the same
    const std::string sitemap = ReadBytes(out / "sitemap.xml");
    // The sitemap lists the numbered pages and the one-page version under the site address.
    EXPECT_NE(sitemap.find("https://example.com/garden/p3.html"), std::string::npos) << sitemap;
    EXPECT_NE(sitemap.find("https://example.com/garden/pall.html"), std::string::npos) << sitemap;
}

TEST_F(BuildStampTest, NotesOnTheContentComeEveryBuild)
{
    // The content holds a byte that makes the reader warn. The warning must come again on an
    // unchanged build, not only when pages are made.
    WriteBytes(dir / "content.txt", "caf\xe9 au lait for every season\n");
    Build();
    reporter.warnings.clear();
    EXPECT_TRUE(Build().unchanged);
    ASSERT_EQ(reporter.warnings.size(), 1u);
    EXPECT_NE(reporter.warnings[0].find("read as Windows-1252"), std::string::npos) << reporter.warnings[0];
}

TEST_F(BuildStampTest, StampsOfFoldersNoLongerBuiltAreRemovedInTime)
{
    const fs::path stamps = app / "Cache" / "builds"; // a build given its folder keeps everything there
    // Writes one byte and sets its modification time that many days back from now.
    const auto writeAged = [](const fs::path& file, int days) {
        WriteBytes(file, "x");
        const auto when = fs::file_time_type::clock::now() - std::chrono::hours(24 * days);
        fs::last_write_time(file, when);
    };
    // Whole stamps of 100 and 30 days, temporary stamp files of 2 days and of now, and a file that
    // is no stamp. The build removes the 100-day stamp and the 2-day temporary, and keeps the
    // rest.
    writeAged(stamps / "old.stamp", 100);
    writeAged(stamps / "recent.stamp", 30);
    writeAged(stamps / "half-way.stamp.Ab12Cd", 2);
    writeAged(stamps / "just-now.stamp.Ef34Gh", 0);
    writeAged(stamps / "notes.txt", 400);
    Build();
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(stamps))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    ASSERT_EQ(left.size(), 4u);
    // The build's own stamp has a 38-byte name ending in .stamp and sorts first among what is
    // left.
    EXPECT_TRUE(left[0].ends_with(".stamp") && left[0].size() == 38) << left[0]; // this build's own
    EXPECT_EQ(left[1], "just-now.stamp.Ef34Gh");
    EXPECT_EQ(left[2], "notes.txt");
    EXPECT_EQ(left[3], "recent.stamp");

    // A stamp in use is kept however long its folder goes unchanged.
    fs::last_write_time(stamps / left[0], fs::file_time_type::clock::now() - std::chrono::hours(24 * 100));
    EXPECT_TRUE(Build().unchanged);
    s.OutputLocation = (dir / "other").string();
    Build();
    EXPECT_TRUE(fs::exists(stamps / left[0]));
}

TEST(BuildStamp, ReadsBackWhatWasWrittenAndNothingDamaged)
{
    TempFolder dir;
    const fs::path file = dir / "builds" / "one.stamp";
    BuildStamp stamp;
    stamp.inputs = DigestOf("inputs");
    stamp.pageCount = 2;
    // Names with spaces, percent signs, an ampersand, a newline and a byte outside UTF-8, plus an
    // empty file of size 0, must all read back equal.
    stamp.sitemapNames = { "p1.html", "caf\xc3\xa9 %20 & more.html" };
    stamp.files = { { "p1.html", 4, DigestOf("page") }, { "a b\nc\xff.html", 0, DigestOf("") },
        { "Images/logo 1.png", 3, DigestOf("png") } };
    WriteBuildStamp(file, stamp);
    EXPECT_EQ(ReadBuildStamp(file), stamp);
    EXPECT_EQ(fs::directory_iterator(dir / "builds")->path(), file); // no temporary file left

    EXPECT_EQ(ReadBuildStamp(dir / "missing.stamp"), std::nullopt);
    // A folder in place of a file reads as no stamp.
    EXPECT_EQ(ReadBuildStamp(dir.path()), std::nullopt);
    // Cut short anywhere, or any byte changed, and it is no stamp.
    const std::string whole = ReadBytes(file);
    // For each n, the first n bytes alone must read as no stamp. So must the whole with byte n
    // changed by flipping one bit (XOR 0x20).
    for (std::size_t n = 0; n < whole.size(); ++n) {
        WriteBytes(file, whole.substr(0, n));
        EXPECT_EQ(ReadBuildStamp(file), std::nullopt) << n;
        std::string changed = whole;
        changed[n] = static_cast<char>(changed[n] ^ 0x20);
        WriteBytes(file, changed);
        EXPECT_EQ(ReadBuildStamp(file), std::nullopt) << n;
    }
}

TEST(BuildStamp, AFolderHoldsOnlyItsOwnFilesWithTheirBytes)
{
    TempFolder dir;
    // Each listed file carries its name, its size in bytes and the digest of its bytes.
    const std::vector<StampedFile> files { { "a.html", 3, DigestOf("aaa") },
        { "Images/b.png", 2, DigestOf("bb") } };
    // Rebuilds the folder to match the list exactly before each row, so rows don't affect each
    // other.
    const auto reset = [&] {
        fs::remove_all(dir / "site");
        WriteBytes(dir / "site" / "a.html", "aaa");
        WriteBytes(dir / "site" / "Images" / "b.png", "bb");
    };
    const struct {
        const char* what;
        std::function<void(const fs::path&)> change;
        bool holds;
    } rows[] = {
        { "as written", [](const fs::path&) {}, true },
        { "a byte changed", [](const fs::path& f) { WriteBytes(f / "a.html", "aab"); }, false },
        { "grown", [](const fs::path& f) { WriteBytes(f / "a.html", "aaaa"); }, false },
        { "shrunk", [](const fs::path& f) { WriteBytes(f / "a.html", "aa"); }, false },
        { "missing", [](const fs::path& f) { fs::remove(f / "Images" / "b.png"); }, false },
        { "a link to the same bytes",
            [](const fs::path& f) {
                WriteBytes(f / "elsewhere", "aaa");
                fs::remove(f / "a.html");
                fs::create_symlink(f / "elsewhere", f / "a.html");
            },
            false },
        { "a second hard link", [](const fs::path& f) { fs::create_hard_link(f / "a.html", f / "c.html"); },
            false },
        { "a pipe",
            [](const fs::path& f) {
                fs::remove(f / "a.html");
                ASSERT_EQ(::mkfifo((f / "a.html").c_str(), 0600), 0);
            },
            false },
        { "a folder",
            [](const fs::path& f) {
                fs::remove(f / "a.html");
                fs::create_directory(f / "a.html");
            },
            false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        reset();
        row.change(dir / "site");
        std::vector<std::size_t> progress;
        // When the folder holds, the progress callback is called with 0 and then with 2, the
        // number of listed files.
        EXPECT_EQ(FolderHolds(dir / "site", files, [&](std::size_t n) { progress.push_back(n); }), row.holds);
        if (row.holds) {
            EXPECT_EQ(progress, (std::vector<std::size_t> { 0, 2 }));
        }
    }
    // A folder that does not exist holds nothing; this call passes no progress callback.
    EXPECT_FALSE(FolderHolds(dir / "no such folder", files));
}

TEST(BuildStamp, TheProgramKnowsItself)
{
    // Without its build ID a program could not tell its own stamps from another build's, and
    // every build would make every page.
    EXPECT_EQ(ProgramIdentity().size(), 40u);
    // The stamp file depends on the output folder. Different folders get different files, and a
    // folder named through "." and ".." gets the same file as its plain path.
    EXPECT_NE(BuildStampFile("/c", "/a/site"), BuildStampFile("/c", "/a/site2"));
    EXPECT_EQ(BuildStampFile("/c", "/a/site"), BuildStampFile("/c", "/a/./b/../site"));
}
