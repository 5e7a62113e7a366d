#include <gtest/gtest.h>

#include <algorithm>

#include "TestSupport.h"
#include "store/ProjectFields.h"

namespace fs = std::filesystem;
using V = std::vector<std::string>;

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
