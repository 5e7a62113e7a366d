// The saved-projects read on a Projects.ini of 100,000 projects (about 100 MB), beside `wc -l`
// on the same file and Python's configparser doing the same work; leafwright-cli list as a whole
// process beside wc -l as one, with its time split into start-up, reading and the rest; then one
// SaveProject into that file, beside a plain copy of it. Peak memory of the read is taken from a
// child process that does nothing else.
//
// Usage: ProjectsFileBench [projects] [--full-python]
//        ProjectsFileBench --list-only FOLDER      (the child: lists, prints its peak memory)
//        ProjectsFileBench --generate N FILE       (writes the generated file only)

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "CorpusGenerator.h"
#include "store/ProjectStore.h"

using namespace leafwright;

extern char** environ;

namespace fs = std::filesystem;

namespace {

class Random {
public:
    explicit Random(std::uint64_t seed)
        : state_(seed * 0x9E3779B97F4A7C15ull + 1)
    {
    }
    std::uint64_t Next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    std::string Word(int minLen, int maxLen)
    {
        const int len = minLen + static_cast<int>(Next() % static_cast<std::uint64_t>(maxLen - minLen + 1));
        std::string w;
        for (int i = 0; i < len; ++i)
            w.push_back(static_cast<char>('a' + Next() % 26));
        return w;
    }
    std::string Words(int count)
    {
        std::string s;
        for (int i = 0; i < count; ++i) {
            if (i)
                s.push_back(' ');
            s += Word(2, 9);
        }
        return s;
    }

private:
    std::uint64_t state_;
};

// A Projects.ini of `projects` sections laid out as SaveProject writes them, about 1 KB each.
std::string GenerateProjectsFile(int projects, std::uint32_t seed = 7)
{
    Random r(seed);
    std::string out;
    out.reserve(static_cast<std::size_t>(projects) * 1100);
    char number[32];
    for (int i = 0; i < projects; ++i) {
        std::snprintf(number, sizeof number, "%06d", i);
        const std::string name = "Project " + std::string(number) + " " + r.Word(4, 10);
        const std::string site = r.Word(5, 12);
        auto line = [&](const char* key, const std::string& value) {
            out += key;
            out += '=';
            out += value;
            out += "\r\n";
        };
        out += "[" + name + "]\r\n";
        line("ProjectName", name);
        line("ContentFile",
            "/home/writer/articles/" + r.Word(5, 12) + ".txt|/home/writer/articles/" + r.Word(5, 12)
                + ".doc");
        line("PageTemplate", "/opt/Leafwright/Themes/" + r.Word(4, 9) + ".html");
        line("OutputLocation", "/home/writer/sites/" + site + "/");
        line("CharsPerPage", std::to_string(1000 + r.Next() % 9000));
        line("ContentType", std::to_string(r.Next() % 2));
        line("PageBreak", "");
        line("FeedsList",
            "http://feeds." + r.Word(4, 8) + ".com/rss.xml~$~http://news." + r.Word(4, 8) + ".org/feed~$~");
        line("AffiliateCodes",
            "<script type=\"text/javascript\">aff_id = \"" + r.Word(8, 12)
                + "\";</script>~$~<a href=\"http://shop." + r.Word(4, 8) + ".com/?ref=" + r.Word(6, 10)
                + "\">" + r.Words(4) + "</a>");
        line("FormCode",
            "<form method=\"post\" action=\"http://lists." + r.Word(4, 8)
                + ".com/subscribe\">~$~Name: <input type=\"text\" name=\"name\">~$~Email: "
                  "<input type=\"text\" name=\"email\">~$~<input type=\"submit\" value=\""
                + r.Words(2) + "\">~$~</form>");
        line("BottomLinks",
            "<a href=\"http://" + site + ".com/about.html\">" + r.Words(3) + "</a> | <a href=\"http://" + site
                + ".com/contact.html\">" + r.Words(2) + "</a>");
        line("KeywordLinks",
            r.Word(4, 9) + ",http://" + r.Word(4, 9) + ".com/|" + r.Words(3) + "~$~" + r.Word(4, 9)
                + ",http://" + r.Word(4, 9) + ".net/|" + r.Words(2));
        line("HeaderTitle", r.Words(5));
        line("HeaderSlogan", r.Words(8));
        line("Prefix", r.Word(3, 8));
        line("PrefixType", std::to_string(r.Next() % 2));
        line("HeaderLogo", "/opt/Leafwright/Themes/Images/" + r.Word(4, 9) + ".jpg");
        line("HeaderOnPage", std::to_string(1 + r.Next() % 5));
        line("LastRun",
            "12/" + std::to_string(1 + r.Next() % 28) + "/2026 10:" + std::to_string(10 + r.Next() % 50)
                + ":00 AM");
        out += "\r\n";
    }
    return out;
}

double Seconds(const std::function<void()>& work)
{
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> runs)
{
    std::nth_element(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(runs.size() / 2), runs.end());
    return runs[runs.size() / 2];
}

// The best of `runs` timings: the machine is shared, the least disturbed run is the fair one.
double Best(int runs, const std::function<void()>& work)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, Seconds(work));
    return best;
}

