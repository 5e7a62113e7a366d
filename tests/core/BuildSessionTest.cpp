#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include <sched.h>

#include "RecordingBuildReporter.h"
#include "TestSupport.h"
#include "base/LeafwrightError.h"
#include "builder/PageBuilder.h"
#include "output/PageFileQueue.h"

using namespace leafwright;

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

namespace {

// An app folder with RSS.INI and two saved projects, "Tea" cut by words with keyword links and
// the whole article on one page, "Herbs" cut by paragraphs and named by text, each with a
// content file of its own and one template.
class BuildSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteBytes(app / "RSS.INI", "<p>%RSSURL%</p>");
        WriteBytes(app / "Projects.ini", "[Tea]\r\nProjectName=Tea\r\n\r\n[Herbs]\r\nProjectName=Herbs\r\n");
        WriteBytes(dir / "template.html", "<h1>%JOBTITLE%</h1>%RSS%|%ARTICLE%|%PAGES%|%ALLPAGE%\n");
        std::string tea;
        std::string herbs;
        for (int i = 0; i < 400; ++i) {
            tea += "Green tea number " + std::to_string(i) + " steeps for two minutes.\n";
            herbs
                += "Mint and sage grow well. Water them at dawn.\n\nBed " + std::to_string(i) + " is done.\n";
        }
        WriteBytes(dir / "tea.txt", tea);
        WriteBytes(dir / "herbs.txt", herbs);
        teaSettings = Settings("Tea", "tea.txt", 1, "12");
        teaSettings.KeywordLinks = "tea,https://example.com/tea|Tea";
        teaSettings.AllPage = 1;
        teaSettings.FeedsList = { "https://example.com/a.xml", "https://example.com/b.xml" };
        herbsSettings = Settings("Herbs", "herbs.txt", 2, "300");
        herbsSettings.PrefixType = 0;
    }

    ProjectSettings Settings(
        const std::string& name, const std::string& content, int type, const char* perPage)
    {
        ProjectSettings s;
        s.ProjectName = name;
        s.ContentFile = (dir / content).string();
        s.PageTemplate = (dir / "template.html").string();
        s.CharsPerPage = perPage;
        s.ContentType = type;
        s.PrefixType = 1;
        s.Prefix = name;
        s.HeaderOnPage = "0";
        return s;
    }

    // Builds `settings` into `folder` and gives its files.
    Files BuildAlone(ProjectSettings settings, const fs::path& folder, const BuildOptions& options = {})
    {
        settings.OutputLocation = folder.string();
        RecordingBuildReporter reporter;
        EXPECT_EQ(
            BuildPages(settings, settings.ProjectName, app, reporter, options).status, BuildStatus::Built);
        return FilesUnder(folder);
    }

    TempFolder dir;
    fs::path app = dir / "app";
    ProjectSettings teaSettings;
    ProjectSettings herbsSettings;
};

} // namespace

// Each build owns what it reads and writes: two projects built at once on two threads of one
// process make the very sites they make one after the other, and a third build into a folder
// one of them is writing to is refused while it runs.
TEST_F(BuildSessionTest, TwoProjectsBuildAtOnceInOneProcess)
{
    const Files teaAlone = BuildAlone(teaSettings, dir / "tea-alone");
    const Files herbsAlone = BuildAlone(herbsSettings, dir / "herbs-alone");
    ASSERT_GT(teaAlone.size(), 20u);
    ASSERT_GT(herbsAlone.size(), 20u);

    teaSettings.OutputLocation = (dir / "tea").string();
    herbsSettings.OutputLocation = (dir / "herbs").string();
    std::atomic<int> started { 0 };
    std::atomic<bool> tried { false };
    std::string refused;
    const auto waitFor = [](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    // On its first page each build waits for the other to start; Herbs then waits while Tea
    // tries a build into Herbs' folder.
    RecordingBuildReporter teaReporter;
    RecordingBuildReporter herbsReporter;
    teaReporter.onEvents = [&](int events) {
        if (events != 1)
            return;
        ++started;
        waitFor([&] { return started == 2; });
        try {
            RecordingBuildReporter inner;
            BuildPages(herbsSettings, "Herbs", app, inner);
        } catch (const LeafwrightError& e) {
            refused = e.what();
        }
        tried = true;
    };
    herbsReporter.onEvents = [&](int events) {
        if (events != 1)
            return;
        ++started;
        waitFor([&] { return tried.load(); });
    };
    BuildResult teaResult;
    BuildResult herbsResult;
    std::thread herbsThread([&] { herbsResult = BuildPages(herbsSettings, "Herbs", app, herbsReporter); });
    std::thread teaThread([&] { teaResult = BuildPages(teaSettings, "Tea", app, teaReporter); });
    teaThread.join();
    herbsThread.join();

    EXPECT_EQ(started, 2);
    EXPECT_EQ(refused, kBuildRunningMessage);
    EXPECT_EQ(teaResult.status, BuildStatus::Built);
    EXPECT_EQ(herbsResult.status, BuildStatus::Built);
    EXPECT_EQ(FilesUnder(dir / "tea"), teaAlone);
    EXPECT_EQ(FilesUnder(dir / "herbs"), herbsAlone);
    EXPECT_EQ(teaReporter.warnings, std::vector<std::string> {});
    EXPECT_EQ(herbsReporter.warnings, std::vector<std::string> {});
}

// The pages go out through a second thread or the building one as the size of the build says,
// the same every time; either way the site is the same, byte for byte.
TEST_F(BuildSessionTest, BothWritersMakeTheSameSite)
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    ASSERT_EQ(::sched_getaffinity(0, sizeof cpus, &cpus), 0);
    const bool twoProcessors = CPU_COUNT(&cpus) >= 2;
    EXPECT_FALSE(PageFileQueue::BackgroundPays(10, 20'000));
    EXPECT_FALSE(PageFileQueue::BackgroundPays(PageFileQueue::kBackgroundFiles - 1, 1));
    EXPECT_EQ(PageFileQueue::BackgroundPays(PageFileQueue::kBackgroundFiles, 1), twoProcessors);
    EXPECT_EQ(PageFileQueue::BackgroundPays(3, PageFileQueue::kQueueLimit), twoProcessors);

    for (const ProjectSettings& settings : { teaSettings, herbsSettings }) {
        SCOPED_TRACE(settings.ProjectName);
        BuildOptions inline_;
        inline_.writer = PageWriting::Inline;
        BuildOptions background;
        background.writer = PageWriting::Background;
        const Files written = BuildAlone(settings, dir / (settings.ProjectName + "-inline"), inline_);
        EXPECT_EQ(BuildAlone(settings, dir / (settings.ProjectName + "-background"), background), written);
        EXPECT_EQ(BuildAlone(settings, dir / (settings.ProjectName + "-chosen")), written);
    }
}
