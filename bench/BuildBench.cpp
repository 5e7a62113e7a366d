// Whole builds of large sites, beside baselines measured in the same run:
//  - a build into a new folder and a rebuild into the same folder, against `cp -r` of the
//    finished site into a new folder (target: at most 2.5 times);
//  - the time per page at 100,000 pages against the time per page at 1,000 (target: 1.5 times);
//  - the peak memory of a build against the content's size (target: 3 x size + 50 MB);
//  - Hugo building the same 10,000 pages from the same text with an equivalent minimal layout
//    (target: Leafwright at least 5 times faster);
//  - the same 10,000 pages into a new folder against a plain C write of the same files from
//    memory (open, write, close; target: at most 1.6 times);
//  - rebuilding them with nothing changed against reading every page file once (target: at
//    most 1.5 times), and after a change of one keyword line, with the pages it rewrote.
// Usage: BuildBench [--quick] [--floors] [WORK_FOLDER]   (default: a new folder under the
//        temporary folder); --floors runs the comparison with the C floors alone.

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "CorpusGenerator.h"
#include "base/TextLines.h"
#include "base/TextUnits.h"
#include "builder/PageBuilder.h"
#include "cut/ContentCutter.h"

using namespace leafwright;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::uint64_t kMB = 1000 * 1000;
constexpr int kCharsPerPage = 500;
constexpr int kWordsPerPage = 72; // about 500 characters of the generated text

// A small template with every placeholder: a page comes to about 2 KB.
const char* const kTemplate = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>%JOBTITLE%</title>
<style>
body { font-family: Georgia, serif; margin: 0 auto; max-width: 46em; padding: 1em; color: #222; }
header { border-bottom: 2px solid #6a8; margin-bottom: 1em; }
header img { max-height: 80px; }
.ads, .form, .feed { margin: 1em 0; padding: .5em; background: #f4f8f4; }
.nav { margin: 2em 0; text-align: center; }
footer { border-top: 1px solid #ccc; font-size: .9em; margin-top: 2em; }
</style>
</head>
<body>
<header><img src="%HEADERIMAGE%" alt=""><h1>%HEADER%</h1><p>%SLOGAN%</p></header>
<div class="feed">%RSS%</div>
<div class="ads">%AFFILIATEFIRST%</div>
<main><article>%ARTICLE%</article></main>
<div class="nav">%PAGES%</div>
<div class="form">%FORMCODE%</div>
<footer>%BOTTOMLINKS%</footer>
</body>
</html>
)";

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class SilentReporter : public BuildReporter {
public:
    void Progress(int) override { }
    void Warning(const std::string& text) override { std::fprintf(stderr, "warning: %s\n", text.c_str()); }
    void Information(const std::string&) override { }
};

struct Measure {
    double seconds = 0;
    double cpuSeconds = 0; // user + system
    long peakKb = 0;
    long long pages = 0;
};

// Lets the disk finish what earlier steps left to it (writeback, the discards of removed
// files), so that it is not charged to the next timed step.
void Settle()
{
    ::sync();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ::sync();
}

// One build in a child process, so that its peak memory is its own.
Measure BuildInChild(const ProjectSettings& settings, const fs::path& app)
{
    Settle();
    int fds[2];
    if (pipe(fds) != 0)
        std::exit(1);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        long long pages = -1;
        try {
            SilentReporter reporter;
            pages = BuildPages(settings, "Bench", app, reporter).pageCount;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "build failed: %s\n", e.what());
        }
        if (write(fds[1], &pages, sizeof pages) != sizeof pages)
            _exit(1);
        _exit(0);
    }
    close(fds[1]);
    Measure m;
    if (read(fds[0], &m.pages, sizeof m.pages) != sizeof m.pages)
        m.pages = -1;
    close(fds[0]);
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    m.seconds = Seconds(start);
    m.peakKb = usage.ru_maxrss;
    m.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (m.pages <= 0) {
        std::fprintf(stderr, "the build failed\n");
        std::exit(1);
    }
    return m;
}

double RunProgram(const std::vector<std::string>& args, bool quiet = true)
{
    Settle();
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot run %s\n", argv[0]);
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double s = Seconds(start);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        std::exit(1);
    }
    return s;
}

