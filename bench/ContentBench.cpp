// ReadContent of a 50 MB plain-text file, in both forms, beside `wc -l` on the same file in
// the same run. Target: ReadContent at most 3 times `wc -l`; the peak memory of a read at most
// about twice the file (its raw bytes and the result).
// Then cutting that text into pages of 500 characters by paragraphs, beside cutting it by
// characters in the same run. Target: at most 1.3 times.
// With a marker of compulsory page breaks: ReadContent by characters that finds and takes out
// every marker (one that the text never holds, and "qz", which stands in it some fifty thousand
// times), and cutting by characters at the breaks, each beside its figure without a marker
// (cutting: the cost of a page). Target: within 1.3 times.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <span>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CorpusGenerator.h"
#include "builder/BuildPlan.h"
#include "content/ContentIntake.h"
#include "cut/ContentCutter.h"

using namespace leafwright;

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 5;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Runs `wc -l file` with its output on /dev/null; the time from start to exit.
double TimeWc(const fs::path& file)
{
    std::string wc = "wc", l = "-l", name = file.string();
    char* argv[] = { wc.data(), l.data(), name.data(), nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "wc", &actions, nullptr, argv, environ) != 0) {
        std::perror("wc");
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = Clock::now();
    posix_spawn_file_actions_destroy(&actions);
    return Seconds(end - start);
}

// Resets the peak resident size of this process (Linux 4.0 and later).
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Peak resident size in bytes since the last reset.
double PeakBytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) * 1024.0;
    return 0;
}

double CurrentBytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) * 1024.0;
    return 0;
}

// Cuts the whole of `text` into pages; the time it took and the number of pages.
std::pair<double, std::uint64_t> TimeCutting(const std::string& text, ContentCutter::Mode mode,
    std::uint64_t characters, std::span<const std::size_t> breaks = {})
{
    const auto start = Clock::now();
    ContentCutter cutter(text, mode, 500, characters, breaks);
    std::uint64_t pages = 0;
    std::size_t bytes = 0;
    for (; !cutter.AtEnd(); ++pages)
        bytes += cutter.NextPage().size();
    const double seconds = Seconds(Clock::now() - start);
    if (bytes == 0)
        std::printf("no pages\n");
    return { seconds, pages };
}

} // namespace

