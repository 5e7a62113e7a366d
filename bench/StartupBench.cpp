// Start-up of the window program to its first shown window, with no Projects.ini beside it and
// with one of 100,000 saved projects (about 1 KB each), measured in the same run. The program
// runs offscreen, says "shown" once its window is first shown and ends
// (LEAFWRIGHT_EXIT_AFTER_SHOW); each figure runs from starting the process to that word: loading
// Qt, reading Projects.ini, filling the list, showing the window.
//
// Usage: StartupBench [path of leafwright] [projects] [runs]
//        (default: ../Leafwright/leafwright beside this program's folder, 100000, 5)
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/AppFolder.h"

using namespace leafwright;

extern char** environ;

namespace fs = std::filesystem;

namespace {

// A Projects.ini of `projects` sections with every key a save writes, about 1 KB each.
std::string GenerateProjectsFile(int projects)
{
    std::mt19937 random(7);
    const auto word = [&random](int letters) {
        std::string w;
        for (int i = 0; i < letters; ++i)
            w += static_cast<char>('a' + random() % 26);
        return w;
    };
    std::string out;
    out.reserve(static_cast<std::size_t>(projects) * 1100);
    for (int i = 0; i < projects; ++i) {
        const std::string name = "Project " + std::to_string(100000 + i) + " " + word(8);
        const std::string site = word(9);
        const auto line = [&out](const char* key, const std::string& value) {
            out.append(key).append("=").append(value).append("\r\n");
        };
        out += "[" + name + "]\r\n";
        line("ProjectName", name);
        line("ContentFile",
            "/home/writer/articles/" + word(9) + ".txt|/home/writer/articles/" + word(7) + ".doc");
        line("PageTemplate", "/opt/Leafwright/Themes/" + word(7) + ".html");
        line("OutputLocation", "/home/writer/sites/" + site + "/");
        line("CharsPerPage", std::to_string(1000 + random() % 9000));
        line("ContentType", std::to_string(random() % 2));
        line("PageBreak", "");
        line("FeedsList",
            "http://feeds." + word(6) + ".com/rss.xml~$~http://news." + word(6) + ".org/feed~$~");
        line("AffiliateCodes",
            "<script type=\"text/javascript\">aff_id = \"" + word(10)
                + "\";</script>~$~<a href=\"http://shop." + word(6) + ".com/?ref=" + word(8) + "\">" + word(5)
                + " " + word(7) + " " + word(4) + "</a>");
        line("FormCode",
            "<form method=\"post\" action=\"http://lists." + word(6)
                + ".com/subscribe\">~$~Name: <input type=\"text\" name=\"name\">~$~Email: "
                  "<input type=\"text\" name=\"email\">~$~<input type=\"submit\" value=\""
                + word(6) + "\">~$~</form>");
        line("BottomLinks",
            "<a href=\"http://" + site + ".com/about.html\">" + word(5) + " " + word(6)
                + "</a> | <a href=\"http://" + site + ".com/contact.html\">" + word(7) + "</a>");
        line("KeywordLinks",
            word(6) + ",http://" + word(7) + ".com/|" + word(5) + " " + word(6) + "~$~" + word(6) + ",http://"
                + word(7) + ".net/|" + word(8));
        line("HeaderTitle", word(5) + " " + word(7) + " " + word(4) + " " + word(8));
        line("HeaderSlogan", word(6) + " " + word(4) + " " + word(9) + " " + word(5) + " " + word(7));
        line("Prefix", word(6));
        line("PrefixType", std::to_string(random() % 2));
        line("HeaderLogo", "/opt/Leafwright/Themes/Images/" + word(8) + ".jpg");
        line("HeaderOnPage", std::to_string(1 + random() % 9));
        line("LastRun", i % 3 == 0 ? "N/A" : "12/15/2026 10:4" + std::to_string(i % 10) + ":00 AM");
    }
    return out;
}

// Seconds from starting `program` to its "shown" on standard output (the window is up; the
// program's ending is not start-up). Exits the benchmark when the program fails.
double TimeStart(const fs::path& program)
{
    const std::string path = program.string();
    char* argv[] = { const_cast<char*>(path.c_str()), nullptr };
    int channel[2];
    if (pipe(channel) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, channel[0]);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(channel[1]);
    if (spawned != 0) {
        std::fprintf(stderr, "Cannot start %s\n", path.c_str());
        std::exit(1);
    }
    std::string said;
    char buffer[64];
    auto shown = std::chrono::steady_clock::time_point {};
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;) {
        said.append(buffer, static_cast<std::size_t>(got));
        if (shown == std::chrono::steady_clock::time_point {} && said.find("shown\n") != std::string::npos)
            shown = std::chrono::steady_clock::now();
    }
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || shown == std::chrono::steady_clock::time_point {}) {
        std::fprintf(stderr, "%s failed (status %d) or never showed its window\n", path.c_str(), status);
        std::exit(1);
    }
    return std::chrono::duration<double>(shown - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    const fs::path program = argc > 1 && argv[1][0] != 0
        ? fs::path(argv[1])
        : ExecutableFolder() / ".." / "Leafwright" / "leafwright";
    const int projects = argc > 2 ? std::atoi(argv[2]) : 100000;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    if (!fs::is_regular_file(program)) {
        std::fprintf(stderr, "No program at %s (give its path as the first argument)\n", program.c_str());
        return 1;
    }

    // Two program folders, each with its own copy of the executable: the program looks for
    // Projects.ini beside itself.
    const fs::path work = fs::temp_directory_path() / ("leafwright-startup-" + std::to_string(getpid()));
    const fs::path empty = work / "empty";
    const fs::path full = work / "full";
    fs::create_directories(empty);
    fs::create_directories(full);
    fs::copy_file(program, empty / "leafwright");
    fs::copy_file(program, full / "leafwright");
    const std::string file = GenerateProjectsFile(projects);
    std::ofstream(full / "Projects.ini", std::ios::binary)
        .write(file.data(), static_cast<std::streamsize>(file.size()));

    const fs::path runtime = work / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("LEAFWRIGHT_EXIT_AFTER_SHOW", "1", 1);

    // Warm the caches once, then alternate the two so drift on a shared machine hits both.
    TimeStart(empty / "leafwright");
    TimeStart(full / "leafwright");
    std::vector<double> emptyTimes, fullTimes;
    for (int run = 0; run < runs; ++run) {
        emptyTimes.push_back(TimeStart(empty / "leafwright"));
        fullTimes.push_back(TimeStart(full / "leafwright"));
    }
    fs::remove_all(work);

    const double base = Median(emptyTimes);
    const double loaded = Median(fullTimes);
    std::printf("Start-up to the first shown window (median of %d runs, offscreen)\n", runs);
    std::printf("  no Projects.ini (baseline):          %8.1f ms\n", base * 1000);
    std::printf("  %d projects (%.1f MB):         %8.1f ms\n", projects,
        static_cast<double>(file.size()) / 1e6, loaded * 1000);
    std::printf("  ratio:                               %8.2f  (limit 3.00)\n", loaded / base);
    return 0;
}
