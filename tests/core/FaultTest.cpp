// Faults from outside: a full disk while saving and while building, an output folder that is a
// file, a template that disappears during a build, a content file removed after the totals.
// Each ends with the specified message or an error naming the file, and Projects.ini stays
// whole: byte for byte as before, or the complete new content.
//
// A full disk is a small tmpfs mounted in a mount namespace of the test's own (so the mount
// goes with the process whatever happens); where the machine allows no mount, those tests
// skip, and a file size limit in a child process stands in for the full disk when saving.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "RecordingBuildReporter.h"
#include "TestSupport.h"
#include "base/LeafwrightError.h"
#include "builder/PageBuilder.h"
#include "content/ContentIntake.h"
#include "store/ProjectStore.h"
#include "store/TBigIniFile.h"

using namespace leafwright;

namespace fs = std::filesystem;

namespace {

// A tmpfs of `size` on `folder`, in a private mount namespace; unmounted when it goes.
class SmallDisk {
public:
    SmallDisk(const fs::path& folder, const char* size)
        : folder_(folder)
    {
        static const bool ownNamespace = ::unshare(CLONE_NEWNS) == 0
            && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        if (!ownNamespace) {
            reason_ = std::string("no mount namespace of our own: ") + std::strerror(errno);
            return;
        }
        fs::create_directories(folder_);
        const std::string options = std::string("size=") + size;
        if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            reason_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        else
            mounted_ = true;
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& reason() const { return reason_; }

private:
    fs::path folder_;
    bool mounted_ = false;
    std::string reason_;
};

std::string Memo(std::size_t bytes)
{
    std::string memo;
    while (memo.size() < bytes)
        memo += "<p>a line of form code " + std::to_string(memo.size()) + "</p>\r\n";
    return memo;
}

std::string Article(std::size_t bytes)
{
    std::string text;
    while (text.size() < bytes)
        text += "Leafwright writes every page of the article " + std::to_string(text.size()) + ".\r\n";
    return text;
}

// Fills the disk that holds `folder` up to the last few bytes.
void FillUp(const fs::path& folder)
{
    std::string filler(60 * 1024, 'x');
    while (!filler.empty()) {
        try {
            WriteBytes(folder / ("filler" + std::to_string(filler.size())), filler);
        } catch (const std::exception&) {
            fs::remove(folder / ("filler" + std::to_string(filler.size())));
        }
        filler.resize(filler.size() / 2);
    }
}

// Runs `work` in a child process whose files can't grow past `bytes` (a write past that fails
// as on a full disk), which alone carries the limit: 0 when `work` gives true, 1 when false,
// kNoFileSizeLimit when no limit could be set, -1 when the child did not exit.
constexpr int kNoFileSizeLimit = 10;
int ExitWithFileSizeLimit(rlim_t bytes, const std::function<bool()>& work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit { bytes, bytes };
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(kNoFileSizeLimit);
        ::_exit(work() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

std::vector<std::string> OtherFilesIn(const fs::path& folder, const std::string& keep)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename() != keep)
            names.push_back(e.path().filename().string());
    return names;
}

// An app folder with RSS.INI and a saved project "Faults" that builds by characters from a
// content file and a template in `files`, into `output`.
struct BuildSetup {
    fs::path app, files, output;
    ProjectSettings settings;
    std::string projectsBefore;

    BuildSetup(const fs::path& appFolder, const fs::path& filesFolder, const fs::path& outputFolder,
        std::size_t articleBytes)
        : app(appFolder)
        , files(filesFolder)
        , output(outputFolder)
    {
        WriteBytes(app / "RSS.INI", "<rss>%RSSURL%</rss>");
        WriteBytes(files / "article.txt", Article(articleBytes));
        WriteBytes(
            files / "template.html", "<html><h1>%HEADER%</h1>%RSS%\r\n%ARTICLE%\r\n%PAGES%</html>\r\n");
        settings.ProjectName = "Faults";
        settings.ContentFile = (files / "article.txt").string();
        settings.PageTemplate = (files / "template.html").string();
        settings.OutputLocation = output.string();
        settings.CharsPerPage = "2000";
        settings.HeaderTitle = "Full disk";
        settings.HeaderOnPage = "1";
        settings.PrefixType = 1;
        settings.Prefix = "page";
        EXPECT_EQ(ProjectStore(app, {}).SaveProject(settings), SaveOutcome::Written);
        projectsBefore = ReadBytes(app / "Projects.ini");
    }

