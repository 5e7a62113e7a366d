#include <gtest/gtest.h>

#include <algorithm>

#include "TestSupport.h"
#include "base/TextLines.h"
#include "store/ProjectFields.h"

namespace fs = std::filesystem;
using V = std::vector<std::string>;
using leafwright::ReplaceAll;

namespace {

class CliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteBytes(app / "RSS.INI", "");
        WriteBytes(dir / "t.html", "%ARTICLE%");
        WriteBytes(dir / "c.txt", "one two three");
    }

    void WriteProject(const std::string& name, const std::string& output, const std::string& perPage = "5")
    {
        WriteBytes(app / "Projects.ini",
            "[" + name + "]\r\nProjectName=" + name + "\r\nContentFile=" + (dir / "c.txt").string()
                + "\r\nPageTemplate=" + (dir / "t.html").string() + "\r\nOutputLocation=" + output
                + "\r\nCharsPerPage=" + perPage
                + "\r\nPrefixType=1\r\nHeaderOnPage=1\r\nLastRun=N/A\r\n\r\n");
    }

    std::string Ini() const { return ReadBytes(app / "Projects.ini"); }

    TempFolder dir;
    fs::path app = dir / "app";
};

} // namespace

TEST_F(CliTest, HelpAndWrongArguments)
{
    const CliRun help = RunCli({ "--help" });
    EXPECT_EQ(help.exit, 0);
    EXPECT_EQ(help.out.rfind("Usage: leafwright-cli [--app-folder DIR] list [--json]\n", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");

    const V wrong[] = { {}, { "frob" }, { "list", "x" }, { "build" }, { "build", "a", "b" },
        { "--app-folder" }, { "--bogus", "list" }, { "--app-folder", "a", "--app-folder", "b", "list" } };
    for (const auto& args : wrong) {
        const CliRun r = RunCli(args);
        EXPECT_EQ(r.exit, 2) << ::testing::PrintToString(args);
        EXPECT_EQ(r.out, "");
        // One line saying what is wrong, then where to look: not the whole usage.
        EXPECT_EQ(r.err.rfind("leafwright-cli: ", 0), 0u) << r.err;
        EXPECT_TRUE(r.err.ends_with("\nTry 'leafwright-cli --help'.\n")) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    }
}

// One convention for every message, "--" ending the options, help for one command, -V, and
// the same words for a name not found whichever command looks for it.
TEST_F(CliTest, OneConventionForMessagesAndArguments)
{
    WriteProject("Site", (dir / "site").string());
    const std::string a = app.string();
    const std::string missing
        = "leafwright-cli: No project named \"Nope\" in \"" + (app / "Projects.ini").string() + "\"\n";
    struct Case {
        V args;
        int exit;
        std::string out; // the start of standard output
        std::string err;
    };
    const Case cases[] = {
        { { "--app-folder", a, "show", "Nope" }, 2, "", missing },
        { { "--app-folder", a, "build", "Nope" }, 2, "", missing },
        { { "--app-folder", a, "publish", "Nope" }, 2, "", missing },
        { { "--app-folder", a, "delete", "Nope", "--yes" }, 2, "", missing },
        { { "--app-folder", a, "show", "--", "--json" }, 2, "",
            "leafwright-cli: No project named \"--json\" in \"" + (app / "Projects.ini").string() + "\"\n" },
        { { "--app-folder", a, "--", "show", "-x" }, 2, "",
            "leafwright-cli: No project named \"-x\" in \"" + (app / "Projects.ini").string() + "\"\n" },
        { { "--app-folder", a, "show", "-x" }, 2, "",
            "leafwright-cli: show: unknown option \"-x\"\nTry 'leafwright-cli --help'.\n" },
        { { "--app-folder", a, "list", "--json", "--json" }, 2, "",
            "leafwright-cli: list: --json given twice\nTry 'leafwright-cli --help'.\n" },
        { { "-V" }, 0, "leafwright-cli ", "" },
        { { "help", "set" }, 0, "Usage: leafwright-cli [--app-folder DIR] set NAME KEY=VALUE ...\n", "" },
        { { "rename", "--help" }, 0, "Usage: leafwright-cli [--app-folder DIR] rename OLD NEW\n", "" },
        { { "help" }, 0, "Usage: leafwright-cli [--app-folder DIR] list [--json]\n", "" },
        { { "help", "frob" }, 2, "",
            "leafwright-cli: help: no command named \"frob\"\nTry 'leafwright-cli --help'.\n" },
    };
    for (const Case& c : cases) {
        const CliRun r = RunCli(c.args);
        const std::string what = ::testing::PrintToString(c.args);
        EXPECT_EQ(r.exit, c.exit) << what;
        EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << what;
        EXPECT_EQ(r.err, c.err) << what;
    }
}

// The keys that set and new take are listed from the table of keys, each with what it takes,
// in the whole help and in that of set and new.
TEST_F(CliTest, HelpListsTheKeysOfSetAndNewWithTheirKinds)
{
    const std::string keys = RunCli({ "help", "keys" }).out;
    for (const leafwright::ProjectField& field : leafwright::ProjectFields()) {
        const std::string line = "\n  " + std::string(field.key) + " ";
        const bool listed = keys.find(line) != std::string::npos;
        EXPECT_EQ(listed, field.check != leafwright::FieldCheck::Renamed) << field.key;
        if (listed) {
            EXPECT_NE(keys.find(leafwright::FieldValueText(field) + "\n", keys.find(line)), std::string::npos)
                << field.key;
        }
    }
    EXPECT_NE(keys.find("\n  CharsPerPage    a whole number of 1 or more\n"), std::string::npos) << keys;
    EXPECT_NE(keys.find("\n  ContentType     0 (\"characters\"), 1 (\"words\") or 2 (\"paragraphs\")\n"),
        std::string::npos)
        << keys;
    const std::string block = keys.substr(0, keys.find("\nProjects.ini in use"));
    for (const V& args : { V { "--help" }, V { "help", "set" }, V { "new", "--help" } })
        EXPECT_NE(RunCli(args).out.find(block), std::string::npos) << ::testing::PrintToString(args);
    EXPECT_EQ(RunCli({ "help", "list" }).out.find("CharsPerPage"), std::string::npos);
}

TEST_F(CliTest, ListShowsEverySavedProject)
{
    WriteBytes(app / "Projects.ini",
        "[First]\r\nLastRun=12/15/26 10:00:00\r\nOutputLocation=/srv/a\r\n\r\n"
        "[Second One]\r\nProjectName=Second One\r\n\r\n");
    const CliRun r = RunCli({ "--app-folder", app.string(), "list" });
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.out, "First\t12/15/26 10:00:00\t/srv/a\nSecond One\tN/A\t\n");
    EXPECT_EQ(r.err, "");

    fs::remove(app / "Projects.ini");
    const CliRun none = RunCli({ "--app-folder", app.string(), "list" });
    EXPECT_EQ(none.exit, 0);
    EXPECT_EQ(none.out, "");
}

TEST_F(CliTest, TheAppFolderDefaultsToTheProgramsFolder)
{
    fs::copy_file(LEAFWRIGHT_CLI, app / "leafwright-cli");
    WriteBytes(app / "Projects.ini", "[Here]\r\nOutputLocation=x\r\n\r\n");
    const CliRun r = RunCli({ "list" }, false, (app / "leafwright-cli").string());
    EXPECT_EQ(r.out, "Here\tN/A\tx\n");
}

TEST_F(CliTest, BuildReportsOnTheStreams)
{
    WriteProject("Site", (dir / "site").string());
    const CliRun r = RunCli({ "--app-folder", app.string(), "build", "site" }); // letter case is ignored
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.out, "Approximately 3 page(s) were created.\n");
    EXPECT_EQ(r.err, ""); // no progress when standard error is not a terminal
    EXPECT_EQ(ReadBytes(dir / "site" / "2.html"), "wo th\r\n");
    EXPECT_EQ(Ini().find("LastRun=N/A"), std::string::npos);
}

