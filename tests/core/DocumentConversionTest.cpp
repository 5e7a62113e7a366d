#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "TestSupport.h"
#include "base/LeafwrightError.h"
#include "content/ContentIntake.h"
#include "content/DocumentConverter.h"

using namespace leafwright;

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kData = std::string(LEAFWRIGHT_TEST_DATA) + "/content/";

// Sets PATH for the life of the object.
class ScopedPath {
public:
    explicit ScopedPath(const std::string& path)
    {
        if (const char* old = std::getenv("PATH"))
            old_ = old;
        setenv("PATH", path.c_str(), 1);
    }
    ~ScopedPath() { setenv("PATH", old_.c_str(), 1); }
    ScopedPath(const ScopedPath&) = delete;
    ScopedPath& operator=(const ScopedPath&) = delete;

private:
    std::string old_;
};

// A stand-in for soffice: a shell script in bin/ under `folder` that logs its arguments one a
// line to args.log, finds --outdir and runs `body` with $out set to it.
void WriteFakeSoffice(const fs::path& folder, const std::string& body)
{
    const std::string log = (folder / "args.log").string();
    WriteBytes(folder / "bin/soffice",
        "#!/bin/sh\n"
        "PATH=/usr/bin:/bin\n"
        "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '"
            + log
            + "'; done\n"
              "echo --- >> '"
            + log
            + "'\n"
              "while [ $# -gt 0 ]; do [ \"$1\" = --outdir ] && out=\"$2\"; shift; done\n"
            + body + "\n");
    fs::permissions(folder / "bin/soffice", fs::perms::owner_all);
}

std::vector<std::string> LoggedArgs(const fs::path& folder)
{
    std::ifstream in(folder / "args.log");
    std::vector<std::string> args;
    for (std::string line; std::getline(in, line);)
        args.push_back(line);
    return args;
}

// The text of the error, which must be about `atFault` (the document unless given).
std::string ConversionError(const fs::path& source, const fs::path& target,
    std::chrono::milliseconds limit = kConversionTimeLimit, fs::path atFault = {},
    std::uint64_t memoryLimit = kConversionMemoryLimit)
{
    try {
        ConvertDocumentToText(source, target, limit, memoryLimit);
    } catch (const LeafwrightError& e) {
        EXPECT_EQ(e.file(), atFault.empty() ? source : atFault);
        return e.what();
    }
    return "no error";
}

bool SofficeOnPath()
{
    return std::system("command -v soffice >/dev/null 2>&1") == 0;
}

} // namespace

TEST(DocumentConversion, ProfileFolderIsAFileUrl)
{
    EXPECT_EQ(
        FileUrl("/tmp/leafwright-convert-Ab9_~/profile"), "file:///tmp/leafwright-convert-Ab9_~/profile");
    EXPECT_EQ(FileUrl("/tmp/a b%#?&;\xC3\xA9"), "file:///tmp/a%20b%25%23%3F%26%3B%C3%A9");
}

TEST(DocumentConversion, TextIsMovedToTheTargetWithoutByteOrderMark)
{
    TempFolder tmp;
    WriteFakeSoffice(tmp.path(), "printf '\\357\\273\\277one\\r\\ntwo\\r\\n' > \"$out/whatever.txt\"");
    ScopedPath path((tmp / "bin").string());
    // A name that a shell would act on reaches soffice as one argument, unchanged.
    const fs::path source = tmp / "my $(touch pwned) report;.doc";
    WriteBytes(source, "document");
    WriteBytes(tmp / "Temp/Temp.txt", "an earlier, longer conversion that must go");

    ConvertDocumentToText(source, tmp / "Temp/Temp.txt");
    ConvertDocumentToText(source, tmp / "Temp/Temp.txt");
    EXPECT_EQ(ReadBytes(tmp / "Temp/Temp.txt"), "one\r\ntwo\r\n");
    EXPECT_FALSE(fs::exists(tmp / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));

    const std::vector<std::string> args = LoggedArgs(tmp.path());
    ASSERT_EQ(args.size(), 26u);
    std::vector<std::string> profiles;
    for (std::size_t first : { std::size_t { 0 }, std::size_t { 13 } }) {
        const std::vector<std::string> call(args.begin() + first, args.begin() + first + 13);
        EXPECT_EQ(call.back(), "---");
        // The document under a plain name beside the output folder, in the call's own folder.
        EXPECT_EQ(fs::path(call[11]).filename(), "document.doc");
        EXPECT_EQ(fs::path(call[11]).parent_path(), fs::path(call[10]).parent_path());
        EXPECT_EQ(call[8], "txt:Text (encoded):UTF8,CRLF,,,false");
        ASSERT_EQ(call[0].rfind("-env:UserInstallation=file:///", 0), 0u) << call[0];
        profiles.push_back(call[0]);
        // Every call's own folder is gone afterwards.
        EXPECT_FALSE(fs::exists(fs::path(call[10]).parent_path())) << call[10];
    }
    EXPECT_NE(profiles[0], profiles[1]);
}