// Runs argv (no shell); gives its exit status, its standard output, and its peak memory in KB.
int Run(const std::vector<std::string>& args, std::string* output = nullptr, long* maxRssKb = nullptr)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    std::string out;
    // Read as a consumer of a long output reads it (cat takes 128 KB at a time): a small buffer
    // here would time this reader's system calls in the child's writes.
    static char buf[65536];
    ssize_t got;
    while ((got = read(pipeFds[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<std::size_t>(got));
    close(pipeFds[0]);
    if (rc != 0)
        return -1;
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    if (output)
        *output = out;
    if (maxRssKb)
        *maxRssKb = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct IoCounts {
    long long rchar = 0, wchar = 0;
};

IoCounts ReadIoCounts()
{
    IoCounts c;
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value;
    while (io >> key >> value) {
        if (key == "rchar:")
            c.rchar = value;
        else if (key == "wchar:")
            c.wchar = value;
    }
    return c;
}

const char* PythonScript = R"(import configparser, sys, time
t0 = time.perf_counter()
cp = configparser.ConfigParser(interpolation=None, strict=False)
cp.optionxform = str
cp.read(sys.argv[1], encoding='utf-8', )
rows = [(s, cp.get(s, 'LastRun', fallback='N/A'), cp.get(s, 'OutputLocation', fallback='')) for s in cp.sections()]
print(time.perf_counter() - t0, len(rows))
)";

// The process's own peak resident memory (VmHWM), in KB.
long PeakMemoryKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// A target beside its verdict: "<= 3: meets", "<= 3: MISSES (medians of 7)".
std::string Target(const char* target, bool met, const char* how = nullptr)
{
    std::string text = std::string(target) + (met ? ": meets" : ": MISSES");
    if (how)
        text.append(" (").append(how).append(")");
    return text;
}

double MB(std::uintmax_t bytes)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--list-only") {
        ProjectStore store(argv[2], [](const std::string& text) { std::cerr << text << "\n"; });
        const std::size_t count = store.ListProjects().size();
        std::cout << PeakMemoryKb() << " " << count << "\n";
        return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "--generate") {
        WriteFile(argv[3], GenerateProjectsFile(std::atoi(argv[2])));
        return 0;
    }
    int projects = 100000;
    bool fullPython = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--full-python")
            fullPython = true;
        else
            projects = std::max(1, std::atoi(argv[i]));
    }
    const int pythonProjects = fullPython ? projects : std::min(projects, 10000);

    std::string pattern = (fs::temp_directory_path() / "leafwright-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder = pattern;
    const fs::path bigFolder = folder / "big";
    const fs::path smallFolder = folder / "small";
    fs::create_directories(bigFolder);
    fs::create_directories(smallFolder);
    const fs::path bigFile = bigFolder / "Projects.ini";
    const fs::path smallFile = smallFolder / "Projects.ini";
    WriteFile(bigFile, GenerateProjectsFile(projects));
    WriteFile(smallFile, GenerateProjectsFile(pythonProjects));
    const fs::path script = folder / "configparser_list.py";
    WriteFile(script, PythonScript);
    const auto bigSize = fs::file_size(bigFile);
    const auto smallSize = fs::file_size(smallFile);

    auto warn = [](const std::string& text) { std::cerr << "warning: " << text << "\n"; };
    std::size_t listed = 0;

    // Warm the page cache so every reader starts alike.
    Run({ "cat", bigFile.string() });
    // Rounds alternate between wc and the store, so a change in the machine's load touches both;
    // the best round of each counts. The rows are kept, as the window keeps them: freeing them
    // is no part of the read.
    std::vector<std::vector<ProjectRow>> kept;
    double wcBig = 1e30, oursBig = 1e30, wcSmall = 1e30, oursSmall = 1e30;
    // The command-line tool's list as a whole process (start-up, reading, every line printed
    // into a pipe) beside wc -l as a whole process, in the same rounds.
    // Where its time goes: the tool's start-up alone (--version), and the list read in this
    // process with nothing kept or printed; the rest is making and writing the lines. Whole
    // processes of a few tens of milliseconds on a shared machine are compared by their median
    // runs (a best run of wc is mostly luck), and by their best runs beside.
    std::vector<double> wcRuns, cliRuns, startRuns, readRuns;
    std::string cliOut;
    for (int round = 0; round < 7; ++round) {
        wcRuns.push_back(Seconds([&] { Run({ "wc", "-l", bigFile.string() }); }));
        wcBig = std::min(wcBig, wcRuns.back());
        cliRuns.push_back(Seconds([&] {
            Run({ LEAFWRIGHT_CLI, "--app-folder", bigFolder.string(), "list" }, &cliOut);
        }));
        startRuns.push_back(Seconds([&] { Run({ LEAFWRIGHT_CLI, "--version" }); }));
        readRuns.push_back(Seconds([&] {
            std::size_t rows = 0;
            ProjectStore(bigFolder, warn).ForEachProject([&rows](const ProjectRowView&) { ++rows; });
        }));
        oursBig = std::min(oursBig, Seconds([&] {
            kept.push_back(ProjectStore(bigFolder, warn).ListProjects());
            listed = kept.back().size();
        }));
        kept.clear();
        wcSmall = std::min(wcSmall, Seconds([&] { Run({ "wc", "-l", smallFile.string() }); }));
        oursSmall = std::min(
            oursSmall, Seconds([&] { kept.push_back(ProjectStore(smallFolder, warn).ListProjects()); }));
        kept.clear();
    }

    std::string pyOut;
    double python = 1e30;
    for (int i = 0; i < 3; ++i) {
        if (Run({ "python3", script.string(), smallFile.string() }, &pyOut) != 0) {
            std::cerr << "python3 failed\n";
            python = -1;
            break;
        }
        python = std::min(python, std::atof(pyOut.c_str()));
    }
    const double pythonScaled = python * static_cast<double>(projects) / pythonProjects;

    std::string childOut;
    // The child reports its own VmHWM: ru_maxrss of a spawned child starts from the parent's.
    Run({ "/proc/self/exe", "--list-only", bigFolder.string() }, &childOut);
    const long childRssKb = std::atol(childOut.c_str());
    Run({ "/proc/self/exe", "--list-only", (folder / "none").string() }, &childOut);
    const long idleRssKb = std::atol(childOut.c_str());

    ProjectSettings s;
    s.ProjectName = "A project saved into the big file";
    s.ContentFile = "/home/writer/articles/new.txt";
    s.OutputLocation = "/home/writer/sites/new/";
    s.FeedsList = { "http://feeds.example.com/rss.xml" };
    s.BottomLinks = "<a href=\"index.html\">Home</a>\r\n<a href=\"about.html\">About</a>";
    const IoCounts before = ReadIoCounts();
    SaveOutcome outcome {};
    const double save = Seconds([&] { outcome = ProjectStore(bigFolder, warn).SaveProject(s); });
    const IoCounts after = ReadIoCounts();
    const fs::path copy = folder / "copy.ini";
    const double copyAndSync = Best(3, [&] {
        Run({ "cp", bigFile.string(), copy.string() });
        Run({ "sync", copy.string() });
    });

    std::printf("Projects.ini: %d projects, %.1f MB (configparser file: %d projects, %.1f MB)\n\n", projects,
        MB(bigSize), pythonProjects, MB(smallSize));
    std::printf("%-52s %10s %10s %8s %s\n", "measure", "ours", "baseline", "ratio", "target");
    std::printf("%-52s %9.3fs %9.3fs %8.2f %s\n", "list every project (vs wc -l, same file)", oursBig, wcBig,
        oursBig / wcBig, Target("<= 4", oursBig <= 4 * wcBig).c_str());
    const double wcMedian = Median(wcRuns), cliMedian = Median(cliRuns);
    const double cliStart = Median(startRuns), readOnly = Median(readRuns);
    std::printf("%-52s %9.3fs %9.3fs %8.2f %s\n", "leafwright-cli list, whole process (vs wc -l)", cliMedian,
        wcMedian, cliMedian / wcMedian, Target("<= 3", cliMedian <= 3 * wcMedian, "medians of 7").c_str());
    const double cliBest = *std::min_element(cliRuns.begin(), cliRuns.end());
    std::printf(
        "%-52s %9.3fs %9.3fs %8.2f\n", "  the same, best runs (vs wc -l)", cliBest, wcBig, cliBest / wcBig);
    std::printf("%-52s %9.3fs %9.3fs %8.2f\n", "  its start-up: leafwright-cli --version (vs wc -l)",
        cliStart, wcBig, cliStart / wcBig);
    std::printf("%-52s %9.3fs %9.3fs %8.2f\n", "  its reading: the list, no rows kept (vs wc -l)", readOnly,
        wcMedian, readOnly / wcMedian);
    const double rest = std::max(0.0, cliMedian - cliStart - readOnly);
    std::printf("%-52s %9.3fs %9.3fs %8.2f\n", "  the rest: lines made and written (vs wc -l)", rest,
        wcMedian, rest / wcMedian);
    std::printf("%-52s %9zu lines, %.1f MB\n", "  printed by leafwright-cli list",
        static_cast<std::size_t>(std::count(cliOut.begin(), cliOut.end(), '\n')), MB(cliOut.size()));
    std::printf("%-52s %9.3fs %9.3fs %8.2f %s\n", "list, configparser-sized file (vs wc -l)", oursSmall,
        wcSmall, oursSmall / wcSmall, "");
    if (python > 0) {
        std::printf("%-52s %9.3fs %9.3fs %8.1f %s\n", "list, configparser-sized file (configparser/ours)",
            oursSmall, python, python / oursSmall, "");
        std::printf("%-52s %9.3fs %9.3fs %8.1f %s%s\n", "list every project (configparser/ours)", oursBig,
            pythonScaled, pythonScaled / oursBig, Target(">= 20", pythonScaled >= 20 * oursBig).c_str(),
            pythonProjects == projects ? "" : "  (configparser scaled from its file)");
    }
    std::printf("%-52s %8.1fMB %8.1fMB %8.2f %s\n", "peak memory of the list (child; vs file size)",
        childRssKb / 1024.0, MB(bigSize), childRssKb / 1024.0 / MB(bigSize),
        Target("<= 3", childRssKb / 1024.0 <= 3 * MB(bigSize)).c_str());
    std::printf("%-52s %8.1fMB\n", "  of which the same child on a missing file", idleRssKb / 1024.0);
    std::printf("%-52s %9.3fs %9.3fs %8.2f %s\n", "SaveProject into the file (vs cp + sync)", save,
        copyAndSync, save / copyAndSync, "");
    std::printf("%-52s %8.1fMB %8.1fMB\n", "  bytes read / written by the save",
        MB(static_cast<std::uintmax_t>(after.rchar - before.rchar)),
        MB(static_cast<std::uintmax_t>(after.wchar - before.wchar)));
    std::printf("\nsections listed: %zu; save outcome: %s; file now %.1f MB\n", listed,
        outcome == SaveOutcome::Written ? "written" : "FAILED", MB(fs::file_size(bigFile)));

    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}
