// Whole builds of text in other scripts, through leafwright-cli, beside baselines measured in
// the same run:
//  - 50 MB of ASCII cut by characters, against the same build by an earlier leafwright-cli
//    (--baseline, for example one built from the code before a change; target: at most 1.1
//    times its time);
//  - 50 MB of Russian cut by characters, and 50 MB of Japanese (no spaces) cut by words,
//    against the ASCII build of the same size (target: at most 2 times);
//  - the peak memory of each build against the content's size (target: 3 x size + 50 MB).
// Usage: TextBench --cli NEW_CLI [--baseline OLD_CLI] [--quick] [WORK_FOLDER]

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CorpusGenerator.h"

// Handed to posix_spawn so each build inherits this process's environment, including the
// XDG_CACHE_HOME set in main.
extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::uint64_t kMB = 1000 * 1000;

// Text of `bytes` bytes made of `words` picked at random, `separator` between them, lines of
// about 70 bytes and paragraphs of six lines.
std::string Generate(std::uint64_t bytes, const std::vector<std::string>& words, const std::string& separator,
    const std::string& sentenceEnd)
{
    // A fixed seed makes every run write identical text, so all rounds and both programs build the
    // same content.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    // A xorshift step with shifts 13, 7 and 17; a nonzero state never becomes zero, so the
    // sequence never sticks.
    auto next = [&state]() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    std::string out;
    out.reserve(bytes + 64);
    std::size_t line = 0;
    int lines = 0;
    // The check comes before each word, so the text can exceed `bytes` by the last word and
    // whatever follows it.
    while (out.size() < bytes) {
        // Sizes count bytes, not letters: a Cyrillic letter takes two UTF-8 bytes and a Japanese
        // character three, so a 70-byte Japanese line holds about 23 characters.
        const std::string& w = words[next() % words.size()];
        out += w;
        line += w.size();
        // About one word in eight ends a sentence.
        if (next() % 8 == 0) {
            out += sentenceEnd;
            line += sentenceEnd.size();
        }
        // Past 70 bytes a newline replaces the separator; with the empty Japanese separator, words
        // run together and the text has no spaces to cut at.
        if (line > 70) {
            out.push_back('\n');
            line = 0;
            // Every sixth line adds an empty line, which ends a paragraph.
            if (++lines == 6) {
                out.push_back('\n');
                lines = 0;
            }
        } else {
            out += separator;
            line += separator.size();
        }
    }
    return out;
}

// Cyrillic words separated by spaces and ended with full stops; main builds this text as
// ContentType 0, cut by characters.
std::string Russian(std::uint64_t bytes)
{
    return Generate(bytes,
        { "помидоры", "растут", "в", "саду", "на", "солнце", "и", "любят", "воду", "летом", "осенью",
            "урожай", "собирают", "когда", "плоды", "становятся", "красными", "земля", "должна", "быть",
            "тёплой", "а", "листья", "сухими", "поливайте", "утром", "под", "корень" },
        " ", ".");
}

// Words with no separator and the ideographic full stop at sentence ends; main builds this text as
// ContentType 1, cut by words.
std::string Japanese(std::uint64_t bytes)
{
    return Generate(bytes,
        { "今日は", "天気が", "良いので", "庭の", "トマトに", "水を", "やりました", "夏の", "野菜は",
            "太陽を", "好みます", "土を", "温かく", "保ち", "葉を", "乾かして", "赤くなったら", "収穫します",
            "朝に", "根元へ", "ゆっくりと", "育てる", "楽しみ", "キュウリ", "ナス", "ピーマン" },
        "", "。");
}

// `seconds` starts far above any real build time, so keepBest's first run always replaces it;
// `output` holds the first line of the build's log.
struct Measure {
    double seconds = 1e9;
    long peakKb = 0;
    std::string output;
};