TEST(DocumentConversion, FailuresNameTheDocumentAndTheReason)
{
    TempFolder tmp;
    const fs::path source = tmp / "report.doc";
    WriteBytes(source, "document");
    const std::string prefix = "Cannot convert \"" + source.string() + "\" to text: ";
    {
        // soffice not installed: no soffice anywhere on PATH.
        fs::create_directory(tmp / "empty-bin");
        ScopedPath path((tmp / "empty-bin").string());
        EXPECT_EQ(
            ConversionError(source, tmp / "out.txt"), prefix + "LibreOffice (soffice) is not installed");
    }
    {
        WriteFakeSoffice(tmp / "quiet", "exit 0");
        ScopedPath path((tmp / "quiet/bin").string());
        EXPECT_EQ(
            ConversionError(source, tmp / "out.txt"), prefix + "LibreOffice could not load the document");
    }
    {
        WriteFakeSoffice(tmp / "crash", "exit 3");
        ScopedPath path((tmp / "crash/bin").string());
        EXPECT_EQ(
            ConversionError(source, tmp / "out.txt"), prefix + "LibreOffice stopped with exit status 3");
    }
    {
        WriteFakeSoffice(tmp / "target", "printf 'text' > \"$out/report.txt\"");
        ScopedPath path((tmp / "target/bin").string());
        EXPECT_EQ(ConversionError(source, tmp / "no/such/folder/out.txt", kConversionTimeLimit,
                      tmp / "no/such/folder/out.txt"),
            "Cannot write file \"" + (tmp / "no/such/folder/out.txt").string()
                + "\": No such file or directory");
    }
    EXPECT_FALSE(fs::exists(tmp / "out.txt"));
}

TEST(DocumentConversion, NoAnswerInTimeStopsTheWholeProcessGroup)
{
    TempFolder tmp;
    // The stand-in leaves a child of its own, as soffice leaves soffice.bin.
    WriteFakeSoffice(tmp.path(), "sleep 60 & echo $! > '" + (tmp / "child.pid").string() + "'; wait");
    ScopedPath path((tmp / "bin").string());
    const fs::path source = tmp / "slow.rtf";
    WriteBytes(source, "{\\rtf1 slow}");
    EXPECT_EQ(ConversionError(source, tmp / "out.txt", 1500ms),
        "Cannot convert \"" + source.string()
            + "\" to text: LibreOffice did not answer within 1500 milliseconds");

    std::ifstream pidFile(tmp / "child.pid");
    pid_t child = 0;
    ASSERT_TRUE(pidFile >> child);
    // Killed: gone, or a zombie until its new parent reaps it.
    std::string state = "?";
    for (int i = 0; i < 100; ++i) {
        std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
        std::string all;
        if (!std::getline(stat, all)) {
            state = "gone";
            break;
        }
        state = all.substr(all.rfind(')') + 2, 1);
        if (state == "Z")
            break;
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(state == "gone" || state == "Z") << "state " << state;
}

// The tests below run LibreOffice itself, a few seconds each.

class DocumentConversionSoffice : public testing::TestWithParam<std::string> { };

TEST_P(DocumentConversionSoffice, ConvertsToUtf8TextWithCrLf)
{
    ASSERT_TRUE(SofficeOnPath()) << "LibreOffice (soffice) is needed: scripts/install-deps.sh installs it";
    TempFolder tmp;
    const fs::path source = tmp / ("in folder/report." + GetParam());
    WriteBytes(source, ReadBytes(kData + "report." + GetParam()));
    ConvertDocumentToText(source, tmp / "Temp.txt");
    EXPECT_EQ(
        ReadBytes(tmp / "Temp.txt"), "Quarterly report\r\nSales rose by 12 percent in caf\xC3\xA9.\r\n");
}

INSTANTIATE_TEST_SUITE_P(EachKind, DocumentConversionSoffice, testing::Values("rtf", "doc", "docx", "odt"),
    [](const testing::TestParamInfo<std::string>& kind) { return kind.param; });

TEST(DocumentConversionSofficeFailure, DocumentThatDoesNotLoad)
{
    ASSERT_TRUE(SofficeOnPath()) << "LibreOffice (soffice) is needed: scripts/install-deps.sh installs it";
    TempFolder tmp;
    // A zip header and nothing sensible after it: LibreOffice takes it for a document and
    // fails to load it (random bytes alone it would import as plain text).
    const fs::path source = tmp / "x.doc";
    WriteBytes(source, std::string("PK\x03\x04", 4) + std::string(2000, '\0'));
    EXPECT_EQ(ConversionError(source, tmp / "Temp.txt"),
        "Cannot convert \"" + source.string() + "\" to text: LibreOffice could not load the document");
    EXPECT_FALSE(fs::exists(tmp / "Temp.txt"));
}

TEST(DocumentConversion, EachConversionHasAPrivateFolderAndRemovesOnlyWhatItMade)
{
    TempFolder tmp;
    const fs::path document = tmp / "a.rtf";
    {
        // A missing parent is made, and goes again with the last private folder in it.
        const ConversionFolder first(tmp / "Temp", document);
        const ConversionFolder second(tmp / "Temp", document);
        EXPECT_NE(first.path(), second.path());
        EXPECT_EQ(first.path().parent_path(), tmp / "Temp");
        EXPECT_EQ(fs::status(first.path()).permissions() & fs::perms::all, fs::perms::owner_all);
        WriteBytes(first.path() / "profile/registrymodifications.xcu", "x");
    }
    EXPECT_FALSE(fs::exists(tmp / "Temp"));

    // A relative parent gives an absolute folder: no path handed to LibreOffice may pass for
    // an option.
    {
        const fs::path before = fs::current_path();
        fs::current_path(tmp.path());
        const ConversionFolder work("-Temp", document);
        fs::current_path(before);
        EXPECT_EQ(work.path().parent_path(), tmp / "-Temp");
    }
    EXPECT_FALSE(fs::exists(tmp / "-Temp"));

    // A folder that was there stays, with everything of the user's in it.
    WriteBytes(tmp / "Kept/mine.txt", "mine");
    {
        const ConversionFolder work(tmp / "Kept", document);
    }
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(tmp / "Kept"))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string> { "mine.txt" });
}