int main()
{
    const fs::path folder
        = fs::temp_directory_path() / ("leafwright-content-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "article.txt";
    {
        const std::string article = GenerateArticle(50ull << 20);
        std::ofstream(file, std::ios::binary)
            .write(article.data(), static_cast<std::streamsize>(article.size()));
    }
    const double fileBytes = static_cast<double>(fs::file_size(file));

    ProjectSettings settings;
    settings.ContentFile = file.string();
    const fs::path appFolder = folder / "app";

    double wcBest = 1e9;
    double linesBest = 1e9;
    double wordsBest = 1e9;
    double linesPeak = 0;
    double wordsPeak = 0;
    std::size_t linesSize = 0;
    std::size_t wordsSize = 0;
    std::uint64_t wordCount = 0;
    TimeWc(file); // the file in the page cache for everyone
    for (int round = 0; round < kRounds; ++round) {
        wcBest = std::min(wcBest, TimeWc(file));

        settings.ContentType = 0;
        const double base = CurrentBytes();
        ResetPeak();
        auto start = Clock::now();
        {
            const Content c = ReadContent(ContentSourceOf(settings), appFolder);
            linesBest = std::min(linesBest, Seconds(Clock::now() - start));
            linesSize = c.lines.size();
        }
        linesPeak = std::max(linesPeak, PeakBytes() - base);

        settings.ContentType = 1;
        ResetPeak();
        start = Clock::now();
        {
            const Content c = ReadContent(ContentSourceOf(settings), appFolder);
            wordsBest = std::min(wordsBest, Seconds(Clock::now() - start));
            wordsSize = c.words.size();
            wordCount = c.wordCount;
        }
        wordsPeak = std::max(wordsPeak, PeakBytes() - base);
    }

    // Markers: one the text never holds, and one it holds often.
    double absentBest = 1e9;
    double markedBest = 1e9;
    settings.ContentType = 0;
    for (int round = 0; round < kRounds; ++round) {
        settings.PageBreak = "<!--nextpage-->";
        auto start = Clock::now();
        ReadContent(ContentSourceOf(settings), appFolder);
        absentBest = std::min(absentBest, Seconds(Clock::now() - start));
        settings.PageBreak = "qz";
        start = Clock::now();
        ReadContent(ContentSourceOf(settings), appFolder);
        markedBest = std::min(markedBest, Seconds(Clock::now() - start));
    }
    const Content marked = ReadContent(ContentSourceOf(settings), appFolder);
    settings.PageBreak.clear();

    const Content lines = ReadContent(ContentSourceOf(settings), appFolder);
    fs::remove_all(folder);
    double charactersCut = 1e9;
    double paragraphsCut = 1e9;
    std::uint64_t charactersPages = 0;
    std::uint64_t paragraphsPages = 0;
    for (int round = 0; round < kRounds; ++round) {
        const auto [c, cp] = TimeCutting(lines.lines, ContentCutter::Mode::Characters, lines.characterCount);
        const auto [p, pp] = TimeCutting(lines.lines, ContentCutter::Mode::Paragraphs, lines.characterCount);
        charactersCut = std::min(charactersCut, c);
        paragraphsCut = std::min(paragraphsCut, p);
        charactersPages = cp;
        paragraphsPages = pp;
    }
    double breaksCut = 1e9;
    std::uint64_t breaksPages = 0;
    for (int round = 0; round < kRounds; ++round) {
        const auto [b, bp] = TimeCutting(
            marked.lines, ContentCutter::Mode::Characters, marked.characterCount, marked.pageBreaks);
        breaksCut = std::min(breaksCut, b);
        breaksPages = bp;
    }

    std::printf("Content intake of a %.1f MB plain-text file, best of %d rounds\n", fileBytes / 1e6, kRounds);
    std::printf("  baseline wc -l                    %8.4f s\n", wcBest);
    std::printf("  ReadContent, by characters (lines) %8.4f s  %5.2fx wc -l (target <= 3x)  result %.1f MB\n",
        linesBest, linesBest / wcBest, static_cast<double>(linesSize) / 1e6);
    std::printf("  ReadContent, by words             %8.4f s  %5.2fx wc -l (target <= 3x)  result %.1f MB, "
                "%llu words\n",
        wordsBest, wordsBest / wcBest, static_cast<double>(wordsSize) / 1e6,
        static_cast<unsigned long long>(wordCount));
    std::printf("  by characters, marker not in text %8.4f s  %5.2fx without a marker (target <= 1.3x)\n",
        absentBest, absentBest / linesBest);
    std::printf("  by characters, %7zu markers     %8.4f s  %5.2fx without a marker (target <= 1.3x)\n",
        marked.pageBreaks.size(), markedBest, markedBest / linesBest);
    std::printf("  peak memory above the start, lines %6.1f MB = %.2fx the file (target about 2x)\n",
        linesPeak / 1e6, linesPeak / fileBytes);
    std::printf("  peak memory above the start, words %6.1f MB = %.2fx the file (target about 2x)\n",
        wordsPeak / 1e6, wordsPeak / fileBytes);
    std::printf("Cutting that text into pages of 500 characters, best of %d rounds\n", kRounds);
    std::printf("  baseline by characters            %8.4f s  %llu pages\n", charactersCut,
        static_cast<unsigned long long>(charactersPages));
    std::printf(
        "  by paragraphs                     %8.4f s  %llu pages  %5.2fx by characters (target <= 1.3x)\n",
        paragraphsCut, static_cast<unsigned long long>(paragraphsPages), paragraphsCut / charactersCut);
    // The breaks make more pages: the cost of a page is compared.
    std::printf("  by characters at the breaks       %8.4f s  %llu pages  %5.2fx a page without breaks "
                "(target <= 1.3x)\n",
        breaksCut, static_cast<unsigned long long>(breaksPages),
        (breaksCut / static_cast<double>(breaksPages))
            / (charactersCut / static_cast<double>(charactersPages)));
    return 0;
}