TEST_F(CliTest, ProgressShowsOnATerminal)
{
    WriteProject("Site", (dir / "site").string());
    const CliRun r = RunCli({ "--app-folder", app.string(), "build", "Site" }, true);
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.out, "Approximately 3 page(s) were created.\n");
    EXPECT_NE(r.err.find("\r 33%"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\r 67%"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\r100%"), std::string::npos) << r.err;
    // The window's reset to 0 after the final message never reaches the terminal.
    EXPECT_EQ(r.err.find("0%", r.err.find("\r100%") + 5), std::string::npos) << r.err;
}

TEST_F(CliTest, ExitStatusSaysHowTheBuildEnded)
{
    // A check stops it: exit 1, the warning on standard error, nothing stamped.
    WriteProject("Site", (dir / "site").string(), "0");
    std::string before = Ini();
    CliRun r = RunCli({ "--app-folder", app.string(), "build", "Site" });
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "leafwright-cli: Please enter a valid number of characters/words per page!\n");
    EXPECT_EQ(Ini(), before);

    // No such project: exit 2, nothing stamped.
    WriteProject("Site", (dir / "site").string());
    before = Ini();
    r = RunCli({ "--app-folder", app.string(), "build", "Other" });
    EXPECT_EQ(r.exit, 2);
    EXPECT_EQ(
        r.err, "leafwright-cli: No project named \"Other\" in \"" + (app / "Projects.ini").string() + "\"\n");
    EXPECT_EQ(Ini(), before);

    // A blank output folder is a check like the others: exit 1 before anything is written.
    WriteProject("Site", "");
    before = Ini();
    r = RunCli({ "--app-folder", app.string(), "build", "Site" });
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(
        r.err, "leafwright-cli: The output folder is not set. Choose where the website will be saved.\n");
    EXPECT_EQ(Ini(), before);

    // A failure after the stamp names the file.
    WriteProject("Site", (dir / "site").string());
    fs::remove(app / "RSS.INI");
    r = RunCli({ "--app-folder", app.string(), "build", "Site" });
    EXPECT_EQ(r.exit, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
        "leafwright-cli: Cannot read file \"" + (app / "RSS.INI").string()
            + "\": No such file or directory\n");
}

