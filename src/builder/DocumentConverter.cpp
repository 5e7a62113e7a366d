/*
 * Converts one word-processor document to text by running LibreOffice's soffice as a child
 * process. ConvertDocumentToText first makes a WorkFolder that holds a fresh profile and output
 * folder. It starts soffice through Spawn and polls it with WaitWithin until it ends, the time
 * limit passes or the stop hook answers true. It then copies the first regular file soffice left
 * in the output folder to the target, without a byte-order mark. The child is always reaped before
 * the WorkFolder is removed, so the profile is never deleted under a running converter.
 */
#include "builder/DocumentConverter.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/LeafwrightError.h"
#include "builder/ContentIntake.h"

// posix_spawnp is handed this process's environment as it stands, so soffice inherits it.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// The export filter: UTF-8, CR LF line ends, and (the fifth option) no byte-order mark.
constexpr const char* kTextFilter = "txt:Text (encoded):UTF8,CRLF,,,false";

// Every conversion failure names the source path twice: in the message and as the error's file.
[[noreturn]] void Fail(const fs::path& source, const std::string& reason)
{
    throw LeafwrightError("Cannot convert \"" + source.string() + "\" to text: " + reason, source);
}

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes, whatever way the conversion ends.
class WorkFolder {
public:
    // mkdtemp fills in the trailing XXXXXX in place and creates the folder only under a name that
    // is new, so two conversions never share one. When the system's temporary folder can't be
    // found, /tmp is used.
    explicit WorkFolder(const fs::path& source)
    {
        std::error_code ec;
        fs::path tmp = fs::temp_directory_path(ec);
        if (ec)
            tmp = "/tmp";
        std::string pattern = (tmp / "leafwright-convert-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            Fail(source,
                "cannot create a temporary folder in \"" + tmp.string() + "\": " + std::strerror(errno));
        path_ = pattern;
    }
    // The error_code overload keeps the destructor from throwing, even while an exception from
    // Fail is unwinding through it.
    ~WorkFolder()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Owns the spawn file actions and attributes and destroys both whatever way Spawn returns.
class SpawnSetup {
public:
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
};

// Starts `argv` (looked up on PATH) in a process group of its own, stdin, stdout and stderr
// on /dev/null. The result is 0 or the errno of the failure.
int Spawn(const std::vector<std::string>& args, pid_t& pid)
{
    // posix_spawnp wants non-const char pointers, so these point into the strings of `args`, which
    // outlive the call. The list ends with the null entry the call requires.
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    SpawnSetup setup;
    // Descriptors 0 to 2 are reopened on /dev/null in the child, so soffice can neither read from
    // this process's input nor write into its streams.
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&setup.actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    // The empty mask unblocks in the child every signal the calling thread had blocked. The three
    // listed signals go back to default handling, so SIGPIPE, SIGINT or SIGTERM ignored here stays
    // deliverable in soffice.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigmask(&setup.attr, &none);
    posix_spawnattr_setsigdefault(&setup.attr, &defaults);
    // Group 0 makes the child the leader of a new group whose id is its own pid. That is the group
    // kill(-pid, ...) in WaitWithin reaches.
    posix_spawnattr_setpgroup(&setup.attr, 0);
    posix_spawnattr_setflags(
        &setup.attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // posix_spawnp returns an error number instead of setting errno; ConvertDocumentToText reads
    // ENOENT as soffice not being on PATH.
    return posix_spawnp(&pid, argv[0], &setup.actions, &setup.attr, argv.data(), environ);
}

enum class WaitResult { Ended, TimedOut, Stopped };

// Waits for `pid` until `timeLimit` has passed or `stopRequested` answers true. Unless the
// process ended, the whole process group is killed and the process reaped.
WaitResult WaitWithin(
    pid_t pid, std::chrono::milliseconds timeLimit, const std::function<bool()>& stopRequested, int& status)
{
    // Polling with WNOHANG lets stopRequested be asked between checks. The pause doubles from 2 ms
    // up to 50 ms (2, 4, 8, 16, 32, 50, 50...), so a quick exit is seen early without spinning
    // through a long conversion.
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    auto pause = std::chrono::milliseconds(2);
    for (;;) {
        const pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got == pid)
            break;
        if (got < 0 && errno != EINTR) {
            status = 0;
            break;
        }
        const bool stop = stopRequested && stopRequested();
        if (stop || std::chrono::steady_clock::now() >= deadline) {
            ::kill(-pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
            return stop ? WaitResult::Stopped : WaitResult::TimedOut;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    // Whatever the converter left running in its group goes too: nothing may keep using the
    // profile folder after it is removed.
    ::kill(-pid, SIGKILL);
    return WaitResult::Ended;
}

// Copies `from`, skipping a UTF-8 byte-order mark at its start, to `target`, replacing it.
void CopyWithoutBom(const fs::path& from, const fs::path& target)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        leafwright::ThrowFileError("Cannot read file", from, errno);
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        leafwright::ThrowFileError("Cannot write file", target, err);
    }
    // 1 MiB chunks are read; only the first chunk is checked for the three-byte UTF-8 byte-order
    // mark.
    std::vector<char> buffer(std::size_t { 1 } << 20);
    bool first = true;
    // Errors are kept instead of thrown at once, so both descriptors are closed first. A read
    // error is then reported before a write error.
    int readErr = 0;
    int writeErr = 0;
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            readErr = errno;
            break;
        }
        if (got == 0)
            break;
        std::size_t from_ = 0;
        if (first && got >= 3 && std::memcmp(buffer.data(), "\xEF\xBB\xBF", 3) == 0)
            from_ = 3;
        first = false;
        // write may take only part of the bytes, so it is repeated until the rest of the chunk is
        // out.
        while (from_ < static_cast<std::size_t>(got)) {
            const ssize_t put = ::write(out, buffer.data() + from_, static_cast<std::size_t>(got) - from_);
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                writeErr = errno;
                break;
            }
            from_ += static_cast<std::size_t>(put);
        }
        if (writeErr)
            break;
    }
    ::close(in);
    // A failing close also counts as a write error, since written data can be lost there. It never
    // replaces an earlier write error.
    if (::close(out) != 0 && !writeErr)
        writeErr = errno;
    if (readErr)
        leafwright::ThrowFileError("Cannot read file", from, readErr);
    if (writeErr)
        leafwright::ThrowFileError("Cannot write file", target, writeErr);
}

} // namespace