TEST(DocumentConversion, TheMemoryBoundIsSetBeforeTheConverterStarts)
{
    TempFolder tmp;
    const fs::path source = tmp / "report.doc";
    WriteBytes(source, "document");
    {
        WriteFakeSoffice(tmp / "show", "ulimit -v > \"$out/limit.txt\"");
        ScopedPath path((tmp / "show/bin").string());
        ConvertDocumentToText(source, tmp / "out.txt", kConversionTimeLimit, std::uint64_t { 300 } << 20);
        EXPECT_EQ(ReadBytes(tmp / "out.txt"), "307200\n");
    }
    {
        // A converter that keeps taking memory until an allocation fails.
        WriteFakeSoffice(tmp / "grow",
            "python3 -c 'import time\nchunks = []\nwhile True: chunks.append(bytearray(8 << 20)); "
            "time.sleep(0.002)'");
        ScopedPath path((tmp / "grow/bin").string());
        EXPECT_EQ(
            ConversionError(source, tmp / "out2.txt", kConversionTimeLimit, {}, std::uint64_t { 256 } << 20),
            "Cannot convert \"" + source.string()
                + "\" to text: LibreOffice needed more than the 256 MB of memory a conversion may take and "
                  "was "
                  "stopped");
    }
}

TEST(DocumentConversionSofficeFailure, DocumentThatNeedsTooMuchMemory)
{
    ASSERT_TRUE(SofficeOnPath()) << "LibreOffice (soffice) is needed: scripts/install-deps.sh installs it";
    TempFolder tmp;
    // 25 KB of .docx that unpack to an 8 MB document of 200,000 paragraphs: LibreOffice needs
    // about 700 MB of address space for it, against 460 MB for the small documents. With the
    // bound at 600 MB it stops, and the message says why.
    const fs::path source = tmp / "expanding.docx";
    WriteBytes(source, ReadBytes(kData + "expanding.docx"));
    EXPECT_EQ(
        ConversionError(source, tmp / "Temp.txt", kConversionTimeLimit, {}, std::uint64_t { 600 } << 20),
        "Cannot convert \"" + source.string()
            + "\" to text: LibreOffice needed more than the 600 MB of memory a conversion may take and was "
              "stopped");
}

TEST(DocumentConversionSofficeFailure, NameThatIsNotUtf8)
{
    ASSERT_TRUE(SofficeOnPath()) << "LibreOffice (soffice) is needed: scripts/install-deps.sh installs it";
    TempFolder tmp;
    const fs::path source = tmp / "bad\xff\xfename.rtf";
    WriteBytes(source, ReadBytes(kData + "report.rtf"));
    ConvertDocumentToText(source, tmp / "Temp.txt", kConversionTimeLimit);
    EXPECT_EQ(
        ReadBytes(tmp / "Temp.txt"), "Quarterly report\r\nSales rose by 12 percent in caf\xC3\xA9.\r\n");
    EXPECT_EQ(ReadBytes(source), ReadBytes(kData + "report.rtf"));
}

