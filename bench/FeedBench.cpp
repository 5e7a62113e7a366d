// Feed boxes of a large site, beside baselines measured in the same run:
//  - a build of about 1,000 pages with 10 feeds on a distant server (each answer 300 ms away) against the
//    same build without feeds: the feeds add at most 3 answers' time (they are read at once,
//    not one after another; one after another would add 10);
//  - a rebuild within the hour: no request at all, and no more time than the build without feeds
//    plus 20 % and 50 ms (reading 10 cached feeds);
//  - 10 stale feeds revalidated: 10 requests, each answered "not modified";
//  - reading the 10 feeds at once against reading them one after another (target: 3 times faster).
// The feeds come from tests/feed_server.py on 127.0.0.1, which counts the requests.
// Usage: FeedBench

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CorpusGenerator.h"
#include "base/DataFolders.h"
#include "base/PrivateModule.h"
#include "builder/PageBuilder.h"
#include "feeds/FeedCache.h"
#include "feeds/FeedFetcher.h"
#include "feeds/FeedReader.h"

using namespace leafwright;

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPages = 1000;
constexpr int kFeeds = 10;
constexpr int kDelayMs = 300;

class SilentReporter : public BuildReporter {
public:
    void Progress(int) override { }
    void Warning(const std::string& text) override { std::fprintf(stderr, "warning: %s\n", text.c_str()); }
    void Information(const std::string&) override { }
};

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The feed server, started for the run and stopped at its end.
struct Server {
    pid_t pid = -1;
    std::string base;

    Server()
    {
        int out[2];
        if (pipe(out) != 0)
            std::exit(1);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const std::string script = LEAFWRIGHT_TESTS "/feed_server.py";
        const std::string folder = LEAFWRIGHT_TESTS "/data/feeds";
        char* argv[] = { const_cast<char*>("python3"), const_cast<char*>(script.c_str()),
            const_cast<char*>(folder.c_str()), nullptr };
        if (posix_spawnp(&pid, "python3", &actions, nullptr, argv, environ) != 0) {
            std::fprintf(stderr, "cannot start python3\n");
            std::exit(1);
        }
        close(out[1]);
        std::string port;
        char c = 0;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            port.push_back(c);
        close(out[0]);
        base = "http://127.0.0.1:" + port;
    }
    ~Server()
    {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }

    // The requests for paths holding `part`, summed.
    int Requests(const std::string& part) const
    {
        const std::string body = leafwright::FetchFeed(base + "/counts", {}, {}).body;
        int total = 0;
        // {"key": n, ...}: every key holding `part`.
        for (std::size_t open = body.find('"'); open != std::string::npos; open = body.find('"', open + 1)) {
            const std::size_t close = body.find("\": ", open + 1);
            if (close == std::string::npos)
                break;
            if (body.substr(open + 1, close - open - 1).find(part) != std::string::npos)
                total += std::atoi(body.c_str() + close + 3);
            open = close + 1;
        }
        return total;
    }
};

// The fastest of `runs` builds.
double Build(const ProjectSettings& settings, const fs::path& app, int runs = 1)
{
    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        // Every build makes its pages: what the feeds cost is measured here, not the reuse of a
        // folder built from the same inputs.
        fs::remove_all(leafwright::SingleFolder(app).BuildStampFolder());
        SilentReporter reporter;
        const auto start = Clock::now();
        const BuildResult result = BuildPages(settings, "Bench", app, reporter);
        best = std::min(best, Seconds(start));
        if (result.pageCount < kPages)
            std::fprintf(stderr, "built %lld pages, expected at least %d\n", result.pageCount, kPages);
    }
    return best;
}

void Line(const char* what, double seconds, const std::string& against)
{
    std::printf("  %-40s %7.3f s  %s\n", what, seconds, against.c_str());
}

void Count(const char* what, int count, const std::string& against)
{
    std::printf("  %-40s %7d    %s\n", what, count, against.c_str());
}

} // namespace

