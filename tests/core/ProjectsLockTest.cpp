// Writers of Projects.ini in several processes at once: every change survives. Each round two
// real leafwright-cli processes build two projects of one app folder (each stamps its LastRun)
// while this process saves a new project; afterwards every stamp and every project is there.

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"
#include "base/LeafwrightError.h"
#include "store/ProjectStore.h"

using namespace leafwright;

// Passed to posix_spawn so the CLI inherits this process's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Starts leafwright-cli with `args`, its output dropped.
pid_t StartCli(const std::vector<std::string>& args)
{
    // The CLI path itself is argv[0], so posix_spawn runs it directly with no PATH search.
    std::vector<std::string> all = { LEAFWRIGHT_CLI };
    all.insert(all.end(), args.begin(), args.end());
    // The pointers point into the strings in `all`, so `all` must stay alive until posix_spawn
    // returns.
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both stdout and stderr go to /dev/null, so build output never mixes into the test log.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // A failed spawn gives -1, which the callers reject with ASSERT_GT.
    return err == 0 ? pid : -1;
}

// Reaps the child and returns its exit code, or -1 when waitpid fails or the child ended by a
// signal, so a crash can never pass for exit code 0.
int ExitOf(pid_t pid)
{
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Content and template are the shared c.txt and t.html in `files`, and the output goes to a folder
// named after the project, so Alpha and Beta never write to the same output folder.
ProjectSettings Site(const std::string& name, const fs::path& files)
{
    ProjectSettings s;
    s.ProjectName = name;
    s.ContentFile = (files / "c.txt").string();
    s.PageTemplate = (files / "t.html").string();
    s.OutputLocation = (files / name).string();
    s.CharsPerPage = "40";
    s.PrefixType = 1;
    s.HeaderOnPage = "1";
    return s;
}

// Gives "(missing)" when no row has that name, which the first test counts as a lost project.
std::string LastRunOf(const std::vector<ProjectRow>& rows, const std::string& name)
{
    for (const ProjectRow& row : rows)
        if (row.name == name)
            return row.lastRun;
    return "(missing)";
}

} // namespace

TEST(ProjectsLock, NoChangeIsLostBetweenProcesses)
{
    TempFolder dir;
    const fs::path app = dir / "app";
    WriteBytes(app / "RSS.INI", "");
    WriteBytes(dir / "t.html", "%ARTICLE%|%PAGES%");
    std::string text;
    // The 52-character line is added 385 times, giving 20,020 characters.
    while (text.size() < 20'000)
        text += "A line of the article, long enough for a few pages.\n";
    WriteBytes(dir / "c.txt", text);
    ProjectStore store(app, {});
    ASSERT_EQ(store.SaveProject(Site("Alpha", dir.path())), SaveOutcome::Written);
    ASSERT_EQ(store.SaveProject(Site("Beta", dir.path())), SaveOutcome::Written);

    constexpr int rounds = 60;
    int lostStamps = 0, lostProjects = 0;
    for (int round = 1; round <= rounds; ++round) {
        // Both stamps start each round as "old", so a stamp still reading "old" afterwards means
        // that build's write was lost.
        store.WriteValue("Alpha", "LastRun", "old");
        store.WriteValue("Beta", "LastRun", "old");
        const pid_t a = StartCli({ "--app-folder", app.string(), "build", "Alpha" });
        const pid_t b = StartCli({ "--app-folder", app.string(), "build", "Beta" });
        ASSERT_GT(a, 0);
        ASSERT_GT(b, 0);
        ProjectSettings added;
        added.ProjectName = "Added " + std::to_string(round);
        // The save runs while both builds may still be running, so three processes compete to
        // rewrite Projects.ini.
        EXPECT_EQ(store.SaveProject(added), SaveOutcome::Written);
        // The builds are reaped only after the save, which keeps all three writers overlapping.
        EXPECT_EQ(ExitOf(a), 0);
        EXPECT_EQ(ExitOf(b), 0);

        const std::vector<ProjectRow> rows = store.ListProjects();
        // Each bool adds 0 or 1, so a round adds at most 2 lost stamps.
        lostStamps += (LastRunOf(rows, "Alpha") == "old") + (LastRunOf(rows, "Beta") == "old");
        // Every project added so far is checked again, so losing an earlier "Added" project in a
        // later round is also counted.
        for (int k = 1; k <= round; ++k)
            lostProjects += LastRunOf(rows, "Added " + std::to_string(k)) == "(missing)";
        // Two starting projects plus one per round: round 5 expects 7 rows.
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(2 + round));
    }
    EXPECT_EQ(lostStamps, 0);
    EXPECT_EQ(lostProjects, 0);
}