namespace {

// Starts leafwright-cli with `args`, PATH set to `path`, its output dropped.
pid_t StartCli(const std::vector<std::string>& args, const std::string& path)
{
    std::vector<std::string> envText { "PATH=" + path };
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("PATH=", 0) != 0)
            envText.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argText { LEAFWRIGHT_CLI };
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argText)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return err == 0 ? pid : -1;
}

int ExitOf(pid_t pid)
{
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Two projects of one app folder, each with one .rtf document as its content.
struct TwoProjects {
    explicit TwoProjects(const std::string& converterPath)
        : path(converterPath)
    {
        WriteBytes(dir / "t.html", "%ARTICLE%");
        WriteBytes(app / "RSS.INI", "");
        std::string ini;
        for (const char* name : { "A", "B" })
            ini += std::string("[") + name + "]\r\nProjectName=" + name
                + "\r\nContentFile=" + (dir / (std::string(name) + ".rtf")).string()
                + "\r\nPageTemplate=" + (dir / "t.html").string()
                + "\r\nOutputLocation=" + (dir / (std::string("site") + name)).string()
                + "\r\nCharsPerPage=1000\r\nPrefixType=1\r\nHeaderOnPage=0\r\n\r\n";
        WriteBytes(app / "Projects.ini", ini);
    }

    // Writes both documents, builds both projects at once and says what went wrong, if anything.
    std::string Round(int round)
    {
        const std::string a = "alpha " + std::to_string(round);
        const std::string b = "bravo " + std::to_string(round);
        WriteBytes(dir / "A.rtf", "{\\rtf1\\ansi " + a + "\\par}");
        WriteBytes(dir / "B.rtf", "{\\rtf1\\ansi " + b + "\\par}");
        const pid_t first = StartCli({ "--app-folder", app.string(), "build", "A" }, path);
        const pid_t second = StartCli({ "--app-folder", app.string(), "build", "B" }, path);
        const int exitA = ExitOf(first);
        const int exitB = ExitOf(second);
        if (exitA != 0 || exitB != 0)
            return "exit " + std::to_string(exitA) + " and " + std::to_string(exitB);
        const std::string pageA = ReadBytes(dir / "siteA/1.html");
        const std::string pageB = ReadBytes(dir / "siteB/1.html");
        if (pageA != a + "<br>\r\n" || pageB != b + "<br>\r\n")
            return "pages \"" + pageA + "\" and \"" + pageB + "\"";
        return "";
    }

    TempFolder dir;
    fs::path app = dir / "app";
    std::string path;
};

} // namespace

TEST(DocumentConversionConcurrency, TwoBuildsInOneAppFolderNeverShareTheirConversion)
{
    // A converter as quick as the operating system allows, with a pause that widens the window
    // in which the two builds convert at once: it gives the document's text (an .rtf of one
    // line) as the text file.
    TempFolder stand;
    WriteBytes(stand / "bin/soffice",
        "#!/bin/sh\n"
        "PATH=/usr/bin:/bin\n"
        "while [ $# -gt 1 ]; do [ \"$1\" = --outdir ] && out=\"$2\"; shift; done\n"
        "sleep 0.05\n"
        "sed -e 's/^{\\\\rtf1\\\\ansi //' -e 's/\\\\par}$//' \"$1\" > \"$out/document.txt\"\n");
    fs::permissions(stand / "bin/soffice", fs::perms::owner_all);
    TwoProjects projects((stand / "bin").string());
    // A Temp folder the user keeps things in: the builds leave it as it is.
    WriteBytes(projects.app / "Temp/notes.txt", "kept");
    for (int round = 0; round < 60; ++round)
        ASSERT_EQ(projects.Round(round), "") << "round " << round;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(projects.app / "Temp"))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string> { "notes.txt" });
}

TEST(DocumentConversionConcurrency, TwoBuildsWithLibreOffice)
{
    ASSERT_TRUE(SofficeOnPath()) << "LibreOffice (soffice) is needed: scripts/install-deps.sh installs it";
    const char* path = std::getenv("PATH");
    TwoProjects projects(path ? path : "/usr/bin:/bin");
    for (int round = 0; round < 3; ++round)
        ASSERT_EQ(projects.Round(round), "") << "round " << round;
    // Nothing of the conversions stays. The Temp folder goes with the last build that made it,
    // but a build that found it made by the other leaves it (empty) when it ends last.
    EXPECT_TRUE(!fs::exists(projects.app / "Temp") || fs::is_empty(projects.app / "Temp"));
}
