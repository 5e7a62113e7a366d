// Publishing a site of 10,000 pages over SFTP to OpenSSH's sshd on 127.0.0.1, beside
// `rsync -a -e ssh` of the same folder to the same server in the same run: the first publish
// into an empty folder, then again with nothing changed (which looks at the destination's folder
// and index.html before it trusts its record). Each measure is the best of the rounds.
//
// Usage: PublishBench [pages] [rounds]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <sys/wait.h>

#include "PublishServers.h"
#include "base/PrivateModule.h"
#include "publish/Publisher.h"

namespace fs = std::filesystem;
using namespace leafwright;

namespace {

double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Writes the bytes exactly as given and replaces any earlier content; nothing here creates the
// folder, so the caller makes it first.
void WriteFile(const fs::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Pages as a build makes them: a template of about 2 KB around some 4 KB of article text.
void MakeSite(const fs::path& site, int pages)
{
    // Making Images also makes the site folder, so the page files, index.html and logo.png below
    // all have somewhere to go.
    fs::create_directories(site / "Images");
    std::string frame(2000, ' ');
    // Fills the 2,000-byte frame by cycling through the characters of the literal, so every page
    // gets the same header and footer.
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = "<div class=\"nav\">head</div>\n"[i % 29];
    // A fixed-seed xorshift gives the same text on every run. The state carries on from page to
    // page, so no two pages share their text.
    std::uint64_t state = 88172645463325252ull;
    std::string text(4000, ' ');
    for (int p = 0; p < pages; ++p) {
        for (char& c : text) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            // Where the state is a multiple of 7 (about one byte in seven) the character is a
            // space; otherwise it is a letter chosen by state % 26.
            c = state % 7 == 0 ? ' ' : static_cast<char>('a' + state % 26);
        }
        // Pages are named page1.html to pageN.html, each 2,000 + 3 + 4,000 + 4 + 2,000 = 8,007
        // bytes.
        WriteFile(site / ("page" + std::to_string(p + 1) + ".html"), frame + "<p>" + text + "</p>" + frame);
    }
    WriteFile(site / "index.html", frame + "<table>index</table>" + frame);
    WriteFile(site / "Images" / "logo.png", std::string(30000, 'L'));
}

// The command goes through the shell. A nonzero status throws, and main turns that into exit
// status 2 after removing the work folder.
void Run(const std::string& command)
{
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

struct Times {
    double oursFirst, rsyncFirst, oursAgain, rsyncAgain;
};

// The site's size is summed over every regular file at print time. The first target is met when
// our first publish is no slower than rsync's; the second needs both under 1 s and at most 3 times
// rsync.
void Report(const fs::path& site, int pages, int rounds, std::size_t sent, const Times& t)
{
    std::printf(
        "site: %d pages + index + image, %.1f MB; %d rounds, best of each; files sent: %zu\n\n", pages,
        [&] {
            double bytes = 0;
            for (const auto& e : fs::recursive_directory_iterator(site))
                if (e.is_regular_file())
                    bytes += static_cast<double>(e.file_size());
            return bytes / (1024 * 1024);
        }(),
        rounds, sent);
    std::printf("%-52s %10s %10s %8s %s\n", "measure", "ours", "baseline", "ratio", "target");
    std::printf("%-52s %9.3fs %9.3fs %8.2f %s\n", "first publish over SFTP (vs rsync -a -e ssh)", t.oursFirst,
        t.rsyncFirst, t.oursFirst / t.rsyncFirst,
        t.oursFirst <= t.rsyncFirst ? "<= 1x: met" : "<= 1x: MISSED");
    std::printf("%-52s %9.3fs %9.3fs %8.2f %s\n", "again, nothing changed, destination checked (vs rsync)",
        t.oursAgain, t.rsyncAgain, t.oursAgain / t.rsyncAgain,
        t.oursAgain < 1.0 && t.oursAgain <= 3 * t.rsyncAgain ? "< 1 s and <= 3x: met"
                                                             : "< 1 s and <= 3x: MISSED");
}

} // namespace

int main(int argc, char** argv)
{
    leafwright::SetModuleFolder(LEAFWRIGHT_MODULE_FOLDER);
    // A non-numeric argument gives 0 from atoi.
    const int pages = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 2;
    std::string pattern = (fs::temp_directory_path() / "leafwright-publish-bench-XXXXXX").string();
    // Nothing has been made yet, so there is nothing to remove.
    if (!mkdtemp(pattern.data()))
        return 2;
    const fs::path work = pattern;
    int status = 0;
    try {
        const fs::path site = work / "site";
        MakeSite(site, pages);
        SshServer server(work / "sshd");
        server.Trust();

        PublishConnection connection;
        connection.sshFolder = server.clientSshFolder();
        connection.useAgent = false;
        // rsync's ssh uses the same port, key and known_hosts as the connection. Strict host
        // checking and batch mode make it fail rather than prompt.
        const std::string ssh = "ssh -p " + std::to_string(server.port()) + " -i '"
            + server.clientKey().string() + "' -o UserKnownHostsFile='"
            + (server.clientSshFolder() / "known_hosts").string()
            + "' -o StrictHostKeyChecking=yes -o BatchMode=yes -o IdentitiesOnly=yes";
        // Both read the site from the page cache.
        Run("cat -- '" + site.string() + "'/*.html > /dev/null");

        double rsyncFirst = 1e9, rsyncAgain = 1e9, oursFirst = 1e9, oursAgain = 1e9;
        std::size_t sent = 0;
        // Every round uses new target folders, so each round's first publish goes into an empty
        // folder.
        for (int round = 0; round < rounds; ++round) {
            const fs::path rsyncTarget = work / ("rsync" + std::to_string(round));
            const fs::path oursTarget = work / ("ours" + std::to_string(round));
            const std::string rsync = "rsync -a -e \"" + ssh + "\" '" + site.string() + "/' " + server.user()
                + "@127.0.0.1:'" + rsyncTarget.string() + "/'";
            rsyncFirst = std::min(rsyncFirst, Seconds([&] { Run(rsync); }));
            // The same rsync into the same target again measures a transfer with nothing changed.
            rsyncAgain = std::min(rsyncAgain, Seconds([&] { Run(rsync); }));

            const PublishAddress address = ParsePublishAddress("sftp://" + server.user()
                + "@127.0.0.1:" + std::to_string(server.port()) + oursTarget.string());
            PublishOptions options;
            // A manifest folder per round: a record left by an earlier round would make this
            // round's first publish look already done.
            options.manifestFolder = work / ("manifests" + std::to_string(round));
            PublishReporter quiet;
            // sent keeps the file count of the last round's first publish, which Report prints.
            oursFirst = std::min(oursFirst,
                Seconds([&] { sent = PublishSite(site, address, connection, options, quiet).sent; }));
            oursAgain = std::min(oursAgain, Seconds([&] {
                // The repeat must send no files; a nonzero count ends the benchmark as a failure.
                if (PublishSite(site, address, connection, options, quiet).sent != 0)
                    throw std::runtime_error("the second publish sent files");
            }));
            std::string why;
            // Both destinations are compared with the site, so a publish that is fast but
            // incomplete cannot pass.
            if (!SameTree(site, oursTarget, why) || !SameTree(site, rsyncTarget, why))
                throw std::runtime_error("the published folder differs from the site: " + why);
        }

        Report(site, pages, rounds, sent, { oursFirst, rsyncFirst, oursAgain, rsyncAgain });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "PublishBench: %s\n", e.what());
        status = 2;
    }
    // The error_code form cannot throw, so removing the work folder never hides the status; it
    // runs on success and on failure alike.
    std::error_code ec;
    fs::remove_all(work, ec);
    return status;
}
