/*
 * Tests how the program, user, shared, cache and temp folders are chosen from the executable's
 * folder, a FolderEnvironment of variable values and a writability predicate. Installed lays out a
 * bin folder and a shared data folder under a temporary prefix. Writable and ReadOnly are the two
 * fixed answers passed as the predicate. ScopedVariable changes the real process environment for
 * the tests that call ReadFolderEnvironment. RunWithEnvironment launches the command line tool
 * with changed variables and returns what it prints.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "RecordingBuildReporter.h"
#include "TestSupport.h"
#include "base/DataFolders.h"
#include "base/LeafwrightError.h"
#include "store/ProjectStore.h"

// POSIX defines environ but no standard header declares it; here it supplies the current
// environment to copy.
extern char** environ;

namespace fs = std::filesystem;
using leafwright::DataFolders;
using leafwright::FolderEnvironment;
using leafwright::LeafwrightError;
using leafwright::ProjectSettings;
using leafwright::ProjectStore;
using leafwright::SaveOutcome;

namespace {

// A program installed under <tmp>/usr: bin/ for the executables, share/leafwright for the data.
struct Installed {
    // The shared folder receives an RSS.INI, a theme and a sample, while bin is left empty. Each
    // test adds Themes or Projects.ini beside the program as it needs.
    Installed()
    {
        fs::create_directories(bin);
        WriteBytes(shared / "RSS.INI", "shared feed");
        WriteBytes(shared / "Themes/Meadow.html", "t");
        WriteBytes(shared / "Sample/README.txt", "s");
    }
    // tmp must be declared before the paths, because members are initialised in declaration order
    // and the paths are built from it.
    TempFolder tmp;
    fs::path bin = tmp / "usr/bin";
    fs::path shared = tmp / "usr/share/leafwright";
    fs::path home = tmp / "home/ann";
};

// The path is ignored; every folder is reported the same way.
bool Writable(const fs::path&)
{
    return true;
}
bool ReadOnly(const fs::path&)
{
    return false;
}

// Sets or unsets one environment variable for the life of the object.
class ScopedVariable {
public:
    // The old value is saved first, so the destructor can put it back or unset the variable if it
    // had none; nullopt unsets it.
    ScopedVariable(const char* name, const std::optional<std::string>& value)
        : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // Copying is deleted so the restore runs exactly once.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

// Runs `program` with `args` and the environment changed by `env` ("NAME=value"); the result
// is its standard output.
std::string RunWithEnvironment(
    const fs::path& program, const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    std::vector<std::string> envText;
    // Each inherited entry is dropped when its "NAME=" prefix matches a change; the changes are
    // appended afterwards, so "HOME=/x" replaces any inherited HOME.
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const auto& change : env)
            replaced
                = replaced || entry.substr(0, entry.find('=') + 1) == change.substr(0, change.find('=') + 1);
        if (!replaced)
            envText.push_back(entry);
    }
    envText.insert(envText.end(), env.begin(), env.end());
    // The char pointers point into envText's strings, which must not be modified until the spawn
    // has finished.
    std::vector<char*> envp;
    for (auto& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argText { program.string() };
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argText)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (::pipe(out) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, standard output goes to the pipe and the unused read end is closed.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    // posix_spawn takes argv[0] as a path without searching PATH, so the program must be given by
    // its location.
    const int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    // Nothing is read if the spawn failed, so a spawn failure returns an empty string.
    for (ssize_t n; err == 0 && (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    // The child is reaped; its exit status is not checked.
    if (err == 0)
        ::waitpid(pid, &status, 0);
    return text;
}

} // namespace

// A portable layout needs a writable program folder holding Themes or Projects.ini. It keeps
// projects, RSS.INI, Themes and Temp beside the program. Otherwise projects go to the user's data
// folder, and RSS.INI, Themes and Sample come from the shared folder.
TEST(DataFolders, PortableWhenTheProgramsFolderIsWritableAndHoldsThemesOrProjects)
{
    struct Case {
        const char* name;
        bool themes;
        bool projects;
        bool writable;
        bool portable;
    };
    const Case cases[] = {
        { "build folder", true, false, true, true },
        { "Projects.ini beside the program, no Themes", false, true, true, true },
        { "read-only program folder with both", true, true, false, false },
        { "writable folder with neither", false, false, true, false },
    };
    for (const Case& c : cases) {
        Installed inst;
        if (c.themes)
            fs::create_directories(inst.bin / "Themes");
        if (c.projects)
            WriteBytes(inst.bin / "Projects.ini", "");
        FolderEnvironment env;
        env.home = inst.home.string();
        const DataFolders f = leafwright::ResolveDataFolders(inst.bin, env, c.writable ? Writable : ReadOnly);
        EXPECT_EQ(f.portable, c.portable) << c.name;
        if (c.portable) {
            EXPECT_EQ(f.ProjectsFile(), inst.bin / "Projects.ini") << c.name;
            EXPECT_EQ(f.rssFile, inst.bin / "RSS.INI") << c.name;
            EXPECT_EQ(f.themesFolder, inst.bin / "Themes") << c.name;
            EXPECT_EQ(f.tempFolder, inst.bin / "Temp") << c.name;
        } else {
            EXPECT_EQ(f.ProjectsFile(), inst.home / ".local/share/leafwright/Projects.ini") << c.name;
            EXPECT_EQ(f.rssFile, inst.shared / "RSS.INI") << c.name;
            EXPECT_EQ(f.themesFolder, inst.shared / "Themes") << c.name;
            EXPECT_EQ(f.sampleFolder, inst.shared / "Sample") << c.name;
        }
        EXPECT_EQ(f.programFolder, inst.bin) << c.name;
    }
}

TEST(DataFolders, InstalledUserFolderFollowsXdgDataHome)
{
    struct Case {
        const char* xdgDataHome;
        const char* home;
        const char* userFolder;
    };
    // A trailing slash is dropped. An empty or relative XDG_DATA_HOME falls back to
    // HOME/.local/share, so HOME "/" gives "/.local/share/leafwright".
    const Case cases[] = {
        { "/data/ann", "/home/ann", "/data/ann/leafwright" },
        { "/data/ann/", "/home/ann", "/data/ann/leafwright" },
        { "", "/home/ann", "/home/ann/.local/share/leafwright" },
        // The XDG rules ignore a relative value.
        { "relative/data", "/home/ann", "/home/ann/.local/share/leafwright" },
        { "", "/", "/.local/share/leafwright" },
    };
    for (const Case& c : cases) {
        FolderEnvironment env;
        env.xdgDataHome = c.xdgDataHome;
        env.home = c.home;
        EXPECT_EQ(leafwright::UserDataFolder(env), fs::path(c.userFolder)) << c.xdgDataHome;
    }
}

TEST(DataFolders, TheCacheIsTheUsersOrInTheOneFolder)
{
    struct Case {
        const char* xdgCacheHome;
        const char* cacheFolder;
    };
    // The installed cache is XDG_CACHE_HOME or HOME/.cache, with leafwright appended. Feed files
    // go in it directly and build stamps go in its builds subfolder.
    const Case cases[] = {
        { "/var/cache/ann", "/var/cache/ann/leafwright" }, { "", "/home/ann/.cache/leafwright" },
        { "relative/cache", "/home/ann/.cache/leafwright" }, // ignored, as the XDG rules say
    };
    for (const Case& c : cases) {
        Installed inst;
        FolderEnvironment env;
        env.xdgCacheHome = c.xdgCacheHome;
        env.home = "/home/ann";
        EXPECT_EQ(leafwright::UserCacheFolder(env), fs::path(c.cacheFolder)) << c.xdgCacheHome;
        const DataFolders f = leafwright::ResolveDataFolders(inst.bin, env, ReadOnly);
        EXPECT_EQ(f.cacheFolder, fs::path(c.cacheFolder)) << c.xdgCacheHome;
        EXPECT_EQ(f.FeedCacheFolder(), fs::path(c.cacheFolder)) << c.xdgCacheHome;
        EXPECT_EQ(f.BuildStampFolder(), fs::path(c.cacheFolder) / "builds") << c.xdgCacheHome;
    }
    // --app-folder DIR, and a portable program folder, keep the cache in the folder too.
    const DataFolders given = leafwright::SingleFolder("/srv/site");
    EXPECT_EQ(given.FeedCacheFolder(), fs::path("/srv/site/Cache/feeds"));
    EXPECT_EQ(given.BuildStampFolder(), fs::path("/srv/site/Cache/builds"));
    Installed inst;
    fs::create_directories(inst.bin / "Themes");
    FolderEnvironment env;
    env.home = inst.home.string();
    EXPECT_EQ(leafwright::ResolveDataFolders(inst.bin, env, Writable).BuildStampFolder(),
        inst.bin / "Cache" / "builds");
}

// The README invites the user to make a Themes folder of their own in the data folder: doing
// so after a build changes which templates are offered, never where the cache is, so the next
// build of the same site finds its stamp and writes no page.
TEST(DataFolders, MakingTheUsersThemesFolderMovesNeitherCacheNorStamps)
{
    Installed inst;
    FolderEnvironment env;
    env.home = inst.home.string();
    env.xdgCacheHome = (inst.tmp / "cache").string();
    WriteBytes(inst.tmp / "article.txt", "A short article about bees and the flowers they visit.\n");
    WriteBytes(inst.tmp / "page.html", "<html>%ARTICLE%%PAGES%</html>\n");
    ProjectSettings settings;
    settings.ProjectName = "Bees";
    settings.ContentFile = (inst.tmp / "article.txt").string();
    settings.PageTemplate = (inst.tmp / "page.html").string();
    settings.OutputLocation = (inst.tmp / "site").string();
    settings.CharsPerPage = "20";
    settings.HeaderOnPage = "0";
    settings.Prefix = "bees";
    settings.PrefixType = 1;

    // The data folders are resolved with no user Themes, and the user folder is made before the
    // project is saved into it.
    const DataFolders before = leafwright::ResolveDataFolders(inst.bin, env, ReadOnly);
    leafwright::MakePrivateFolders(before.userFolder);
    ASSERT_EQ(ProjectStore(before.userFolder, {}).SaveProject(settings), SaveOutcome::Written);
    RecordingBuildReporter reporter;
    const leafwright::BuildResult first = BuildPages(settings, "Bees", before, reporter);
    ASSERT_EQ(first.status, leafwright::BuildStatus::Built) << ::testing::PrintToString(reporter.warnings);
    EXPECT_FALSE(first.unchanged);

    // The folder is made after the first build, so only the second resolution can see it.
    fs::create_directories(before.userFolder / "Themes");
    const DataFolders after = leafwright::ResolveDataFolders(inst.bin, env, ReadOnly);
    EXPECT_EQ(after.themesFolder, before.userFolder / "Themes");
    EXPECT_FALSE(after.portable);
    EXPECT_EQ(after.cacheFolder, before.cacheFolder);
    EXPECT_EQ(after.FeedCacheFolder(), before.FeedCacheFolder());
    EXPECT_EQ(after.BuildStampFolder(), inst.tmp / "cache/leafwright/builds");
    // No Cache folder may appear under the user's data folder; the stamps stay under
    // XDG_CACHE_HOME.
    EXPECT_FALSE(fs::exists(before.userFolder / "Cache"));
    const leafwright::BuildResult again = BuildPages(settings, "Bees", after, reporter);
    EXPECT_TRUE(again.unchanged) << "the stamp of the first build is found";
    EXPECT_EQ(again.pageCount, first.pageCount);
}

// A user's RSS.INI and Themes take precedence over the shared ones, while Sample always comes from
// the shared folder.
TEST(DataFolders, TheUsersOwnThemesAndFeedSnippetComeFirst)
{
    Installed inst;
    FolderEnvironment env;
    env.xdgDataHome = (inst.tmp / "data").string();
    const fs::path user = inst.tmp / "data/leafwright";
    WriteBytes(user / "RSS.INI", "my feed");
    fs::create_directories(user / "Themes/Images");
    DataFolders f = leafwright::ResolveDataFolders(inst.bin, env, ReadOnly);
    EXPECT_EQ(f.rssFile, user / "RSS.INI");
    EXPECT_EQ(f.themesFolder, user / "Themes");
    EXPECT_EQ(f.sampleFolder, inst.shared / "Sample");

    // Only a file counts as a feed snippet and only a folder as Themes.
    fs::remove(user / "RSS.INI");
    // Each is swapped for the wrong kind of entry, which sends the resolution back to the shared
    // copies.
    fs::create_directory(user / "RSS.INI");
    fs::remove_all(user / "Themes");
    WriteBytes(user / "Themes", "not a folder");
    f = leafwright::ResolveDataFolders(inst.bin, env, ReadOnly);
    EXPECT_EQ(f.rssFile, inst.shared / "RSS.INI");
    EXPECT_EQ(f.themesFolder, inst.shared / "Themes");
}

TEST(DataFolders, ConversionsGoUnderTheUsersRuntimeOrTemporaryFolder)
{
    TempFolder tmp;
    fs::create_directories(tmp / "runtime");
    fs::create_directories(tmp / "tmp");
    struct Case {
        std::string runtime;
        std::string tmpDir;
        fs::path expected;
    };
    // The runtime folder is used when it exists. Otherwise an existing absolute TMPDIR is used,
    // and failing both, /tmp.
    const Case cases[] = {
        { (tmp / "runtime").string(), (tmp / "tmp").string(), tmp / "runtime" },
        { (tmp / "missing").string(), (tmp / "tmp").string(), tmp / "tmp" },
        { "", (tmp / "tmp").string(), tmp / "tmp" },
        { "", "relative", "/tmp" },
        { "", (tmp / "missing").string(), "/tmp" },
    };
    for (const Case& c : cases) {
        FolderEnvironment env;
        env.xdgRuntimeDir = c.runtime;
        env.tmpDir = c.tmpDir;
        EXPECT_EQ(leafwright::UserTempFolder(env), c.expected) << c.runtime << " " << c.tmpDir;
    }
    // Another user's runtime folder is never taken.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown((tmp / "runtime").c_str(), 65534, 65534), 0);
        FolderEnvironment env;
        env.xdgRuntimeDir = (tmp / "runtime").string();
        env.tmpDir = (tmp / "tmp").string();
        EXPECT_EQ(leafwright::UserTempFolder(env), tmp / "tmp");
    }
}

TEST(DataFolders, HomeComesFromThePasswordEntryWhenHomeIsUnset)
{
    // The test needs a password entry with a home folder for the current user.
    const std::string fromPasswd = leafwright::PasswordHomeFolder();
    ASSERT_FALSE(fromPasswd.empty());
    {
        // Both unset and empty HOME fall back to the password entry.
        ScopedVariable home("HOME", std::nullopt);
        EXPECT_EQ(leafwright::ReadFolderEnvironment().home, fromPasswd);
    }
    {
        ScopedVariable home("HOME", "");
        EXPECT_EQ(leafwright::ReadFolderEnvironment().home, fromPasswd);
    }
    // The inner scopes have restored HOME; here it is set explicitly with XDG_DATA_HOME unset, so
    // the default data folder follows it.
    ScopedVariable home("HOME", "/home/someone");
    ScopedVariable data("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(leafwright::UserDataFolder(leafwright::ReadFolderEnvironment()),
        fs::path("/home/someone/.local/share/leafwright"));
}

TEST(DataFolders, TheUsersFolderIsMadePrivateAndAFileInTheWayLosesNothing)
{
    TempFolder tmp;
    // Each missing level is checked, and each must carry owner permissions only, with no group or
    // other bits.
    leafwright::MakePrivateFolders(tmp / "data/deep/leafwright");
    for (const char* folder : { "data", "data/deep", "data/deep/leafwright" })
        EXPECT_EQ(fs::status(tmp / folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;

    // XDG_DATA_HOME naming a file: the save fails with a message naming Projects.ini (a warning
    // or an error, as the store reports it), and the file is untouched.
    WriteBytes(tmp / "data-file", "mine");
    FolderEnvironment env;
    env.xdgDataHome = (tmp / "data-file").string();
    // With XDG_DATA_HOME naming a regular file, the user folder resolves to a path inside that
    // file.
    const DataFolders f = leafwright::ResolveDataFolders(tmp / "usr/bin", env, ReadOnly);
    leafwright::MakePrivateFolders(f.userFolder);
    std::string said;
    ProjectSettings settings;
    settings.ProjectName = "Site";
    try {
        // A warning reaches `said` through the callback; a thrown error reaches it through the
        // catch.
        ProjectStore store(f.userFolder, [&](const std::string& text) { said = text; });
        if (store.SaveProject(settings) == SaveOutcome::Written)
            said = "written";
    } catch (const LeafwrightError& e) {
        said = e.what();
    }
    EXPECT_NE(said.find((tmp / "data-file/leafwright/Projects.ini").string()), std::string::npos) << said;
    EXPECT_EQ(ReadBytes(tmp / "data-file"), "mine");
}

// The binary is copied into the prepared bin folder so that it resolves its folders from there.
TEST(DataFolders, TheCommandLineToolNamesTheProjectsFileInUse)
{
    Installed inst;
    // LEAFWRIGHT_CLI is the built tool's path, supplied by the build.
    fs::copy_file(LEAFWRIGHT_CLI, inst.bin / "leafwright-cli");
    const std::string data = (inst.tmp / "data").string();
    const std::string help
        = RunWithEnvironment(inst.bin / "leafwright-cli", { "--help" }, { "XDG_DATA_HOME=" + data });
    EXPECT_NE(help.find("Projects.ini in use: " + data + "/leafwright/Projects.ini\n"), std::string::npos)
        << help;
    const std::string given
        = RunWithEnvironment(inst.bin / "leafwright-cli", { "--app-folder", "/srv/x", "--help" }, {});
    EXPECT_NE(given.find("Projects.ini in use: /srv/x/Projects.ini\n"), std::string::npos) << given;
    // Listing only reads: it makes neither the user's folder nor a file in it.
    EXPECT_EQ(RunWithEnvironment(inst.bin / "leafwright-cli", { "list" }, { "XDG_DATA_HOME=" + data }), "");
    // The list command must create neither the user's folder nor a projects file.
    EXPECT_FALSE(fs::is_directory(inst.tmp / "data/leafwright"));
    EXPECT_FALSE(fs::exists(inst.tmp / "data/leafwright/Projects.ini"));
}