// Removes a folder of many files. Unlinking a file whose blocks are on disk waits for the disk
// when the file system discards freed blocks at once (as this machine's does), so the files are
// unlinked by many threads together.
void Remove(const fs::path& folder)
{
    std::error_code ec;
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (!it->is_directory())
            files.push_back(it->path());
    std::atomic<std::size_t> next { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 32; ++t)
        threads.emplace_back([&] {
            for (std::size_t i = next++; i < files.size(); i = next++)
                ::unlink(files[i].c_str());
        });
    for (auto& t : threads)
        t.join();
    fs::remove_all(folder, ec);
}

struct Bench {
    fs::path work;
    fs::path app;
    ProjectSettings base;

    explicit Bench(fs::path folder)
        : work(std::move(folder))
        , app(work / "app")
    {
        WriteFile(app / "RSS.INI", "<a href=\"http://feeds.example/read?u=%RSSURL%\">News</a>\n");
        WriteFile(app / "Projects.ini", "[Bench]\r\nProjectName=Bench\r\nLastRun=N/A\r\n\r\n");
        WriteFile(work / "template.html", kTemplate);
        WriteFile(work / "logo.png", std::string(2048, 'x'));
        base.ProjectName = "Bench";
        base.PageTemplate = (work / "template.html").string();
        base.PrefixType = 1;
        base.Prefix = "page";
        base.HeaderOnPage = "3";
        base.HeaderLogo = (work / "logo.png").string();
        base.HeaderTitle = "Growing Things";
        base.HeaderSlogan = "Notes from the garden";
        base.FeedsList = { "http://example.com/feed.rss", "http://example.org/news?id=1", "feeds/local.rss" };
        base.AffiliateCodes = "<a href=\"http://shop.example/?ref=12\">Seeds</a>\r\n<a "
                              "href=\"http://shop.example/?ref=13\">Tools</a>";
        base.FormCode = "<form action=\"http://list.example/join\"><input name=\"email\"><input "
                        "type=\"submit\"></form>";
        base.BottomLinks = "<a href=\"index.html\">Home</a> | <a href=\"about.html\">About</a>";
        base.KeywordLinks = "tomato,tomatoes.html|Tomatoes\r\nbasil,basil.html|Basil";
    }

    // A content file of about `bytes` bytes.
    fs::path Content(std::uint64_t bytes)
    {
        const fs::path file = work / ("content-" + std::to_string(bytes) + ".txt");
        if (!fs::exists(file))
            WriteFile(file, GenerateArticle(bytes, 7));
        return file;
    }

    ProjectSettings Settings(const fs::path& content, bool byWords, const fs::path& out) const
    {
        ProjectSettings s = base;
        s.ContentFile = content.string();
        s.ContentType = byWords ? 1 : 0;
        s.CharsPerPage = std::to_string(byWords ? kWordsPerPage : kCharsPerPage);
        s.OutputLocation = out.string();
        return s;
    }
};

const char* Verdict(bool ok)
{
    return ok ? "meets" : "MISSES";
}

struct SizeResult {
    Measure fresh, rebuild;
    double copy = 0;
};

SizeResult MeasureSize(Bench& b, std::uint64_t bytes, bool byWords, bool withCopy)
{
    const fs::path site = b.work / "site";
    const fs::path copy = b.work / "site-copy";
    Remove(site);
    Remove(copy);
    const ProjectSettings s = b.Settings(b.Content(bytes), byWords, site);
    SizeResult r;
    r.fresh = BuildInChild(s, b.app);
    r.rebuild = BuildInChild(s, b.app);
    if (withCopy) {
        r.copy = RunProgram({ "cp", "-r", site.string(), copy.string() });
        Remove(copy);
    }
    Remove(site);
    return r;
}