// Runs `cli --app-folder app build project`, its output into a file; time and peak memory.
Measure RunBuild(const std::string& cli, const fs::path& app, const std::string& project)
{
    ::sync();
    // Flushing written files and pausing before each build keeps the previous build's disk writes
    // out of this build's time.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const fs::path log = app / "build.log";
    std::vector<std::string> args = { cli, "--app-folder", app.string(), "build", project };
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output is written to build.log, truncated on each run, and the next action
    // duplicates it onto standard error, so both streams land in one file.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // The clock starts before the spawn and stops after wait4, so the process's start-up and exit
    // count in the time.
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, cli.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        std::perror(cli.c_str());
        std::exit(1);
    }
    int status = 0;
    rusage usage {};
    // wait4 also fills ru_maxrss, the child's peak resident size, which Linux reports in
    // kilobytes.
    wait4(pid, &status, 0, &usage);
    Measure m;
    m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    m.peakKb = usage.ru_maxrss;
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(log);
    // Only the first line of the log is kept; it is shown in the summary or in the failure
    // message.
    std::getline(in, m.output);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed: %s\n", project.c_str(), m.output.c_str());
        std::exit(1);
    }
    return m;
}

const char* Verdict(bool ok)
{
    return ok ? "met" : "MISSED";
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string cli;
    std::string baseline;
    bool quick = false;
    fs::path work;
    // Any argument that is not a known option becomes the work folder; a --cli or --baseline with
    // nothing after it falls through and is taken as the folder too.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--quick")
            quick = true;
        else if (a == "--cli" && i + 1 < argc)
            cli = argv[++i];
        else if (a == "--baseline" && i + 1 < argc)
            baseline = argv[++i];
        else
            work = a;
    }
    if (cli.empty()) {
        std::fprintf(stderr, "usage: TextBench --cli NEW_CLI [--baseline OLD_CLI] [--quick] [WORK_FOLDER]\n");
        return 2;
    }
    // Without a folder argument, a folder named after the process id is made under the temp
    // folder; either way, the work folder is deleted once every build has succeeded.
    if (work.empty())
        work = fs::temp_directory_path() / ("leafwright-text-bench-" + std::to_string(getpid()));
    const fs::path app = work / "app";
    fs::create_directories(app);
    // The builds keep their stamps in the work folder, not in the user's cache.
    ::setenv("XDG_CACHE_HOME", (work / "cache").c_str(), 1);
    // --quick shrinks each text to 10 MB and cuts the rounds to two.
    const std::uint64_t size = quick ? 10 * kMB : 50 * kMB;
    WriteFile(app / "ascii.txt", GenerateArticle(size));
    WriteFile(app / "russian.txt", Russian(size));
    WriteFile(app / "japanese.txt", Japanese(size));
    WriteFile(app / "template.html",
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%JOBTITLE%</title></head>\n<body>\n"
        "<h1>%HEADER%</h1><p>%SLOGAN%</p>\n<div>%RSS%</div>\n<article>%ARTICLE%</article>\n"
        "<nav>%PAGES%</nav>\n<footer>%BOTTOMLINKS%</footer>\n</body></html>\n");
    WriteFile(app / "RSS.INI", "<a href=\"%RSSURL%\">feed</a>");
    std::string ini;
    // Each section uses the CRLF lines of Projects.ini with 500 characters or words a page, and
    // writes to its own site-NAME folder, which each round deletes first.
    const auto project = [&](const std::string& name, const std::string& file, int type) {
        ini += "[" + name + "]\r\nProjectName=" + name + "\r\nContentFile=" + (app / file).string()
            + "\r\nPageTemplate=" + (app / "template.html").string()
            + "\r\nOutputLocation=" + (work / ("site-" + name)).string()
            + "\r\nCharsPerPage=500\r\nContentType=" + std::to_string(type)
            + "\r\nHeaderTitle=Garden\r\nHeaderSlogan=Notes\r\nBottomLinks=<a href=\"about.html\">About</a>"
              "\r\nPrefix=page\r\nPrefixType=1\r\nHeaderOnPage=0\r\nLastRun=N/A\r\n\r\n";
    };
    project("Ascii", "ascii.txt", 0);
    project("Russian", "russian.txt", 0);
    project("Japanese", "japanese.txt", 1);
    WriteFile(app / "Projects.ini", ini);

    const int rounds = quick ? 2 : 3;
    Measure oldAscii, ascii, russian, japanese;
    // Time and output come from the fastest round, while peak memory is the largest over all
    // rounds, so a quick round cannot hide a larger peak.
    const auto keepBest = [](Measure& best, const Measure& m) {
        if (m.seconds < best.seconds) {
            best.seconds = m.seconds;
            best.output = m.output;
        }
        best.peakKb = std::max(best.peakKb, m.peakKb);
    };
    // Each round starts from empty output folders, so every build writes into a fresh folder.
    for (int r = 0; r < rounds; ++r) {
        for (const char* name : { "Ascii", "Russian", "Japanese" })
            fs::remove_all(work / (std::string("site-") + name));
        if (!baseline.empty()) {
            // The baseline builds the same Ascii project in the same round, and its site is
            // removed before the new program builds, so both start alike.
            keepBest(oldAscii, RunBuild(baseline, app, "Ascii"));
            fs::remove_all(work / "site-Ascii");
        }
        keepBest(ascii, RunBuild(cli, app, "Ascii"));
        keepBest(russian, RunBuild(cli, app, "Russian"));
        keepBest(japanese, RunBuild(cli, app, "Japanese"));
    }
    // Decimal bytes divided by 1024 give the kilobyte units of ru_maxrss: at 50 MB, (150e6 + 50e6)
    // / 1024 is about 195,313 KB, printed as 190.7 MB.
    const double limitKb = (3.0 * static_cast<double>(size) + 50.0 * kMB) / 1024.0;
    std::printf("Builds of %.0f MB of text, 500 characters or words a page, best of %d rounds\n",
        static_cast<double>(size) / 1e6, rounds);
    if (!baseline.empty()) {
        std::printf("  ASCII by characters, baseline program  %7.3f s  peak %6.1f MB  (%s)\n",
            oldAscii.seconds, static_cast<double>(oldAscii.peakKb) / 1024.0, oldAscii.output.c_str());
    }
    std::printf("  ASCII by characters                    %7.3f s  peak %6.1f MB  (%s)\n", ascii.seconds,
        static_cast<double>(ascii.peakKb) / 1024.0, ascii.output.c_str());
    if (!baseline.empty()) {
        // The ratio divides the best times: 2.00 s for the baseline and 2.15 s for the new program
        // give 1.08x, within 1.1.
        std::printf("    against the baseline program: %.2fx (target <= 1.1: %s)\n",
            ascii.seconds / oldAscii.seconds, Verdict(ascii.seconds <= 1.1 * oldAscii.seconds));
    }
    std::printf("  Russian by characters                  %7.3f s  peak %6.1f MB  (%s)\n", russian.seconds,
        static_cast<double>(russian.peakKb) / 1024.0, russian.output.c_str());
    // Russian and Japanese are judged against the new program's ASCII build of the same size.
    std::printf("    against ASCII: %.2fx (target <= 2: %s)\n", russian.seconds / ascii.seconds,
        Verdict(russian.seconds <= 2 * ascii.seconds));
    std::printf("  Japanese by words                      %7.3f s  peak %6.1f MB  (%s)\n", japanese.seconds,
        static_cast<double>(japanese.peakKb) / 1024.0, japanese.output.c_str());
    std::printf("    against ASCII: %.2fx (target <= 2: %s)\n", japanese.seconds / ascii.seconds,
        Verdict(japanese.seconds <= 2 * ascii.seconds));
    // Only the largest peak of the three new builds is judged; the baseline's peak is printed but
    // not counted.
    const long peak = std::max({ ascii.peakKb, russian.peakKb, japanese.peakKb });
    std::printf("  peak memory %.1f MB against 3 x size + 50 MB = %.1f MB (%s)\n",
        static_cast<double>(peak) / 1024.0, limitKb / 1024.0, Verdict(static_cast<double>(peak) <= limitKb));
    // Reached only when every build succeeded, because RunBuild exits the benchmark on a failure.
    fs::remove_all(work);
    return 0;
}
