// Projects.ini survives a writer killed at any moment: a child process saves projects again and
// again, alternating between two known whole contents A and B of different sizes, and is
// killed with SIGKILL at random moments. After every kill the file is byte for byte A or B.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "TestSupport.h"
#include "store/ProjectStore.h"

using namespace leafwright;

namespace fs = std::filesystem;

namespace {

ProjectSettings Project(const std::string& name, std::size_t memoBytes)
{
    ProjectSettings s;
    s.ProjectName = name;
    s.ContentFile = "/home/user/articles/" + name + ".txt|/home/user/articles/more.txt";
    s.PageTemplate = "/home/user/Themes/Blue.html";
    s.OutputLocation = "/home/user/sites/" + name;
    s.CharsPerPage = "2000";
    s.FeedsList = { "https://example.com/feed.rss", "https://example.org/news?id=1 2" };
    s.KeywordLinks = "widget,shop/widgets.html|Best widgets\r\ngadget,shop/gadgets.html|Gadgets";
    s.HeaderTitle = "Headline of " + name;
    s.HeaderSlogan = "A sub-headline";
    s.Prefix = "page";
    s.HeaderOnPage = "3";
    std::string memo;
    while (memo.size() < memoBytes)
        memo += "<p>line " + std::to_string(memo.size()) + " of the form code</p>\r\n";
    s.FormCode = memo;
    return s;
}

// Saves the ballast projects and then the project under test with `big` chosen as given.
void SaveAll(ProjectStore& store, int ballast, const ProjectSettings& last)
{
    for (int i = 0; i < ballast; ++i)
        ASSERT_EQ(store.SaveProject(Project("Project " + std::to_string(i), 600)), SaveOutcome::Written);
    ASSERT_EQ(store.SaveProject(last), SaveOutcome::Written);
}

std::vector<std::string> TempFilesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename() != "Projects.ini")
            names.push_back(e.path().filename().string());
    return names;
}

} // namespace

TEST(CrashSafety, ProjectsFileIsAlwaysOneWholeContentAfterSigkill)
{
    constexpr int ballast = 300;
    const ProjectSettings small = Project("Crash test", 2'000);
    const ProjectSettings large = Project("Crash test", 900'000);

    // The two whole contents, made by the same saves in a folder of their own.
    TempFolder model;
    ProjectStore modelStore(model.path(), {});
    SaveAll(modelStore, ballast, small);
    const std::string contentA = ReadBytes(model / "Projects.ini");
    const auto before = std::chrono::steady_clock::now();
    ASSERT_EQ(modelStore.SaveProject(large), SaveOutcome::Written);
    const auto saveTime = std::chrono::steady_clock::now() - before;
    const std::string contentB = ReadBytes(model / "Projects.ini");
    ASSERT_EQ(modelStore.SaveProject(small), SaveOutcome::Written);
    ASSERT_EQ(ReadBytes(model / "Projects.ini"), contentA)
        << "a save gives the same bytes whatever the file held";
    ASSERT_NE(contentA.size(), contentB.size());

    TempFolder app;
    WriteBytes(app / "Projects.ini", contentA);
    std::mt19937 random(20261215);
    // Kills land anywhere in the next few saves (reading, writing, syncing, renaming), counted
    // from the end of the writer's first save, so a loaded machine still kills mid-write.
    const auto window = std::max<long long>(
        2'000, 4 * std::chrono::duration_cast<std::chrono::microseconds>(saveTime).count());
    std::uniform_int_distribution<long long> delayUs(0, window);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int kills = 0, sawA = 0, sawB = 0;
    std::size_t mostLeftovers = 0;
    while (kills < 200 && std::chrono::steady_clock::now() < deadline) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            ProjectStore store(app.path(), [](const std::string&) { ::_exit(3); });
            for (;;) {
                store.SaveProject(large);
                store.SaveProject(small);
                if (ready[1] >= 0 && ::write(ready[1], "r", 1) == 1) {
                    ::close(ready[1]);
                    ready[1] = -1;
                }
            }
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the writer did not start";
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself (status " << status << ")";
        ++kills;

        const std::string now = ReadBytes(app / "Projects.ini");
        ASSERT_TRUE(now == contentA || now == contentB)
            << "after kill " << kills << " Projects.ini holds " << now.size() << " bytes, neither A ("
            << contentA.size() << ") nor B (" << contentB.size() << ")";
        (now == contentA ? sawA : sawB)++;
        mostLeftovers = std::max(mostLeftovers, TempFilesIn(app.path()).size());

        // Whatever the kill left, the next store reads the file and writes it whole.
        ProjectStore reader(app.path(), {});
        ASSERT_EQ(reader.ListProjects().size(), static_cast<std::size_t>(ballast + 1));
    }
    EXPECT_GE(kills, 30) << "too few kills in the time given";
    EXPECT_GT(sawA, 0);
    EXPECT_GT(sawB, 0);
    // A writer killed in the middle of a write leaves no half-written file behind.
    EXPECT_LE(mostLeftovers, 1u) << "temporary files left by killed writers: "
                                 << ::testing::PrintToString(TempFilesIn(app.path()));
    RecordProperty("kills", kills);
    RecordProperty("leftover_temp_files", static_cast<int>(TempFilesIn(app.path()).size()));
    std::printf("kills %d: A %d, B %d; temporary files left at most %zu, at the end %zu\n", kills, sawA, sawB,
        mostLeftovers, TempFilesIn(app.path()).size());
}