// The build names what it could not find on standard error, the message and then each path on a
// line of its own; a content file of several that is not there is a warning and the rest build.
TEST_F(CliTest, MissingInputsAreNamedLineByLine)
{
    const std::string typo = (dir / "typo.txt").string();
    WriteProject("Site", (dir / "site").string());
    WriteBytes(app / "Projects.ini", ReplaceAll(Ini(), "c.txt\r\n", "c.txt|" + typo + "\r\n"));
    CliRun r = RunCli({ "--app-folder", app.string(), "build", "Site" });
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.out, "Approximately 3 page(s) were created.\n");
    EXPECT_NE(r.err.find("The content file \"" + typo + "\" does not exist.\n"), std::string::npos) << r.err;

    WriteBytes(app / "Projects.ini", ReplaceAll(Ini(), (dir / "c.txt").string() + "|", ""));
    r = RunCli({ "--app-folder", app.string(), "build", "Site" });
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(
        r.err.find("The program needs to create at least one page! Your current settings will determine it "
                   "to create no pages.\n"
            + typo + "\n"),
        std::string::npos)
        << r.err;

    WriteProject("Site", (dir / "site").string());
    fs::remove(dir / "t.html");
    r = RunCli({ "--app-folder", app.string(), "build", "Site" });
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("Please select a valid template file!\n" + (dir / "t.html").string() + "\n"),
        std::string::npos)
        << r.err;
}

// Text in an 8-bit encoding (a template, RSS.INI, a stored title) reaches the pages as UTF-8,
// each such file named once in a warning; the template's charset declaration says UTF-8.
TEST_F(CliTest, EightBitInputsBecomeUtf8Pages)
{
    WriteBytes(dir / "t.html",
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"
        "<title>%HEADER%</title></head><body>\xA9 %RSS% %ARTICLE%</body></html>");
    WriteBytes(app / "RSS.INI",
        "<p>\x93"
        "feed\x94</p>");
    WriteProject("Site", (dir / "site").string(), "100");
    WriteBytes(app / "Projects.ini", ReplaceAll(Ini(), "LastRun=", "HeaderTitle=\xC0 la carte\r\nLastRun="));
    const CliRun r = RunCli({ "--app-folder", app.string(), "build", "Site" });
    EXPECT_EQ(r.exit, 0) << r.err;
    const std::string page = ReadBytes(dir / "site" / "1.html");
    EXPECT_EQ(page,
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"
        "<title>\xC3\x80 la carte</title></head><body>\xC2\xA9 <p>\xE2\x80\x9C"
        "feed\xE2\x80\x9D</p>\r\n "
        "one two three<br></body></html>\r\n");
    for (const std::string& file : { (app / "Projects.ini").string() + ", project \"Site\"",
             (dir / "t.html").string(), (app / "RSS.INI").string() }) {
        const std::string line = file + ": not UTF-8, read as Windows-1252\n";
        EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(line), r.err.rfind(line)) << r.err;
    }
}

// Only what reaches the network loads the network module: a copy of the program without it
// lists and builds, and its publish says which module is missing and where it was looked for.
TEST_F(CliTest, WithoutTheNetworkModuleOnlyTheNetworkFails)
{
    const fs::path program = dir / "bin" / "leafwright-cli";
    fs::create_directories(program.parent_path());
    fs::copy_file(LEAFWRIGHT_CLI, program);
    WriteProject("Site", (dir / "site").string());
    std::string ini = Ini();
    ini.replace(ini.find("LastRun="), 0, "PublishTo=sftp://127.0.0.1/www\r\n");
    WriteBytes(app / "Projects.ini", ini);

    CliRun r = RunCli({ "--app-folder", app.string(), "list" }, false, program.string());
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find("Site"), std::string::npos) << r.out;
    r = RunCli({ "--app-folder", app.string(), "build", "Site" }, false, program.string());
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir / "site" / "index.html"));

    r = RunCli({ "--app-folder", app.string(), "publish", "Site" }, false, program.string());
    EXPECT_NE(r.exit, 0);
    EXPECT_NE(r.err.find("leafwright_net.so is missing (looked in " + program.parent_path().string()),
        std::string::npos)
        << r.err;
}

// Installed (no Themes beside the program), list and show only read: the data folder is made by
// the first command that writes.
TEST_F(CliTest, ListAndShowDoNotMakeTheDataFolder)
{
    const fs::path program = dir / "bin" / "leafwright-cli";
    fs::create_directories(program.parent_path());
    fs::copy_file(LEAFWRIGHT_CLI, program);
    const fs::path data = dir / "data" / "leafwright";
    CliOptions options;
    options.program = program.string();
    options.env = { "XDG_DATA_HOME=" + (dir / "data").string() };

    CliRun r = RunCliWith({ "list" }, options);
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "");
    r = RunCliWith({ "show", "X" }, options);
    EXPECT_EQ(r.exit, 2);
    EXPECT_FALSE(fs::exists(dir / "data")) << r.err;

    r = RunCliWith({ "new", "X" }, options);
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_TRUE(fs::exists(data / "Projects.ini"));
}