std::string FileUrl(const fs::path& path)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : path.string()) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '.'
            || u == '_' || u == '~' || u == '/') {
            url.push_back(c);
        } else {
            url.push_back('%');
            url.push_back(hex[u >> 4]);
            url.push_back(hex[u & 15]);
        }
    }
    return url;
}

void ConvertDocumentToText(
    const fs::path& source, const fs::path& target, std::chrono::milliseconds timeLimit)
{
    ConvertDocumentToText(source, target, timeLimit, {});
}

void ConvertDocumentToText(const fs::path& source, const fs::path& target,
    std::chrono::milliseconds timeLimit, const std::function<bool()>& stopRequested)
{
    std::error_code ec;
    // An absolute path starts with "/", so no file name can pass for an option of soffice.
    const fs::path document = fs::absolute(source, ec);
    if (ec)
        Fail(source, ec.message());

    // Declared before the child starts, so it is destroyed only after WaitWithin has reaped
    // soffice, on every way out including thrown errors.
    const WorkFolder work(source);
    const fs::path outFolder = work.path() / "out";
    // Any false answer fails the conversion, including one where the folder was already there.
    if (!fs::create_directory(outFolder, ec))
        Fail(source, "cannot create the folder \"" + outFolder.string() + "\": " + ec.message());

    // The profile lies inside the work folder, so it is removed with it; soffice is given its
    // location as a file URL.
    const std::vector<std::string> args = {
        "soffice",
        "-env:UserInstallation=" + FileUrl(work.path() / "profile"),
        "--headless",
        "--invisible",
        "--nologo",
        "--norestore",
        "--nodefault",
        "--nolockcheck",
        "--convert-to",
        kTextFilter,
        "--outdir",
        outFolder.string(),
        document.string(),
    };
    pid_t pid = 0;
    if (const int err = Spawn(args, pid)) {
        if (err == ENOENT)
            Fail(source, "LibreOffice (soffice) is not installed");
        Fail(source, std::string("cannot start LibreOffice (soffice): ") + std::strerror(err));
    }
    int status = 0;
    const WaitResult waited = WaitWithin(pid, timeLimit, stopRequested, status);
    if (waited == WaitResult::Stopped)
        throw OperationCancelled();
    if (waited == WaitResult::TimedOut) {
        // For example, 1000 ms reads "1 second", 120000 ms "120 seconds" and 1500 ms "1500
        // milliseconds".
        const auto ms = timeLimit.count();
        const std::string span = ms == 1000 ? "1 second"
            : ms % 1000 == 0                ? std::to_string(ms / 1000) + " seconds"
                                            : std::to_string(ms) + " milliseconds";
        Fail(source, "LibreOffice did not answer within " + span);
    }
    // Signal and exit status are looked at only after a normal end; a stop or a time-out was
    // already handled above.
    if (WIFSIGNALED(status))
        Fail(source, "LibreOffice was stopped by signal " + std::to_string(WTERMSIG(status)));
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        Fail(source, "LibreOffice stopped with exit status " + std::to_string(WEXITSTATUS(status)));

    // soffice reports success even when the document did not load: the text file it writes
    // (named after the document) is the only sign that it did.
    fs::path text;
    // The output folder was empty before soffice ran, so its first regular file is the converted
    // text. An iteration error ends the loop and leaves `text` empty.
    for (fs::directory_iterator it(outFolder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec)) {
            text = it->path();
            break;
        }
    }
    if (text.empty())
        Fail(source, "LibreOffice could not load the document");
    // The copy goes to `target` before the WorkFolder and the file in it are removed.
    CopyWithoutBom(text, target);
}
