#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>

#include "TestSupport.h"
#include "feeds/FeedFetcher.h"

namespace fs = std::filesystem;

namespace {

struct BuildRun {
    int exit = -1;
    std::string err;
};

// Whole builds through the command-line tool, with the feed cache in a folder of the test's own.
class FeedBuild : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_CACHE_HOME", (work_ / "cache").c_str(), 1);
        const std::string feeds
            = server_.Url("/feeds/rss2.xml?cli") + "~$~" + server_.Url("/missing?cli") + "~$~";
        WriteBytes(work_ / "app" / "Projects.ini",
            "[Site]\r\nContentFile=content.txt\r\nPageTemplate=template.html\r\nOutputLocation=site\r\n"
            "CharsPerPage=1000\r\nContentType=0\r\nFeedsList="
                + feeds + "\r\nPrefix=p\r\nPrefixType=1\r\nHeaderOnPage=0\r\n");
        WriteBytes(work_ / "app" / "RSS.INI", "[%RSSITEMS:1%]");
        WriteBytes(work_ / "app" / "content.txt", "Some article text.");
        WriteBytes(work_ / "app" / "template.html", "%RSS%|%ARTICLE%");
    }

    BuildRun Cli(const std::string& args) const
    {
        // Paths in Projects.ini are relative to the working folder.
        const std::string command = "cd " + (work_ / "app").string() + " && " + LEAFWRIGHT_CLI
            + " --app-folder . " + args + " >/dev/null 2>" + (work_ / "err.txt").string();
        const int status = std::system(command.c_str());
        return { WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadBytes(work_ / "err.txt") };
    }

    std::string Page() const { return ReadBytes(work_ / "app" / "site" / "p1.html"); }

    int Count(const std::string& key) const
    {
        const auto a = leafwright::FetchFeed(server_.Url("/counts"), {}, {});
        const std::string label = "\"" + key + "\": ";
        const std::size_t at = a.body.find(label);
        return at == std::string::npos ? 0 : std::atoi(a.body.c_str() + at + label.size());
    }

    FeedServer server_;
    TempFolder work_;
};

const std::string kItem = "[<ul class=\"lw-feed-items\"><li><a href=\"http://127.0.0.1:";

} // namespace

TEST_F(FeedBuild, OfflineUsesTheCacheOnlyAndAFailingFeedIsAWarning)
{
    const std::string rss = server_.Url("/feeds/rss2.xml?cli");
    const std::string missing = server_.Url("/missing?cli");

    // Nothing cached yet: both boxes show no items, nothing is downloaded, the build succeeds.
    BuildRun run = Cli("build --offline Site");
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(run.err,
        "leafwright-cli: Feed \"" + rss
            + "\": offline, and the cache holds no copy of it; its box shows the heading link only.\n"
            + "leafwright-cli: Feed \"" + missing
            + "\": offline, and the cache holds no copy of it; its box shows the heading link only.\n");
    EXPECT_EQ(Page(), "[]\r\n|Some article text.<br>\r\n");
    EXPECT_EQ(Count("/feeds/rss2.xml?cli"), 0);

    // Online: one download each; the 404 is the one warning, and the exit status stays 0.
    run = Cli("build Site");
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(run.err,
        "leafwright-cli: Feed \"" + missing
            + "\": the server answered HTTP 404; its box shows the heading link only.\n");
    EXPECT_EQ(Page().rfind(kItem, 0), 0u) << Page();
    EXPECT_EQ(Count("/feeds/rss2.xml?cli"), 1);
    EXPECT_EQ(Count("/missing?cli"), 1);

    // Offline again: the cached copy, no request.
    run = Cli("build Site --offline");
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(Page().rfind(kItem, 0), 0u) << Page();
    EXPECT_EQ(Count("/feeds/rss2.xml?cli"), 1);

    // A rebuild within the hour reuses the cache; only the feed that has no copy is asked again.
    run = Cli("build Site");
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(Count("/feeds/rss2.xml?cli"), 1);
    EXPECT_EQ(Count("/missing?cli"), 2);

    EXPECT_EQ(Cli("--offline list").exit, 2);
}