void ReportSizes(
    Bench& b, bool byWords, std::uint64_t small, std::uint64_t large, const std::vector<std::uint64_t>& sizes)
{
    const char* mode = byWords ? "words" : "characters";
    std::printf("\n== cut by %s, %d %s a page\n", mode, byWords ? kWordsPerPage : kCharsPerPage, mode);

    // The small build is quick and noisy: the best of five.
    Measure best { 1e9, 0, 0 };
    for (int i = 0; i < 5; ++i) {
        const SizeResult r = MeasureSize(b, small, byWords, false);
        if (r.fresh.seconds < best.seconds)
            best = r.fresh;
    }
    const double perPageSmall = best.seconds / static_cast<double>(best.pages);
    std::printf("%9.1f MB %7lld pages  new folder %7.3f s  (%.2f us a page)\n",
        static_cast<double>(small) / kMB, best.pages, best.seconds, perPageSmall * 1e6);

    for (const std::uint64_t bytes : sizes) {
        const SizeResult r = MeasureSize(b, bytes, byWords, true);
        const double limitKb = (3.0 * static_cast<double>(bytes) + 50.0 * kMB) / 1024.0;
        std::printf("%9.1f MB %7lld pages  new folder %7.3f s  rebuild %7.3f s  cp -r %7.3f s  "
                    "ratio %.2f / %.2f (limit 2.5: %s)\n",
            static_cast<double>(bytes) / kMB, r.fresh.pages, r.fresh.seconds, r.rebuild.seconds, r.copy,
            r.fresh.seconds / r.copy, r.rebuild.seconds / r.copy,
            Verdict(std::max(r.fresh.seconds, r.rebuild.seconds) <= 2.5 * r.copy));
        std::printf("%38s processor time %.3f s (new folder), %.3f s (rebuild)\n", "", r.fresh.cpuSeconds,
            r.rebuild.cpuSeconds);
        std::printf("%38s peak memory %6.1f MB (limit %.1f MB: %s)\n", "", r.fresh.peakKb / 1024.0,
            limitKb / 1024.0,
            Verdict(static_cast<double>(std::max(r.fresh.peakKb, r.rebuild.peakKb)) <= limitKb));
        if (bytes == large) {
            const double perPage = r.fresh.seconds / static_cast<double>(r.fresh.pages);
            std::printf("%38s %.2f us a page, %.2f times the small build's (limit 1.5: %s)\n", "",
                perPage * 1e6, perPage / perPageSmall, Verdict(perPage <= 1.5 * perPageSmall));
        }
    }
}

// The same 10,000 pages with Hugo: one content file a page holding the same article text, a
// single layout with the same surroundings, links to the previous and next page, an index
// listing every page.
void CompareWithHugo(Bench& b, std::uint64_t bytes)
{
    std::printf("\n== Hugo, the same pages from the same text\n");
    const fs::path content = b.Content(bytes);
    const ProjectSettings s = b.Settings(content, false, b.work / "site");

    const fs::path hugo = b.work / "hugo";
    Remove(hugo);
    WriteFile(hugo / "config.toml",
        "baseURL = \"http://example.org/\"\n"
        "uglyURLs = true\n"
        "disableKinds = [\"taxonomy\", \"term\", \"RSS\", \"sitemap\", \"robotsTXT\", \"404\", \"section\"]\n"
        "[params]\n  header = \"Growing Things\"\n  slogan = \"Notes from the garden\"\n");
    std::string layout = kTemplate;
    layout = ReplaceAll(layout, "%JOBTITLE%", "{{ .Title }}");
    layout = ReplaceAll(layout, "%HEADER%", "{{ .Site.Params.header }}");
    layout = ReplaceAll(layout, "%SLOGAN%", "{{ .Site.Params.slogan }}");
    layout = ReplaceAll(layout, "%HEADERIMAGE%", "Images/logo.png");
    layout = ReplaceAll(layout, "%RSS%",
        "<a href=\"http://feeds.example/read?u=http%3A%2F%2Fexample%2Ecom%2Ffeed%2Erss\">News</a>");
    layout = ReplaceAll(layout, "%AFFILIATEFIRST%", b.base.AffiliateCodes);
    layout = ReplaceAll(layout, "%FORMCODE%", b.base.FormCode);
    layout = ReplaceAll(layout, "%BOTTOMLINKS%", b.base.BottomLinks);
    std::string single = ReplaceAll(layout, "%ARTICLE%", "{{ .Content }}");
    single = ReplaceAll(single, "%PAGES%",
        "{{ with .PrevInSection }}<a href=\"{{ .RelPermalink }}\"><< Previous Page</a>{{ end }}"
        "&nbsp;&nbsp;&nbsp;&nbsp;"
        "{{ with .NextInSection }}<a href=\"{{ .RelPermalink }}\">Next Page >></a>{{ end }}");
    WriteFile(hugo / "layouts/_default/single.html", single);
    std::string index = ReplaceAll(layout, "%ARTICLE%",
        "<table>{{ range .Site.RegularPages }}<tr><td><a href=\"{{ .RelPermalink }}\">"
        "{{ .Title }}</a></td></tr>{{ end }}</table>");
    WriteFile(hugo / "layouts/index.html", ReplaceAll(index, "%PAGES%", ""));

    // The article texts exactly as Leafwright cuts them.
    const std::string text = ToLinesText(GenerateArticle(bytes, 7));
    ContentCutter cutter(
        text, ContentCutter::Mode::Characters, kCharsPerPage, leafwright::CountCharacters(text));
    for (std::uint64_t h = 1; !cutter.AtEnd(); ++h)
        WriteFile(hugo / "content" / ("page" + std::to_string(h) + ".html"),
            "---\ntitle: \"Page " + std::to_string(h) + "\"\nweight: " + std::to_string(h) + "\n---\n"
                + cutter.NextPage() + "\n");

    double hugoBest = 1e9;
    double oursBest = 1e9;
    long long ourPages = 0;
    for (int i = 0; i < 2; ++i) {
        Remove(hugo / "public");
        hugoBest = std::min(hugoBest,
            RunProgram({ "hugo", "--quiet", "--source", hugo.string(), "--destination",
                (hugo / "public").string() }));
        Remove(b.work / "site");
        const Measure m = BuildInChild(s, b.app);
        ourPages = m.pages;
        oursBest = std::min(oursBest, m.seconds);
    }
    std::size_t hugoPages = 0;
    for (const auto& e : fs::directory_iterator(hugo / "public"))
        hugoPages += e.path().extension() == ".html" ? 1 : 0;
    std::printf(
        "Leafwright %lld pages %.3f s   Hugo %zu pages %.3f s   Hugo / Leafwright %.1f (target 5: %s)\n",
        ourPages, oursBest, hugoPages, hugoBest, hugoBest / oursBest, Verdict(hugoBest >= 5 * oursBest));
    Remove(hugo);
    Remove(b.work / "site");
}