    // Projects.ini is whole: it reads back the saved project, stamped or not.
    void ExpectProjectsWhole() const
    {
        ProjectStore store(app, {});
        EXPECT_EQ(store.LoadProject("Faults"), settings);
        const auto rows = store.ListProjects();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].outputLocation, settings.OutputLocation);
        for (const std::string& name : OtherFilesIn(app, "Projects.ini"))
            EXPECT_EQ(name.rfind(".Projects.ini", 0), std::string::npos)
                << "a temporary file stays: " << name;
    }
};

std::string BuildError(const BuildSetup& setup, RecordingBuildReporter& reporter)
{
    try {
        BuildPages(setup.settings, "Faults", setup.app, reporter);
    } catch (const LeafwrightError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(DiskFull, SavingLeavesProjectsFileAsItWasAndWarns)
{
    TempFolder temp;
    SmallDisk disk(temp / "disk", "256k");
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    const fs::path app = temp / "disk";
    ProjectSettings small;
    small.ProjectName = "Small";
    small.FormCode = Memo(20'000);
    ASSERT_EQ(ProjectStore(app, {}).SaveProject(small), SaveOutcome::Written);
    const std::string before = ReadBytes(app / "Projects.ini");

    // Larger than the whole disk.
    ProjectSettings large = small;
    large.FormCode = Memo(300'000);
    std::vector<std::string> warnings;
    ProjectStore store(app, [&](const std::string& text) { warnings.push_back(text); });
    EXPECT_EQ(store.SaveProject(large), SaveOutcome::WriteFailed);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], TBigIniFile::WriteFailureMessage(app / "Projects.ini", "No space left on device"));
    EXPECT_NE(warnings[0].find("PROJECTS.INI"), std::string::npos);
    EXPECT_EQ(ReadBytes(app / "Projects.ini"), before);
    EXPECT_TRUE(OtherFilesIn(app, "Projects.ini").empty()) << "no temporary file stays on the full disk";

    // With room again the same save goes through and the file is the new content.
    ASSERT_EQ(ProjectStore(app, {}).SaveProject(small), SaveOutcome::Written);
    EXPECT_EQ(ReadBytes(app / "Projects.ini"), before);
}

// The same without a mount: a file size limit makes every write past it fail as a full disk
// would. The save runs in a child process, which alone carries the limit.
TEST(DiskFull, SavingPastAFileSizeLimitLeavesProjectsFileAsItWas)
{
    TempFolder app;
    ProjectSettings small;
    small.ProjectName = "Small";
    small.FormCode = Memo(20'000);
    ASSERT_EQ(ProjectStore(app.path(), {}).SaveProject(small), SaveOutcome::Written);
    const std::string before = ReadBytes(app / "Projects.ini");

    const int status = ExitWithFileSizeLimit(64 * 1024, [&] {
        ProjectSettings large = small;
        large.FormCode = Memo(200'000);
        int warnings = 0;
        bool rightText = true;
        ProjectStore store(app.path(), [&](const std::string& text) {
            ++warnings;
            rightText = rightText
                && text == TBigIniFile::WriteFailureMessage(app / "Projects.ini", "File too large");
        });
        const SaveOutcome outcome = store.SaveProject(large);
        return outcome == SaveOutcome::WriteFailed && warnings == 1 && rightText;
    });
    if (status == kNoFileSizeLimit)
        GTEST_SKIP() << "cannot set a file size limit";
    EXPECT_EQ(status, 0) << "the save reports WriteFailed with the write-failure warning, once";
    EXPECT_EQ(ReadBytes(app / "Projects.ini"), before);
    EXPECT_TRUE(OtherFilesIn(app.path(), "Projects.ini").empty());
}

TEST(DiskFull, BuildingStopsWithAnErrorNamingThePageAndKeepsProjectsFile)
{
    TempFolder temp;
    SmallDisk disk(temp / "disk", "256k");
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    BuildSetup setup(temp / "app", temp / "files", temp / "disk" / "site", 400'000);
    RecordingBuildReporter reporter;
    const std::string error = BuildError(setup, reporter);
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_NE(error.find((temp / "disk" / "site").string()), std::string::npos)
        << "names the page file: " << error;
    EXPECT_TRUE(reporter.information.empty()) << "no page count after a failure";
    EXPECT_FALSE(fs::exists(temp / "disk" / "site")) << "nothing of the build stays";
    setup.ExpectProjectsWhole();
}

// Builds the site of `setup` and changes its article so that every page of the next build
// differs; the site as built.
std::map<std::string, std::string> BuildThenChangeTheArticle(BuildSetup& setup)
{
    RecordingBuildReporter reporter;
    EXPECT_EQ(BuildPages(setup.settings, "Faults", setup.app, reporter).status, BuildStatus::Built);
    std::string article = ReadBytes(setup.files / "article.txt");
    std::replace(article.begin(), article.end(), 'e', 'E');
    WriteBytes(setup.files / "article.txt", article);
    return FilesUnder(setup.output);
}

// A rebuild that runs out of room leaves every page of the last build whole, as a reader or a
// web server may be reading it: a changed page goes to a new file, renamed over the old one
// only once every page is written.
TEST(DiskFull, ARebuildOnAFullDiskKeepsTheLastSiteWhole)
{
    TempFolder temp;
    SmallDisk disk(temp / "disk", "400k");
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    BuildSetup setup(temp / "app", temp / "files", temp / "disk" / "site", 120'000);
    const std::map<std::string, std::string> site = BuildThenChangeTheArticle(setup);
    ASSERT_GT(site.size(), 60u);
    // Room for about a third of the pages again.
    const std::uintmax_t free = fs::space(temp / "disk").available;
    ASSERT_GT(free, 80'000u);
    WriteBytes(temp / "disk" / "filler", std::string(free - 40'000, 'x'));

    RecordingBuildReporter reporter;
    const std::string error = BuildError(setup, reporter);
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_EQ(FilesUnder(setup.output), site) << "every page as the last build left it, no temporary file";
    setup.ExpectProjectsWhole();
}

// The same where no mount is allowed: a file size limit (in a child process, which alone
// carries it) that the first rewritten page passes.
TEST(DiskFull, ARebuildPastAFileSizeLimitKeepsTheLastSiteWhole)
{
    TempFolder temp;
    BuildSetup setup(temp / "app", temp / "files", temp / "site", 60'000);
    const std::map<std::string, std::string> site = BuildThenChangeTheArticle(setup);
    setup.settings.CharsPerPage = "20000";
    const int status = ExitWithFileSizeLimit(8 * 1024, [&] {
        RecordingBuildReporter reporter;
        return BuildError(setup, reporter).find("File too large") != std::string::npos;
    });
    if (status == kNoFileSizeLimit)
        GTEST_SKIP() << "cannot set a file size limit";
    EXPECT_EQ(status, 0) << "the rebuild fails naming the reason";
    EXPECT_EQ(FilesUnder(setup.output), site) << "every page as the last build left it, no temporary file";
}

TEST(DiskFull, StampOnAFullDiskWarnsAndKeepsProjectsFile)
{
    TempFolder temp;
    SmallDisk disk(temp / "disk", "64k");
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    BuildSetup setup(temp / "disk", temp / "files", temp / "site", 5'000);
    FillUp(temp / "disk");
    RecordingBuildReporter reporter;
    BuildPages(setup.settings, "Faults", setup.app, reporter);
    ASSERT_FALSE(reporter.warnings.empty());
    EXPECT_EQ(reporter.warnings[0],
        TBigIniFile::WriteFailureMessage(setup.app / "Projects.ini", "No space left on device"));
    EXPECT_EQ(ReadBytes(setup.app / "Projects.ini"), setup.projectsBefore);
}

// A delete writes the file anew too: on a full disk the command line says why, exits 2, and the
// project stays.
TEST(DiskFull, DeleteOnAFullDiskExitsWithTheReasonAndKeepsTheProject)
{
    TempFolder temp;
    SmallDisk disk(temp / "disk", "64k");
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    const fs::path app = temp / "disk";
    ProjectStore store(app, {});
    for (const char* name : { "Kept", "Other" }) {
        ProjectSettings s;
        s.ProjectName = name;
        s.FormCode = Memo(8'000);
        ASSERT_EQ(store.SaveProject(s), SaveOutcome::Written);
    }
    const std::string before = ReadBytes(app / "Projects.ini");
    FillUp(app);
    const CliRun run = RunCliWith({ "--app-folder", app.string(), "delete", "Kept", "--yes" }, {});
    EXPECT_EQ(run.exit, 2);
    EXPECT_EQ(run.err,
        "leafwright-cli: " + TBigIniFile::WriteFailureMessage(app / "Projects.ini", "No space left on device")
            + "\n");
    EXPECT_EQ(ReadBytes(app / "Projects.ini"), before);
    EXPECT_TRUE(store.HasProject("Kept"));
}

TEST(BuildFaults, OutputFolderThatIsAFile)
{
    TempFolder temp;
    WriteBytes(temp / "site", "I am a file, not a folder");
    BuildSetup setup(temp / "app", temp / "files", temp / "site", 5'000);
    RecordingBuildReporter reporter;
    const std::string error = BuildError(setup, reporter);
    EXPECT_NE(error.find((temp / "site").string()), std::string::npos) << error;
    EXPECT_NE(error.find("Not a directory"), std::string::npos) << error;
    EXPECT_EQ(ReadBytes(temp / "site"), "I am a file, not a folder");
    setup.ExpectProjectsWhole();
}

TEST(BuildFaults, TemplateThatDisappearsDuringTheBuild)
{
    TempFolder temp;
    BuildSetup setup(temp / "app", temp / "files", temp / "site", 20'000);
    RecordingBuildReporter reporter;
    reporter.onEvents = [&](int page) {
        if (page == 3)
            fs::remove(setup.files / "template.html");
    };
    const std::string error = BuildError(setup, reporter);
    EXPECT_NE(error.find((setup.files / "template.html").string()), std::string::npos) << error;
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_TRUE(reporter.information.empty());
    // Nothing of the build stays, not even the folder it made.
    EXPECT_FALSE(fs::exists(temp / "site"));
    setup.ExpectProjectsWhole();
}

TEST(BuildFaults, ContentFileRemovedAfterTheTotals)
{
    TempFolder temp;
    BuildSetup setup(temp / "app", temp / "files", temp / "site", 5'000);
    const ContentTotals totals = CountContentTotals(setup.settings.ContentFile);
    EXPECT_GT(totals.characters, 0u);
    fs::remove(setup.files / "article.txt");

    RecordingBuildReporter reporter;
    const BuildResult result = BuildPages(setup.settings, "Faults", setup.app, reporter);
    EXPECT_EQ(result.status, BuildStatus::Stopped);
    EXPECT_EQ(reporter.warnings,
        std::vector<std::string> {
            std::string(kNoPagesMessage) + "\n" + (setup.files / "article.txt").string() });
    EXPECT_FALSE(fs::exists(temp / "site"));
    setup.ExpectProjectsWhole();
}

TEST(BuildFaults, OneOfTwoContentFilesRemovedAfterTheTotals)
{
    TempFolder temp;
    BuildSetup setup(temp / "app", temp / "files", temp / "site", 5'000);
    WriteBytes(setup.files / "second.txt", Article(3'000));
    setup.settings.ContentFile += "|" + (setup.files / "second.txt").string();
    fs::remove(setup.files / "article.txt");

    RecordingBuildReporter reporter;
    const BuildResult result = BuildPages(setup.settings, "Faults", setup.app, reporter);
    EXPECT_EQ(result.status, BuildStatus::Built);
    EXPECT_EQ(result.pageCount, 2); // the second file alone: 3,000 characters and a bit, 2,000 a page
    EXPECT_EQ(reporter.information, std::vector<std::string> { PagesCreatedMessage(2) });
}

// The build names every input that is not there: a content file of several with a warning (the
// rest build), the only content files or the template after the message that stops the build.
TEST(BuildFaults, MissingInputsAreNamed)
{
    TempFolder temp;
    BuildSetup setup(temp / "app", temp / "files", temp / "site", 5'000);
    const std::string article = setup.settings.ContentFile;
    const std::string typo = (setup.files / "typo.txt").string();
    const std::string other = (setup.files / "other.txt").string();
    const std::string templ = (setup.files / "templat.html").string();
    const std::string stopped = kNoPagesMessage;
    struct Case {
        std::string contentFile, pageTemplate;
        BuildStatus status;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        { article + "|" + typo, setup.settings.PageTemplate, BuildStatus::Built,
            { "The content file \"" + typo + "\" does not exist." } },
        { typo + "|" + article + "|" + other, setup.settings.PageTemplate, BuildStatus::Built,
            { MissingContentFileMessage(typo), MissingContentFileMessage(other) } },
        { typo, setup.settings.PageTemplate, BuildStatus::Stopped, { stopped + "\n" + typo } },
        { typo + "| |" + other, setup.settings.PageTemplate, BuildStatus::Stopped,
            { stopped + "\n" + typo + "\n" + other } },
        { article, templ, BuildStatus::Stopped, { std::string(kTemplateMessage) + "\n" + templ } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contentFile + " with " + c.pageTemplate);
        setup.settings.ContentFile = c.contentFile;
        setup.settings.PageTemplate = c.pageTemplate;
        RecordingBuildReporter reporter;
        const BuildResult result = BuildPages(setup.settings, "Faults", setup.app, reporter);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(reporter.warnings, c.warnings);
        if (c.status == BuildStatus::Built) {
            EXPECT_EQ(result.pageCount, 3); // the article alone: 5,000 characters and a bit, 2,000 a page
        }
        fs::remove_all(temp / "site");
    }
}

// A content file that is a FIFO would block the build (and the totals) on open for ever.
TEST(BuildFaults, ContentFileThatIsAFifoIsRefusedWithoutHanging)
{
    TempFolder temp;
    BuildSetup setup(temp / "app", temp / "files", temp / "site", 5'000);
    const fs::path fifo = setup.files / "article.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    setup.settings.ContentFile = fifo.string();
    ASSERT_EQ(ProjectStore(setup.app, {}).SaveProject(setup.settings), SaveOutcome::Written);

    const pid_t child = ::fork(); // a hang fails the test instead of stopping the suite
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(20);
        RecordingBuildReporter reporter;
        const std::string error = BuildError(setup, reporter);
        const bool namesIt = error.find(fifo.string()) != std::string::npos
            && error.find("not a regular file") != std::string::npos;
        const ContentTotals totals = CountContentTotals(fifo.string());
        ::_exit(namesIt && totals.words == 0 && totals.characters == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the build hung on the FIFO (ended by signal " << WTERMSIG(status)
                                   << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "the error names the FIFO and says it is not a regular file; totals 0";
    setup.ExpectProjectsWhole();
}

} // namespace