int main()
{
    leafwright::SetModuleFolder(LEAFWRIGHT_MODULE_FOLDER);
    std::string pattern = (fs::temp_directory_path() / "leafwright-feedbench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return 1;
    const fs::path work = pattern;
    const fs::path app = work / "app";
    setenv("XDG_CACHE_HOME", (work / "cache").c_str(), 1);
    const Server server;

    const std::string article = GenerateArticle(kPages * 500);
    WriteFile(app / "content.txt", article);
    WriteFile(app / "template.html",
        "<!DOCTYPE html><html><body><aside>%RSS%</aside><main>%ARTICLE%</main>%PAGES%</body></html>\n");
    WriteFile(app / "RSS.INI", "<div class=\"lw-feed\"><a href=\"#%RSSURL%\">feed</a>%RSSITEMS%</div>\n");
    WriteFile(app / "Projects.ini", "[Bench]\nProjectName=Bench\n");

    ProjectSettings settings;
    settings.ContentFile = (app / "content.txt").string();
    settings.PageTemplate = (app / "template.html").string();
    settings.OutputLocation = (work / "site").string();
    settings.CharsPerPage = "500";
    settings.HeaderOnPage = "0";
    settings.Prefix = "page";
    settings.PrefixType = 1;

    std::printf("== Feed boxes: %d pages, %d feeds, each answer %d ms away\n", kPages, kFeeds, kDelayMs);
    Build(settings, app); // the first build of a new folder is slower: not the baseline
    const double plain = Build(settings, app, 5);
    for (int k = 0; k < kFeeds; ++k)
        settings.FeedsList.push_back(
            server.base + "/delayed/" + std::to_string(kDelayMs) + "/rss2.xml?feed=" + std::to_string(k));
    const double first = Build(settings, app);
    const int firstRequests = server.Requests("rss2.xml?feed=");
    const double again = Build(settings, app, 5);
    const int againRequests = server.Requests("rss2.xml?feed=") - firstRequests;

    const double delay = kDelayMs / 1000.0;
    Line("build without feeds (baseline)", plain, "");
    Line("first build with 10 feeds", first,
        "feeds add " + std::to_string(first - plain).substr(0, 5) + " s; target <= 3 answers ("
            + std::to_string(3 * delay).substr(0, 4) + " s), one after another would add "
            + std::to_string(kFeeds * delay).substr(0, 4) + " s");
    Count("requests of the first build", firstRequests, "target: 10, each feed once");
    Line("rebuild within the hour", again,
        "target <= baseline + 20 % + 50 ms (" + std::to_string(plain * 1.2 + 0.05).substr(0, 5) + " s)");
    Count("requests of the rebuild", againRequests, "target: 0");

    // Stale copies: revalidated with their validators, all at once.
    leafwright::FeedOptions options;
    options.cacheFolder = leafwright::SingleFolder(app).FeedCacheFolder();
    options.freshFor = std::chrono::seconds(0);
    const int notModifiedBefore = server.Requests("304 /delayed/");
    auto start = Clock::now();
    const leafwright::FeedBoxes stale = leafwright::ReadFeeds(settings.FeedsList, options);
    const double revalidated = Seconds(start);
    Line("10 stale feeds revalidated at once", revalidated,
        std::to_string(server.Requests("304 /delayed/") - notModifiedBefore)
            + " answered not modified (target: 10), " + std::to_string(stale.warnings.size()) + " warnings");

    // At once against one after another, without the cache.
    options.cacheFolder.clear();
    start = Clock::now();
    for (const std::string& feed : settings.FeedsList)
        leafwright::ReadFeed(feed, options);
    const double serial = Seconds(start);
    start = Clock::now();
    leafwright::ReadFeeds(settings.FeedsList, options);
    const double parallel = Seconds(start);
    Line("10 feeds one after another (baseline)", serial, "");
    Line("10 feeds at once", parallel,
        "ratio " + std::to_string(serial / parallel).substr(0, 4) + " vs one after another; target >= 3");

    std::error_code ec;
    fs::remove_all(work, ec);
    const bool ok = first - plain <= 3 * delay && firstRequests == kFeeds && againRequests == 0
        && again <= plain * 1.2 + 0.05 && serial / parallel >= 3;
    std::printf("%s\n", ok ? "all targets met" : "TARGET MISSED");
    return ok ? 0 : 1;
}