// The files of a built site (its top folder only), name and bytes.
std::vector<std::pair<std::string, std::string>> SiteFiles(const fs::path& site)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& e : fs::directory_iterator(site)) {
        if (!e.is_regular_file())
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        files.emplace_back(e.path().filename().string(),
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Runs `work` in a child process and times it from the fork to the child's end.
template <typename Work> double TimeInChild(Work work)
{
    Settle();
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0)
        _exit(work() ? 0 : 1);
    int status = 0;
    waitpid(pid, &status, 0);
    const double s = Seconds(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "a baseline failed\n");
        std::exit(1);
    }
    return s;
}

// The floor of writing a site: the same files from memory into a new folder with plain C
// calls, one open, write and close each.
double WriteFloor(const std::vector<std::pair<std::string, std::string>>& files, const fs::path& folder)
{
    return TimeInChild([&] {
        if (::mkdir(folder.c_str(), 0777) != 0)
            return false;
        for (const auto& [name, bytes] : files) {
            const int fd = ::open((folder / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
                return false;
            ::close(fd);
        }
        return true;
    });
}

// Reading every file of a folder once, as a plain C program would: open, read, close.
double ReadOnce(const fs::path& folder)
{
    return TimeInChild([&] {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir)
            return false;
        static char buffer[1 << 16];
        while (const dirent* e = ::readdir(dir)) {
            if (e->d_type != DT_REG)
                continue;
            const int fd = ::openat(::dirfd(dir), e->d_name, O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return false;
            while (::read(fd, buffer, sizeof buffer) > 0) { }
            ::close(fd);
        }
        ::closedir(dir);
        return true;
    });
}

// The files whose bytes differ between two listings of the same site.
std::size_t ChangedFiles(const std::vector<std::pair<std::string, std::string>>& before,
    const std::vector<std::pair<std::string, std::string>>& after)
{
    std::size_t changed = 0;
    for (std::size_t i = 0; i < after.size(); ++i)
        changed += i >= before.size() || before[i] != after[i] ? 1 : 0;
    return changed;
}

// Files of the site whose modification time is later than `since`.
std::size_t FilesWrittenSince(const fs::path& site, fs::file_time_type since)
{
    std::size_t written = 0;
    for (const auto& e : fs::directory_iterator(site))
        written += e.is_regular_file() && e.last_write_time() > since ? 1 : 0;
    return written;
}

// The 10,000 pages of the Hugo comparison into a new folder against the C write floor, then
// rebuilt into the same folder: with nothing changed against reading every page once, and
// after one keyword line changed.
void CompareWithFloors(Bench& b, std::uint64_t bytes)
{
    std::printf("\n== the same pages against plain C writing and reading, rebuilds into the same folder\n");
    const fs::path site = b.work / "site";
    const fs::path floorSite = b.work / "site-floor";
    ProjectSettings s = b.Settings(b.Content(bytes), false, site);

    double fresh = 1e9;
    double floor = 1e9;
    long long pages = 0;
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 3; ++i) {
        Remove(site);
        const Measure m = BuildInChild(s, b.app);
        fresh = std::min(fresh, m.seconds);
        pages = m.pages;
        if (files.empty())
            files = SiteFiles(site);
        Remove(floorSite);
        floor = std::min(floor, WriteFloor(files, floorSite));
    }
    Remove(floorSite);
    std::printf("new folder  %lld pages %.3f s   C write floor %.3f s   ratio %.2f (limit 1.6: %s)\n", pages,
        fresh, floor, fresh / floor, Verdict(fresh <= 1.6 * floor));

    double same = 1e9;
    double read = 1e9;
    std::size_t written = 0;
    for (int i = 0; i < 3; ++i) {
        const auto since = fs::file_time_type::clock::now();
        same = std::min(same, BuildInChild(s, b.app).seconds);
        written = std::max(written, FilesWrittenSince(site, since));
        read = std::min(read, ReadOnce(site));
    }
    std::printf("rebuild, nothing changed %.3f s   read every page once %.3f s   ratio %.2f (limit 1.5: %s), "
                "%zu files written\n",
        same, read, same / read, Verdict(same <= 1.5 * read), written);

    // One keyword line changed: a three-letter keyword the generated text holds on a few pages.
    double keyword = 1e9;
    std::size_t changed = 0;
    for (int i = 0; i < 3; ++i) {
        s.KeywordLinks = b.base.KeywordLinks;
        BuildInChild(s, b.app);
        const auto before = SiteFiles(site);
        s.KeywordLinks = ReplaceAll(b.base.KeywordLinks, "basil,basil.html|Basil", "qzx,qzx.html|Qzx");
        const auto since = fs::file_time_type::clock::now();
        keyword = std::min(keyword, BuildInChild(s, b.app).seconds);
        written = FilesWrittenSince(site, since);
        changed = ChangedFiles(before, SiteFiles(site));
    }
    std::printf("rebuild, one keyword line changed %.3f s   read every page once %.3f s   ratio %.2f, "
                "%zu files written, %zu changed\n",
        keyword, read, keyword / read, written, changed);
    Remove(site);
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bool quick = false;
    bool floorsOnly = false;
    fs::path work;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--quick")
            quick = true;
        else if (a == "--floors")
            floorsOnly = true;
        else
            work = a;
    }
    bool ownWork = false;
    if (work.empty()) {
        std::string pattern = (fs::temp_directory_path() / "leafwright-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return 1;
        work = pattern;
        ownWork = true;
    }
    // The builds keep their stamps in the work folder, not in the user's cache.
    ::setenv("XDG_CACHE_HOME", (work / "cache").c_str(), 1);
    Bench b(work);
    std::printf("Leafwright build benchmark in %s\n", work.c_str());

    if (floorsOnly) {
        CompareWithFloors(b, 5 * kMB);
        if (ownWork)
            Remove(work);
        return 0;
    }
    const std::uint64_t small = 500 * 1000; // about 1,000 pages
    const std::uint64_t large = quick ? 10 * kMB : 50 * kMB; // about 100,000 pages
    const std::vector<std::uint64_t> sizes
        = quick ? std::vector<std::uint64_t> { 10 * kMB } : std::vector<std::uint64_t> { 10 * kMB, 50 * kMB };
    ReportSizes(b, false, small, large, sizes);
    ReportSizes(b, true, small, large, sizes);
    CompareWithHugo(b, 5 * kMB); // about 10,000 pages
    CompareWithFloors(b, 5 * kMB);

    if (ownWork)
        Remove(work);
    return 0;
}