TEST(ProjectsLock, ALockHeldTooLongStopsTheChangeWithAMessage)
{
    TempFolder app;
    ProjectStore store(app.path(), {});
    ProjectSettings s;
    s.ProjectName = "Kept";
    ASSERT_EQ(store.SaveProject(s), SaveOutcome::Written);
    // Snapshot used to show that the refused changes left the file byte for byte unchanged.
    const std::string before = ReadBytes(app / "Projects.ini");

    // Another program holds the lock and keeps it.
    const int held = ::open(app.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    // The child locks the folder through the inherited descriptor and pauses until killed; because
    // the parent and child share one open file description, the parent's close does not release
    // the lock.
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::flock(held, LOCK_EX);
        ::pause();
        ::_exit(0);
    }
    ::close(held);
    // Wait until the holder has it.
    for (int i = 0; i < 500; ++i) {
        // Each probe opens a new description, so its non-blocking flock fails once the child holds
        // the lock; a probe that succeeds releases the lock when it closes. There are at most 500
        // tries, 2 ms apart.
        const int probe = ::open(app.path().c_str(), O_RDONLY | O_DIRECTORY);
        const bool busy = ::flock(probe, LOCK_EX | LOCK_NB) != 0;
        ::close(probe);
        if (busy)
            break;
        ::usleep(2000);
    }

    // The wait is set through a static call and applies to every store in the process; it is put
    // back to 10 seconds at the end of the test.
    ProjectStore::SetLockWait(std::chrono::milliseconds(200));
    s.ProjectName = "Other";
    const auto start = std::chrono::steady_clock::now();
    try {
        store.SaveProject(s);
        // Reached only if SaveProject returned without throwing.
        ADD_FAILURE() << "no error";
    } catch (const LeafwrightError& e) {
        // The message quotes the full path and gives the wait in seconds: 200 ms shows as "0.2".
        EXPECT_EQ(std::string(e.what()),
            "\"" + (app / "Projects.ini").string()
                + "\" is being changed by another program: it stayed locked for 0.2 seconds, so nothing "
                  "was changed. Try again once the other program is done.");
    }
    // Five seconds is far above the 0.2 s wait, so this checks that the store gave up instead of
    // waiting for the holder.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // Changing a value and deleting also need the lock, so both throw.
    EXPECT_THROW(store.WriteValue("Kept", "LastRun", "x"), LeafwrightError);
    EXPECT_THROW(store.DeleteProject("Kept"), LeafwrightError);
    EXPECT_EQ(ReadBytes(app / "Projects.ini"), before);
    EXPECT_EQ(store.ListProjects().size(), 1u) << "reading needs no lock";

    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    // Once the holder is killed and reaped, the lock is free and the same save goes through.
    EXPECT_EQ(store.SaveProject(s), SaveOutcome::Written);
    ProjectStore::SetLockWait(std::chrono::seconds(10));
}

// A build stamps LastRun into its project's section while another process deletes or renames
// that project. Whichever comes first, the project must not come back as a section holding
// LastRun alone: it would be listed, refuse the name to the next new or rename, and build as
// an empty project.
TEST(ProjectsLock, ABuildRacingDeleteOrRenameBringsNoProjectBack)
{
    TempFolder dir;
    const fs::path app = dir / "app";
    WriteBytes(app / "RSS.INI", "");
    WriteBytes(dir / "t.html", "%ARTICLE%|%PAGES%");
    // A small article, 2,000 characters plus a newline, keeps each build short.
    WriteBytes(dir / "c.txt", std::string(2'000, 'a') + "\n");
    ProjectStore store(app, {});
    ASSERT_EQ(store.SaveProject(Site("P", dir.path())), SaveOutcome::Written);
    const std::string folder = app.string();

    constexpr int rounds = 30;
    std::vector<std::string> ghosts;
    for (int round = 1; round <= rounds; ++round) {
        // Z copies P's settings but gets its own output folder.
        ProjectSettings z = store.LoadProject("P");
        z.ProjectName = "Z";
        z.OutputLocation = (dir / "z").string();
        // Any Z left over from the previous round is deleted at the end of that round, so creating
        // Z must succeed every time.
        ASSERT_EQ(store.CreateProject(z), SaveOutcome::Written) << "round " << round;
        const pid_t build = StartCli({ "--app-folder", folder, "build", "Z" });
        const pid_t remove = StartCli({ "--app-folder", folder, "delete", "Z", "--yes" });
        ASSERT_GT(build, 0);
        ASSERT_GT(remove, 0);
        ExitOf(build); // 0, or 2 when the project was gone before the build read it
        EXPECT_EQ(ExitOf(remove), 0);
        // Both processes have exited, so any Z still present here is a ghost.
        if (store.HasProject("Z"))
            ghosts.push_back("Z after round " + std::to_string(round));
        // Removes a ghost, if there is one, before the next round creates Z again.
        store.DeleteProject("Z");
    }
    for (int round = 1; round <= rounds; ++round) {
        const pid_t build = StartCli({ "--app-folder", folder, "build", "P" });
        const pid_t rename = StartCli({ "--app-folder", folder, "rename", "P", "Q" });
        ASSERT_GT(build, 0);
        ASSERT_GT(rename, 0);
        ExitOf(build);
        EXPECT_EQ(ExitOf(rename), 0) << "round " << round;
        // P existing after a successful rename means the build's stamp recreated P.
        if (store.HasProject("P")) {
            ghosts.push_back("P after round " + std::to_string(round));
            store.DeleteProject("P");
        }
        // Renaming Q back to P restores the starting state for the next round.
        ASSERT_EQ(store.RenameProject("Q", "P"), SaveOutcome::Written) << "round " << round;
    }
    EXPECT_EQ(ghosts, std::vector<std::string>());
    // Only P is left at the end.
    EXPECT_EQ(store.ListProjects().size(), 1u);
}
