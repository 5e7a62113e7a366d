/*
 * Drives the leafwright-cli program through RunCliWith, each test in its own temporary app folder,
 * and checks exit status, standard output, standard error and what Projects.ini holds afterwards.
 * The tests cover making, setting, showing, renaming, deleting and listing projects, and refusing
 * bad arguments, keys and values without writing anything. They also cover a Projects.ini that
 * can't be written and concurrent set commands run as separate processes. Beyond that, they build
 * and publish from the command line with text and JSON results. Several tests check through
 * ProjectStore that what a command wrote loads back as the expected settings.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"
#include "store/ProjectStore.h"

using namespace leafwright;

namespace fs = std::filesystem;
using V = std::vector<std::string>;

namespace {

// SetUp makes the app folder, so Projects.ini can be created there. Cli prepends --app-folder, so
// every run reads and writes this test's folder alone.
class CliProjectsTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(app); }
    CliRun Cli(V args, const CliOptions& options = {})
    {
        args.insert(args.begin(), { "--app-folder", app.string() });
        return RunCliWith(args, options);
    }
    // Gives an empty string while Projects.ini doesn't exist, so before-and-after comparisons work
    // even when nothing was ever written.
    std::string Ini() const { return fs::exists(File()) ? ReadBytes(File()) : std::string(); }
    fs::path File() const { return app / "Projects.ini"; }

    TempFolder dir;
    fs::path app = dir / "app";
};

// Every setting of a project made by the window with everything filled in, as show prints it.
const std::string kShownFull = "ProjectName=Full\n"
                               "ContentFile=/a/one.txt|/a/two.rtf\n"
                               "PageTemplate=/a/t.html\n"
                               "OutputLocation=/a/site\n"
                               "CharsPerPage=2500\n"
                               "ContentType=1\n"
                               "PageBreak=[break]\n"
                               "FeedsList=http://a/rss\n"
                               "\thttp://b/feed?x=1 2\n"
                               "AffiliateCodes=<b>ad</b>\n"
                               "FormCode=<form>\n"
                               "\t\n"
                               "\t</form>\n"
                               "\t\n"
                               "BottomLinks=  <a href=\"x\">x</a>\n"
                               "KeywordLinks=k,http://k/|K\n"
                               "\tdogs,http://d/|Dogs\n"
                               "HeaderTitle=Caf\xc3\xa9 \"quoted\"\n"
                               "HeaderSlogan=Tab\there\n"
                               "Prefix=page\n"
                               "PrefixType=1\n"
                               "HeaderLogo=/a/logo.gif\n"
                               "HeaderOnPage=12\n"
                               "PublishTo=sftp://me@example.com/site\n"
                               "SiteAddress=https://example.com/guide/\n"
                               "AllPage=1\n";

// The same values as kShownFull in stored form: memos with CR LF line ends and the feeds as a list
// of strings.
ProjectSettings FullSettings()
{
    ProjectSettings s;
    s.ProjectName = "Full";
    s.ContentFile = "/a/one.txt|/a/two.rtf";
    s.PageTemplate = "/a/t.html";
    s.OutputLocation = "/a/site";
    s.CharsPerPage = "2500";
    s.ContentType = 1;
    s.PageBreak = "[break]";
    s.FeedsList = { "http://a/rss", "http://b/feed?x=1 2" };
    s.AffiliateCodes = "<b>ad</b>";
    s.FormCode = "<form>\r\n\r\n</form>\r\n";
    s.BottomLinks = "  <a href=\"x\">x</a>";
    s.KeywordLinks = "k,http://k/|K\r\ndogs,http://d/|Dogs";
    s.HeaderTitle = "Caf\xc3\xa9 \"quoted\"";
    s.HeaderSlogan = "Tab\there";
    s.Prefix = "page";
    s.PrefixType = 1;
    s.HeaderLogo = "/a/logo.gif";
    s.HeaderOnPage = "12";
    s.PublishTo = "sftp://me@example.com/site";
    s.SiteAddress = "https://example.com/guide/";
    s.AllPage = 1;
    return s;
}

// The KEY=VALUE arguments that set every setting but the name from show's text.
V ArgumentsFromShow(const std::string& shown)
{
    V args;
    std::size_t start = 0;
    while (start < shown.size()) {
        // Show's text ends with a line end, so each line, the last included, has a '\n' to end at.
        std::size_t end = shown.find('\n', start);
        const std::string line = shown.substr(start, end - start);
        start = end + 1;
        if (line[0] == '\t')
            args.back() += "\n" + line.substr(1);
        else
            args.push_back(line);
    }
    // The name comes from the new command's own argument, so show's ProjectName line is dropped.
    args.erase(args.begin()); // ProjectName
    return args;
}

} // namespace

// The message both new and rename give for a name holding a control character.
const std::string kControlNameRule
    = "Please enter a project title without line breaks, tabs or other control characters!\n";

// The steps share one app folder and run in order, each depending on the projects the earlier
// steps left. Names match in any case ("GUIDE", "guide", "copy"), while messages quote the stored
// name. Keys and named values are taken in any case, such as contenttype=words. Copy made with
// --from inherits CharsPerPage and SiteAddress from Guide.
TEST_F(CliProjectsTest, CommandsInTurnWithTheirOutputsAndExitStatus)
{
    const std::string file = "\"" + File().string() + "\"";
    const std::string P = "leafwright-cli: "; // every message's start
    struct Step {
        V args;
        int exit;
        std::string out;
        // Only this many leading bytes of standard error are compared. An empty err requires
        // standard error to be empty.
        std::string err; // the start of standard error
        std::optional<std::string> input = std::nullopt;
        // input is fed to standard input, and terminal marks that input as coming from a terminal;
        // delete asks its question only then.
        bool terminal = false;
    };
    const Step steps[] = {
        { { "new", "Guide", "CharsPerPage=2000", "contenttype=words", "SiteAddress=http://example.com" }, 0,
            "", "" },
        { { "new", "GUIDE" }, 2, "", P + "A project named \"Guide\" already exists in " + file + "\n" },
        { { "new", "Copy", "--from", "guide", "HeaderOnPage=3" }, 0, "", "" },
        { { "new", "Other", "--from", "Missing" }, 2, "",
            P + "No project named \"Missing\" in " + file + "\n" },
        { { "new", " " }, 2, "", P + "Please enter a valid project title in the Step 1 - Basic tab!\n" },
        { { "new", "two\nlines" }, 2, "", P + kControlNameRule },
        { { "list" }, 0, "Guide\tN/A\t\nCopy\tN/A\t\n", "" },
        { { "list", "--json" }, 0,
            "[\n  {\"Name\": \"Guide\", \"LastRun\": \"N/A\", \"lastRunUtc\": null, \"OutputLocation\": "
            "\"\"},\n"
            "  {\"Name\": \"Copy\", \"LastRun\": \"N/A\", \"lastRunUtc\": null, \"OutputLocation\": "
            "\"\"}\n]\n",
            "" },
        { { "set", "Copy", "HeaderTitle=Head", "FeedsList=a\nb\n", "PrefixType=by numbers" }, 0, "", "" },
        { { "set", "Missing", "HeaderTitle=x" }, 2, "",
            P + "No project named \"Missing\" in " + file + "\n" },
        { { "show", "copy" }, 0,
            "ProjectName=Copy\nContentFile=\nPageTemplate=\nOutputLocation=\nCharsPerPage=2000\nContentType="
            "1\n"
            "PageBreak=\nFeedsList=a\n\tb\nAffiliateCodes=\nFormCode=\nBottomLinks=\nKeywordLinks=\n"
            "HeaderTitle=Head\nHeaderSlogan=\nPrefix=\nPrefixType=1\nHeaderLogo=\nHeaderOnPage=3\n"
            "PublishTo=\nSiteAddress=http://example.com\nAllPage=0\n",
            "" },
        { { "show", "Missing" }, 2, "", P + "No project named \"Missing\" in " + file + "\n" },
        { { "rename", "copy", "Manual" }, 0, "", "" },
        { { "rename", "Manual", "guide" }, 2, "",
            P + "A project named \"Guide\" already exists in " + file + "\n" },
        { { "rename", "Nothing", "X" }, 2, "", P + "No project named \"Nothing\" in " + file + "\n" },
        { { "rename", "Manual", "Tab\there" }, 2, "", P + kControlNameRule },
        { { "delete", "Manual" }, 2, "", P + "Not deleted: delete asks before it deletes \"Manual\"", "" },
        { { "delete", "Manual" }, 1, "",
            P + "Are you sure you want to delete the project named \"Manual\"? [y/N] " + P + "Not deleted.\n",
            "n\n", true },
        { { "list" }, 0, "Guide\tN/A\t\nManual\tN/A\t\n", "" },
        { { "delete", "Manual" }, 0, "", P + "Are you sure", "y\n", true },
        { { "delete", "Guide", "--yes" }, 0, "", "" },
        { { "delete", "Guide", "--yes" }, 2, "", P + "No project named \"Guide\" in " + file + "\n" },
        { { "list", "--json" }, 0, "[]\n", "" },
    };
    // Each step gets its own CliOptions, so input given to one step never reaches the next.
    for (const auto& step : steps) {
        CliOptions options;
        options.input = step.input;
        options.inputTerminal = step.terminal;
        const CliRun r = Cli(step.args, options);
        const std::string what = ::testing::PrintToString(step.args);
        EXPECT_EQ(r.exit, step.exit) << what << "\n" << r.err;
        EXPECT_EQ(r.out, step.out) << what;
        // Compares only the start of standard error, so long messages such as delete's question
        // can be matched by their opening words.
        EXPECT_EQ(r.err.substr(0, step.err.size()), step.err) << what;
        if (step.err.empty()) {
            EXPECT_EQ(r.err, "") << what;
        }
    }
}

// A Projects.ini that can't be written: the warning names the file and the system's reason,
// line by line (no CR between its pieces, which a terminal would show over each other), and
// nothing is written.
TEST_F(CliProjectsTest, AProjectsFileThatCannotBeWrittenIsNamedWithTheReason)
{
    ASSERT_EQ(Cli({ "new", "Kept" }).exit, 0);
    const std::string before = Ini();
    struct Case {
        const char* what;
        V args;
    };
    const Case cases[] = {
        { "new in a read-only folder", { "new", "Other" } },
        { "set in a read-only folder", { "set", "Kept", "HeaderTitle=x" } },
        { "rename in a read-only folder", { "rename", "Kept", "Other" } },
        { "delete in a read-only folder", { "delete", "Kept", "--yes" } },
    };
    ::chmod(app.c_str(), 0555);
    for (const Case& c : cases) {
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.exit, 2) << c.what;
        EXPECT_EQ(run.err,
            "leafwright-cli: Leafwright is unable to write to the PROJECTS.INI file.\n\"" + File().string()
                + "\": Permission denied\nCheck that you may write to this file and to its folder, that the "
                  "disk has free space, and that no other program is holding the file.\n")
            << c.what;
    }
    ::chmod(app.c_str(), 0755);
    // None of the refused commands changed the file, not even partly.
    EXPECT_EQ(Ini(), before);
    EXPECT_EQ(Cli({ "list" }).out, "Kept\tN/A\t\n");

    // A folder that is not there is named with its reason too, and is not made.
    const fs::path missing = dir / "missing";
    // Runs without the fixture's folder, pointing at one that was never made.
    const CliRun run = RunCliWith({ "--app-folder", missing.string(), "new", "A" }, {});
    EXPECT_EQ(run.exit, 2);
    EXPECT_EQ(run.err,
        "leafwright-cli: Leafwright is unable to write to the PROJECTS.INI file.\n\""
            + (missing / "Projects.ini").string()
            + "\": No such file or directory\nCheck that you may write to this file and to its folder, that "
              "the "
              "disk has free space, and that no other program is holding the file.\n");
    // The refused command did not create the missing folder.
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(CliProjectsTest, WrongArgumentsShowTheUsage)
{
    // Missing or extra names, a flag a command doesn't take, --from without a value or given
    // twice: each is a wrong shape of arguments.
    const V wrong[] = { { "show" }, { "show", "a", "b" }, { "set", "a" }, { "new" }, { "rename", "a" },
        { "delete" }, { "list", "--yes" }, { "set", "a", "--json", "X=1" }, { "new", "a", "--from" },
        { "new", "a", "--from", "b", "--from", "c" }, { "delete", "a", "--force" } };
    // Every wrong shape exits 2, prints nothing on standard output and ends standard error with
    // the help hint.
    for (const auto& args : wrong) {
        const CliRun r = Cli(args);
        EXPECT_EQ(r.exit, 2) << ::testing::PrintToString(args);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("\nTry 'leafwright-cli --help'.\n"), std::string::npos) << r.err;
    }
    // Not even a half-formed new command created Projects.ini.
    EXPECT_FALSE(fs::exists(File()));
}

TEST_F(CliProjectsTest, BadKeysAndValuesAreRefusedNamingTheKeyAndWriteNothing)
{
    ASSERT_EQ(Cli({ "new", "Site" }).exit, 0);
    const std::string before = Ini();
    const std::pair<std::string, std::string> cases[] = {
        { "CharsPerPage=abc", "CharsPerPage=abc is refused: give a whole number of 1 or more" },
        { "CharsPerPage=0", "CharsPerPage=0 is refused" },
        { "CharsPerPage=", "CharsPerPage= is refused" },
        { "HeaderOnPage=-1", "HeaderOnPage=-1 is refused: give a whole number of 0 or more" },
        { "ContentType=3",
            "ContentType=3 is refused: give 0 (\"characters\"), 1 (\"words\") or 2 (\"paragraphs\")" },
        { "PrefixType=text", "PrefixType=text is refused: give 0 (\"by text\") or 1 (\"by numbers\")" },
        { "AllPage=yes", "AllPage=yes is refused: give 0 (\"off\") or 1 (\"on\")" },
        { "SiteAddress=example.com", "SiteAddress=example.com is refused: The site address \"example.com\"" },
        { "SiteAddress=https:///x", "SiteAddress=https:///x is refused: The site address" },
        { "SiteAddress=https://e.com/a b", "SiteAddress=https://e.com/a b is refused" },
        { "SiteAddress=https://e.com/?q=1", "SiteAddress=https://e.com/?q=1 is refused" },
        // The password is never shown.
        { "SiteAddress=https://user:pw@host:8080/a/",
            "SiteAddress is refused: The site address \"https://***@host:8080/a/\" is not a web address: it "
            "may "
            "hold no user name or password before the host" },
        { "SiteAddress=http://me@host/", "SiteAddress is refused: The site address \"http://***@host/\"" },
        { "SiteAddress=https://e.com/%zz/",
            "SiteAddress=https://e.com/%zz/ is refused: The site address \"https://e.com/%zz/\" is not a web "
            "address: its \"%\" begins no escape of two hexadecimal digits (write a percent sign as %25)" },
        { "SiteAddress=https://e.com/a%2", "SiteAddress=https://e.com/a%2 is refused" },
        { "SiteAddress=https://e.com/%/", "SiteAddress=https://e.com/%/ is refused" },
        { "HeaderTitle=two\nlines",
            "HeaderTitle=two\nlines is refused: a one-line setting can't hold a line break" },
        { "ProjectName=Other", "ProjectName=Other is refused: a project's name is changed with rename" },
        { "Bogus=1", "Unknown key \"Bogus\". The keys are: ProjectName, ContentFile," },
        { "LastRun=today", "Unknown key \"LastRun\"" },
        { "HeaderTitle", "Expected KEY=VALUE, got \"HeaderTitle\"" },
        { "FormCode=@" + (dir / "missing.txt").string(),
            "Cannot read file \"" + (dir / "missing.txt").string() + "\": No such file or directory" },
    };
    // Each bad argument is given beside a good HeaderTitle, and the whole set must be refused with
    // nothing written. The same argument to new must be refused as well.
    for (const auto& [argument, message] : cases) {
        // A good value beside the bad one is not written either.
        const CliRun r = Cli({ "set", "Site", "HeaderTitle=fine", argument });
        EXPECT_EQ(r.exit, 2) << argument;
        EXPECT_EQ(r.out, "");
        // The 16 extra bytes are the length of "leafwright-cli: ", the prefix every message starts
        // with.
        EXPECT_EQ(r.err.substr(0, message.size() + 16), "leafwright-cli: " + message) << argument;
        EXPECT_EQ(Ini(), before) << argument;
        EXPECT_EQ(Cli({ "new", "Fresh", argument }).exit, 2) << argument;
        EXPECT_EQ(Ini(), before) << argument;
        // No message may ever show the password from the user:pw address.
        EXPECT_EQ(r.err.find(":pw@"), std::string::npos) << argument;
    }
    // Escapes, a port and an "@" in the path are a web address's own.
    EXPECT_EQ(Cli({ "set", "Site", "SiteAddress=https://e.com:8080/caf%C3%a9/@home/" }).exit, 0);
}

TEST_F(CliProjectsTest, ShowPrintsEverySettingAndItsTextMakesTheSameProjectAgain)
{
    // Saves the full project straight through the store, so show is tested against settings that
    // weren't written by the CLI.
    ProjectStore store(app, {});
    ASSERT_EQ(store.SaveProject(FullSettings()), SaveOutcome::Written);
    const CliRun shown = Cli({ "show", "Full" });
    EXPECT_EQ(shown.exit, 0);
    EXPECT_EQ(shown.out, kShownFull);

    V args = ArgumentsFromShow(shown.out);
    args.insert(args.begin(), { "new", "Again" });
    // Making a project from show's own text must give the same settings under the new name.
    ASSERT_EQ(Cli(args).exit, 0);
    ProjectSettings expected = FullSettings();
    expected.ProjectName = "Again";
    EXPECT_EQ(store.LoadProject("Again"), expected);

    // --from copies every setting of the source, just as show's text does.
    ASSERT_EQ(Cli({ "new", "Copy", "--from", "Full" }).exit, 0);
    expected.ProjectName = "Copy";
    EXPECT_EQ(store.LoadProject("Copy"), expected);

    // Memos and feeds from files, LF or CR LF.
    WriteBytes(dir / "links.txt", "a,http://a/|A\nb,http://b/|B\n");
    WriteBytes(dir / "feeds.txt", "http://x/rss\r\nhttp://y/rss\r\n");
    ASSERT_EQ(Cli({ "set", "Copy", "KeywordLinks=@" + (dir / "links.txt").string(),
                      "feedslist=@" + (dir / "feeds.txt").string(), "Prefix=@literal" })
                  .exit,
        0);
    const ProjectSettings copy = store.LoadProject("Copy");
    EXPECT_EQ(copy.KeywordLinks, "a,http://a/|A\r\nb,http://b/|B\r\n");
    EXPECT_EQ(copy.FeedsList, V({ "http://x/rss", "http://y/rss" }));
    // Prefix takes "@literal" as plain text, not as a file to read.
    EXPECT_EQ(copy.Prefix, "@literal");
}

TEST_F(CliProjectsTest, ShowAsJson)
{
    ProjectStore store(app, {});
    ProjectSettings s;
    s.ProjectName = "J";
    s.FeedsList = { "a", "b\"c" };
    s.FormCode = "x\r\n\\y\x01";
    s.HeaderTitle = "caf\xc3\xa9 \xff!";
    ASSERT_EQ(store.SaveProject(s), SaveOutcome::Written);
    const CliRun r = Cli({ "show", "J", "--json" });
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.out,
        "{\n  \"ProjectName\": \"J\",\n  \"ContentFile\": \"\",\n  \"PageTemplate\": \"\",\n"
        "  \"OutputLocation\": \"\",\n  \"CharsPerPage\": null,\n  \"ContentType\": 0,\n  \"PageBreak\": "
        "\"\",\n"
        "  \"FeedsList\": [\"a\", \"b\\\"c\"],\n  \"AffiliateCodes\": \"\",\n"
        "  \"FormCode\": \"x\\r\\n\\\\y\\u0001\",\n  \"BottomLinks\": \"\",\n  \"KeywordLinks\": \"\",\n"
        "  \"HeaderTitle\": \"caf\xc3\xa9 \xc3\xbf!\",\n  \"HeaderSlogan\": \"\",\n  \"Prefix\": \"\",\n"
        "  \"PrefixType\": 0,\n  \"HeaderLogo\": \"\",\n  \"HeaderOnPage\": 1,\n  \"PublishTo\": \"\",\n "
        " \"SiteAddress\": "
        "\"\",\n  \"AllPage\": 0\n}\n");
}

// Two set commands at once on one project, each changing its own key, round after round: both
// changes are in the file after every round. Without the writers' lock on Projects.ini the
// later writer drops the other's change in most rounds.
TEST_F(CliProjectsTest, TwoSetCommandsAtOnceLoseNothing)
{
    ASSERT_EQ(Cli({ "new", "Site" }).exit, 0);
    ProjectStore store(app, {});
    const std::string cli = LEAFWRIGHT_CLI;
    int lost = 0;
    // 50 rounds, each starting two set commands at once on the same project, one changing the
    // title and the other the slogan.
    for (int round = 0; round < 50; ++round) {
        const std::string title = "HeaderTitle=t" + std::to_string(round);
        const std::string slogan = "HeaderSlogan=s" + std::to_string(round);
        pid_t pids[2];
        for (int k = 0; k < 2; ++k) {
            // Each child becomes the CLI program itself, so the two writers are separate
            // processes, each with its own copy of Projects.ini in memory.
            pids[k] = fork();
            if (pids[k] == 0) {
                const std::string& value = k == 0 ? title : slogan;
                execl(cli.c_str(), cli.c_str(), "--app-folder", app.c_str(), "set", "Site", value.c_str(),
                    static_cast<char*>(nullptr));
                // Reached only if execl fails. The child exits at once with 127 rather than going
                // on running the test, and the parent's exit check then fails.
                _exit(127);
            }
        }
        for (const pid_t pid : pids) {
            int status = 0;
            // Both children are waited for before the file is read, so the round sees both writes
            // finished.
            waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
        const ProjectSettings s = store.LoadProject("Site");
        // substr(12) and substr(13) strip "HeaderTitle=" and "HeaderSlogan=", leaving the values
        // each child wrote.
        if (s.HeaderTitle != title.substr(12) || s.HeaderSlogan != slogan.substr(13))
            ++lost;
    }
    EXPECT_EQ(lost, 0) << "rounds in which one set's change was lost";
}

TEST_F(CliProjectsTest, AProjectMadeAndBuiltFromTheCommandLine)
{
    WriteBytes(app / "RSS.INI", "");
    WriteBytes(dir / "t.html", "<head><title>%JOBTITLE%</title>%METATAGS%</head>%ALLPAGE%|%ARTICLE%|%PAGES%");
    WriteBytes(dir / "c.txt", "one two three four five");
    const fs::path site = dir / "site";
    // Five words at 2 per page give three pages, "one two", "three four" and "five", named g1, g2
    // and g3 by number. With AllPage on, gall.html holds all the words.
    ASSERT_EQ(Cli({ "new", "Guide", "ContentFile=" + (dir / "c.txt").string(),
                      "PageTemplate=" + (dir / "t.html").string(), "OutputLocation=" + site.string(),
                      "CharsPerPage=2", "ContentType=words", "PrefixType=by numbers", "Prefix=g",
                      "AllPage=on", "SiteAddress=https://example.com/" })
                  .exit,
        0);
    const CliRun built = Cli({ "build", "Guide" });
    EXPECT_EQ(built.exit, 0) << built.err;
    EXPECT_EQ(built.out, "Approximately 3 page(s) were created.\n");
    const std::string link = "<a href=\"gall.html\">Read the whole article on one page</a>";
    // Every page's words, and no link to itself.
    EXPECT_NE(
        ReadBytes(site / "gall.html").find("</head>|one two three four five<br> \r\n|"), std::string::npos);
    EXPECT_NE(ReadBytes(site / "g2.html").find("</head>" + link + "|three four|"), std::string::npos);
    EXPECT_NE(ReadBytes(site / "index.html").find(link), std::string::npos);
    // The sitemap's addresses are built from SiteAddress, including the one-page version.
    EXPECT_NE(
        ReadBytes(site / "sitemap.xml").find("<loc>https://example.com/gall.html</loc>"), std::string::npos);
}

TEST_F(CliProjectsTest, SetCutsByParagraphs)
{
    WriteBytes(app / "RSS.INI", "");
    WriteBytes(dir / "t.html", "%ARTICLE%|");
    WriteBytes(dir / "c.txt", "Tea is grown high up. It is picked by hand.\n\nThen it dries.\n");
    const fs::path site = dir / "site";
    ASSERT_EQ(Cli({ "new", "Tea", "ContentFile=" + (dir / "c.txt").string(),
                      "PageTemplate=" + (dir / "t.html").string(), "OutputLocation=" + site.string(),
                      "CharsPerPage=30" })
                  .exit,
        0);
    // ContentType may also be set by name; show then prints its number, 2.
    ASSERT_EQ(Cli({ "set", "Tea", "ContentType=paragraphs" }).exit, 0);
    EXPECT_NE(Cli({ "show", "Tea" }).out.find("\nContentType=2\n"), std::string::npos);
    const CliRun built = Cli({ "build", "Tea" });
    EXPECT_EQ(built.exit, 0) << built.err;
    // Each page holds one sentence of the content, and each page is named from its first words
    // with the spaces turned into underscores.
    EXPECT_EQ(ReadBytes(site / "_Tea_is_grown.html"), "Tea is grown high up.|\r\n");
    EXPECT_EQ(ReadBytes(site / "_It_is_picked.html"), "It is picked by hand.|\r\n");
    EXPECT_EQ(ReadBytes(site / "_Then_it_dries__br_.html"), "Then it dries.|\r\n");
}

TEST_F(CliProjectsTest, SetPageBreakCutsAtTheMarker)
{
    WriteBytes(app / "RSS.INI", "");
    WriteBytes(dir / "t.html", "%ARTICLE%|");
    WriteBytes(dir / "c.txt", "Part one.\n<!--nextpage-->\nPart two.\n");
    const fs::path site = dir / "site";
    ASSERT_EQ(Cli({ "new", "Parts", "ContentFile=" + (dir / "c.txt").string(),
                      "PageTemplate=" + (dir / "t.html").string(), "OutputLocation=" + site.string(),
                      "CharsPerPage=1000", "PrefixType=by numbers", "Prefix=p" })
                  .exit,
        0);
    // A page break set through the command line is stored and shown exactly as given.
    ASSERT_EQ(Cli({ "set", "Parts", "PageBreak=<!--nextpage-->" }).exit, 0);
    EXPECT_NE(Cli({ "show", "Parts" }).out.find("\nPageBreak=<!--nextpage-->\n"), std::string::npos);
    CliRun built = Cli({ "build", "Parts" });
    // The marker cuts the content in two, although the 1000-character count alone would fit it on
    // one page.
    EXPECT_EQ(built.out, "Approximately 2 page(s) were created.\n") << built.err;
    EXPECT_EQ(ReadBytes(site / "p1.html"), "Part one.|\r\n");
    EXPECT_EQ(ReadBytes(site / "p2.html"), "Part two.<br>|\r\n");

    // Emptied: the count alone cuts, and the marker is text (here an HTML comment).
    ASSERT_EQ(Cli({ "set", "Parts", "PageBreak=" }).exit, 0);
    built = Cli({ "build", "Parts" });
    EXPECT_EQ(built.out, "Approximately 1 page(s) were created.\n") << built.err;
    EXPECT_EQ(ReadBytes(site / "p1.html"), "Part one.<br><!--nextpage--><br>Part two.<br>|\r\n");
}

// list --json gives the stored LastRun and the same moment in ISO 8601 UTC, read in the
// formats the stamp is written in (here the C locale's, in a zone five hours west of UTC).
TEST_F(CliProjectsTest, ListAsJsonGivesTheLastRunInUtc)
{
    // Projects.ini is written by hand with CR LF line ends. Built's stamp is in the C locale's
    // format; Other locale's stamp is in a day-first format the C locale doesn't read.
    WriteBytes(File(),
        "[Built]\r\nLastRun=12/15/26 18:47:36\r\nOutputLocation=/srv/a\r\n\r\n"
        "[Never]\r\nLastRun=N/A\r\n\r\n"
        "[Other locale]\r\nLastRun=15.12.2026 18:47:36\r\n\r\n");
    CliOptions options;
    // With TZ=EST5, 18:47:36 local time is 23:47:36 UTC, five hours later.
    options.env = { "LC_ALL=C", "TZ=EST5" };
    const CliRun r = Cli({ "list", "--json" }, options);
    EXPECT_EQ(r.exit, 0) << r.err;
    // A LastRun of N/A, or one that can't be read in the current locale, gives a null lastRunUtc
    // while the stored text is kept.
    EXPECT_EQ(r.out,
        "[\n  {\"Name\": \"Built\", \"LastRun\": \"12/15/26 18:47:36\", \"lastRunUtc\": "
        "\"2026-12-15T23:47:36Z\", "
        "\"OutputLocation\": \"/srv/a\"},\n"
        "  {\"Name\": \"Never\", \"LastRun\": \"N/A\", \"lastRunUtc\": null, \"OutputLocation\": \"\"},\n"
        "  {\"Name\": \"Other locale\", \"LastRun\": \"15.12.2026 18:47:36\", \"lastRunUtc\": null, "
        "\"OutputLocation\": \"\"}\n]\n");
}

// build --json and publish --json: one object on standard output each, with what was made,
// written, removed and sent, and the warnings; the text forms read right in the singular.
TEST_F(CliProjectsTest, BuildAndPublishGiveTheirResultsAsJson)
{
    WriteBytes(app / "RSS.INI", "");
    WriteBytes(dir / "t.html", "%ARTICLE%");
    WriteBytes(dir / "c.txt", "one two three four");
    const fs::path site = dir / "site";
    ASSERT_EQ(Cli({ "new", "J", "ContentFile=" + (dir / "c.txt").string(),
                      "PageTemplate=" + (dir / "t.html").string(), "OutputLocation=" + site.string(),
                      "CharsPerPage=2", "ContentType=words", "PrefixType=by numbers", "Prefix=p" })
                  .exit,
        0);
    const fs::path copy = dir / "copy";
    struct Step {
        V args;
        std::string out;
    };
    // The flag may come before or after the project name. The second build changes nothing, so it
    // writes no files and reports unchanged true.
    const Step steps[] = {
        { { "build", "J", "--json" },
            "{\"project\": \"J\", \"built\": true, \"pages\": 3, \"unchanged\": false, \"filesWritten\": 4, "
            "\"filesRemoved\": 0, \"warnings\": []}\n" },
        { { "build", "--json", "J" },
            "{\"project\": \"J\", \"built\": true, \"pages\": 3, \"unchanged\": true, \"filesWritten\": 0, "
            "\"filesRemoved\": 0, \"warnings\": []}\n" },
        { { "set", "J", "CharsPerPage=4" }, "" },
    };
    for (const Step& step : steps) {
        const CliRun r = Cli(step.args);
        EXPECT_EQ(r.exit, 0) << r.err;
        EXPECT_EQ(r.out, step.out) << ::testing::PrintToString(step.args);
    }
    // Fewer pages: the one no longer made is removed; then the site goes to a folder.
    CliRun r = Cli({ "build", "J", "--json", "--publish", "--to", copy.string() });
    EXPECT_EQ(r.exit, 0) << r.err;
    std::uintmax_t bytes = 0;
    // The copy folder starts empty, so every file of the site is sent, and bytesSent is the sum of
    // their sizes.
    for (const auto& [name, content] : FilesUnder(site))
        bytes += content.size();
    EXPECT_EQ(r.out,
        "{\"project\": \"J\", \"built\": true, \"pages\": 2, \"unchanged\": false, \"filesWritten\": 3, "
        "\"filesRemoved\": 1, \"warnings\": [], \"publish\": {\"project\": \"J\", \"to\": \""
            + copy.string() + "\", \"dryRun\": false, \"filesSent\": 3, \"bytesSent\": "
            + std::to_string(bytes) + ", \"filesRemoved\": 0, \"filesUnchanged\": 0, \"warnings\": []}}\n");

    // The dry run's summary in the plural and in the singular, and as JSON.
    r = Cli({ "publish", "J", "--to", copy.string(), "--dry-run" });
    EXPECT_EQ(r.out,
        "Would send 0 files (0 bytes) to " + copy.string()
            + ", remove 0 files, leave 3 files as they are.\n");
    // Both pages become "changed", 7 bytes each, so the next dry run would send 14 bytes and leave
    // the third file as it is.
    WriteBytes(site / "p1.html", "changed");
    WriteBytes(site / "p2.html", "changed");
    r = Cli({ "publish", "J", "--to", copy.string(), "--dry-run" });
    // Each file to send is listed on its own "send\t" line before the summary. A count of one
    // reads "1 file as it is".
    EXPECT_EQ(r.out,
        "send\tp1.html\nsend\tp2.html\nWould send 2 files (14 bytes) to " + copy.string()
            + ", remove 0 files, leave 1 file as it is.\n");
    r = Cli({ "publish", "J", "--to", copy.string(), "--dry-run", "--json" });
    EXPECT_EQ(r.out,
        "{\"project\": \"J\", \"to\": \"" + copy.string()
            + "\", \"dryRun\": true, \"filesSent\": 0, \"bytesSent\": 0, \"filesRemoved\": 0, "
              "\"filesUnchanged\": "
              "1, \"warnings\": [], \"send\": [\"p1.html\", \"p2.html\"], \"remove\": []}\n");

    // A check that stops the build: built false, its message among the warnings, exit 1.
    WriteBytes(File(), ReadBytes(File()).replace(Ini().find("CharsPerPage=4"), 14, "CharsPerPage=x"));
    r = Cli({ "build", "J", "--json" });
    // A build stopped by a check exits 1, not 2.
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out,
        "{\"project\": \"J\", \"built\": false, \"pages\": 0, \"unchanged\": false, \"filesWritten\": 0, "
        "\"filesRemoved\": 0, \"warnings\": [\"Please enter a valid number of characters/words per "
        "page!\"]}\n");
    // The same message goes to standard error as well as into the JSON warnings.
    EXPECT_EQ(r.err, "leafwright-cli: Please enter a valid number of characters/words per page!\n");
}
