#include "content/DocumentConverter.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/AsciiCase.h"
#include "base/FileDescriptor.h"
#include "base/FileIo.h"
#include "base/InputFile.h"
#include "base/LeafwrightError.h"
#include "base/PercentEncoding.h"
#include "content/ContentIntake.h"

extern char** environ;

namespace fs = std::filesystem;

using leafwright::ConversionFolder;
using leafwright::ConvertDocumentInFolder;
using leafwright::FileDescriptor;
using leafwright::LeafwrightError;

namespace {

// The export filter: UTF-8, CR LF line ends, and (the fifth option) no byte-order mark.
constexpr const char* kTextFilter = "txt:Text (encoded):UTF8,CRLF,,,false";

[[noreturn]] void Fail(const fs::path& source, const std::string& reason)
{
    throw LeafwrightError("Cannot convert \"" + source.string() + "\" to text: " + reason, source);
}

// The path of `name` on PATH (the default search path when PATH is unset), as execvp would
// find it; empty when there is none. Looked up before the fork, so the child only has to exec.
fs::path FindOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = dirs.find(':', start);
        const std::string dir = dirs.substr(start, colon == std::string::npos ? colon : colon - start);
        // An empty entry means the working folder, which is never a place to take a program from.
        if (!dir.empty()) {
            const fs::path candidate = fs::path(dir) / name;
            struct stat st { };
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)
                && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (colon == std::string::npos)
            return {};
        start = colon + 1;
    }
}

// Starts `program` with `args` in a process group of its own, stdin, stdout and stderr on
// /dev/null, its address space bounded by `memoryLimit`. The result is 0 or the
// errno of the failure (an exec failure is passed back through a close-on-exec pipe).
int Spawn(
    const fs::path& program, const std::vector<std::string>& args, std::uint64_t memoryLimit, pid_t& pid)
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull < 0)
        return errno;
    const FileDescriptor nullFd(devNull);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return errno;
    const FileDescriptor reportRead(report[0]);
    FileDescriptor reportWrite(report[1]);

    pid = ::fork();
    if (pid < 0)
        return errno;
    if (pid == 0) {
        // Only async-signal-safe calls from here to the exec: the parent may have threads.
        ::setpgid(0, 0);
        ::dup2(devNull, 0);
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
        for (const int sig : { SIGPIPE, SIGINT, SIGTERM, SIGQUIT, SIGHUP })
            ::signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const rlimit bound { static_cast<rlim_t>(memoryLimit), static_cast<rlim_t>(memoryLimit) };
        if (::setrlimit(RLIMIT_AS, &bound) == 0)
            ::execve(program.c_str(), argv.data(), environ);
        const int err = errno;
        [[maybe_unused]] const ssize_t put = ::write(report[1], &err, sizeof err);
        ::_exit(127);
    }
    // Both sides set the group, so it is in place before the parent may kill it.
    ::setpgid(pid, pid);
    reportWrite.Close();
    int err = 0;
    ssize_t got;
    while ((got = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) { }
    if (got == sizeof err) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        return err;
    }
    return 0;
}

// VmPeak of `pid` in bytes, 0 when it is gone.
std::uint64_t PeakOf(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmPeak:", 0) != 0)
            continue;
        // "VmPeak:", blanks, then the size in kB; a size past 64 bits counts as the most there is.
        const std::size_t digits = std::min(line.find_first_not_of(" \t", 7), line.size());
        std::uint64_t kilobytes = 0;
        const auto error = std::from_chars(line.data() + digits, line.data() + line.size(), kilobytes).ec;
        if (error == std::errc::result_out_of_range || kilobytes > UINT64_MAX / 1024)
            return UINT64_MAX;
        return kilobytes * 1024;
    }
    return 0;
}

// The highest VmPeak of `pid`, its children and theirs: soffice is a script that becomes the
// launcher, which starts soffice.bin from one of its threads (each thread lists the children
// it started).
std::uint64_t TreePeak(pid_t pid, int depth = 2)
{
    std::uint64_t peak = PeakOf(pid);
    if (depth == 0)
        return peak;
    std::error_code ec;
    for (fs::directory_iterator task("/proc/" + std::to_string(pid) + "/task", ec), end; !ec && task != end;
         task.increment(ec)) {
        std::ifstream children(task->path() / "children");
        for (pid_t child = 0; children >> child;)
            peak = std::max(peak, TreePeak(child, depth - 1));
    }
    return peak;
}

enum class WaitResult { Ended, TimedOut, Stopped };

// Waits for `pid` until `timeLimit` has passed or `stopRequested` answers true, keeping in
// `peak` the most address space it or its descendants were seen to hold. Unless the process
// ended, the whole process group is killed and the process reaped.
WaitResult WaitWithin(pid_t pid, std::chrono::milliseconds timeLimit,
    const std::function<bool()>& stopRequested, int& status, std::uint64_t& peak)
{
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    auto pause = std::chrono::milliseconds(2);
    for (;;) {
        peak = std::max(peak, TreePeak(pid));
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
    leafwright::InputFile in(from);
    FileDescriptor out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (out.get() < 0)
        leafwright::ThrowFileError("Cannot write file", target, errno);
    std::vector<char> buffer(std::size_t { 1 } << 20);
    std::uint64_t written = 0;
    bool first = true;
    while (const std::size_t got = in.ReadSome(buffer.data(), buffer.size())) {
        const std::size_t skip
            = first && got >= 3 && std::memcmp(buffer.data(), "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
        first = false;
        leafwright::WriteAllAt(
            out.get(), target, std::string_view(buffer.data() + skip, got - skip), written);
        written += got - skip;
    }
    if (const int err = out.Close(); err != 0)
        leafwright::ThrowFileError("Cannot write file", target, err);
}

// LibreOffice does not say when an allocation fails (it crashes or gives up quietly): a failed
// run that came near the bound is taken as stopped by it. An allocation that fails
// leaves the peak short of the bound by its size; a normal run stays below a quarter of it.
bool NearTheBound(std::uint64_t peak, std::uint64_t memoryLimit)
{
    return peak >= memoryLimit / 4 * 3;
}

// "2 GB", "512 MB".
std::string MemoryText(std::uint64_t bytes)
{
    if (bytes >= (std::uint64_t { 1 } << 30) && bytes % (std::uint64_t { 1 } << 30) == 0)
        return std::to_string(bytes >> 30) + " GB";
    return std::to_string(bytes >> 20) + " MB";
}

} // namespace

namespace leafwright {

std::string FileUrl(const fs::path& path)
{
    std::string url = "file://";
    AppendPercentEncoded(url, path.string(), [](unsigned char u) {
        return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-'
            || u == '.' || u == '_' || u == '~' || u == '/';
    });
    return url;
}

ConversionFolder::ConversionFolder(const fs::path& parent, const fs::path& document)
{
    // Absolute, so the paths handed to LibreOffice never start with "-" and the profile's
    // file URL is a proper one.
    std::error_code ec;
    parent_ = fs::absolute(parent, ec);
    if (ec)
        Fail(document, "cannot find the folder \"" + parent.string() + "\": " + ec.message());
    // Another build may remove a parent it made between our look and our mkdtemp: make it
    // again then, a few times.
    for (int attempt = 0;; ++attempt) {
        if (::mkdir(parent_.c_str(), 0700) == 0)
            madeParent_ = true;
        std::string pattern = (parent_ / "leafwright-XXXXXX").string();
        if (::mkdtemp(pattern.data())) {
            path_ = pattern;
            return;
        }
        const int err = errno;
        if (err != ENOENT || attempt == 3)
            Fail(document,
                "cannot create a private folder in \"" + parent_.string() + "\": " + std::strerror(err));
    }
}

ConversionFolder::~ConversionFolder()
{
    std::error_code ec;
    fs::remove_all(path_, ec);
    // Only when empty: another build may be using the folder, or the user put something there.
    if (madeParent_)
        ::rmdir(parent_.c_str());
}

namespace {

    // LibreOffice takes its paths as text and cannot load a name that is not UTF-8: it is
    // handed a link (or a copy) with a plain name inside the private folder.
    fs::path PlaceDocument(const fs::path& source, const ConversionFolder& work)
    {
        const std::string extension = leafwright::ToLowerAscii(source.extension().string());
        const fs::path document = work.path() / ("document" + extension);
        if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, document.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            std::error_code ec;
            fs::copy_file(source, document, ec);
            if (ec)
                Fail(source, "cannot copy it into \"" + work.path().string() + "\": " + ec.message());
        }
        return document;
    }

    // soffice headless with its profile in the private folder, writing the text into `outFolder`.
    std::vector<std::string> SofficeArguments(
        const ConversionFolder& work, const fs::path& outFolder, const fs::path& document)
    {
        return {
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
    }

    // "1 second", "30 seconds", "1500 milliseconds".
    std::string TimeLimitText(std::chrono::milliseconds timeLimit)
    {
        const auto ms = timeLimit.count();
        return ms == 1000    ? "1 second"
            : ms % 1000 == 0 ? std::to_string(ms / 1000) + " seconds"
                             : std::to_string(ms) + " milliseconds";
    }

    [[noreturn]] void FailOnMemory(const fs::path& source, std::uint64_t memoryLimit)
    {
        Fail(source,
            "LibreOffice needed more than the " + MemoryText(memoryLimit)
                + " of memory a conversion may take and was stopped");
    }

    // Throws when LibreOffice was stopped by a signal or ended with a status other than 0.
    void CheckExitStatus(const fs::path& source, int status, std::uint64_t peak, std::uint64_t memoryLimit)
    {
        const bool failed = WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0);
        if (failed && NearTheBound(peak, memoryLimit))
            FailOnMemory(source, memoryLimit);
        if (WIFSIGNALED(status))
            Fail(source, "LibreOffice was stopped by signal " + std::to_string(WTERMSIG(status)));
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
            Fail(source, "LibreOffice stopped with exit status " + std::to_string(WEXITSTATUS(status)));
    }

    // The first regular file in `folder`; empty when there is none.
    fs::path FirstFileIn(const fs::path& folder)
    {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->is_regular_file(ec))
                return it->path();
        }
        return {};
    }

} // namespace

fs::path ConvertDocumentInFolder(const fs::path& source, const ConversionFolder& work,
    std::chrono::milliseconds timeLimit, std::uint64_t memoryLimit,
    const std::function<bool()>& stopRequested)
{
    const fs::path document = PlaceDocument(source, work);
    const fs::path outFolder = work.path() / "out";
    if (::mkdir(outFolder.c_str(), 0700) != 0)
        Fail(source, "cannot create the folder \"" + outFolder.string() + "\": " + std::strerror(errno));

    const fs::path program = FindOnPath("soffice");
    if (program.empty())
        Fail(source, "LibreOffice (soffice) is not installed");
    const std::vector<std::string> args = SofficeArguments(work, outFolder, document);
    pid_t pid = 0;
    if (const int err = Spawn(program, args, memoryLimit, pid))
        Fail(source, "cannot start LibreOffice (\"" + program.string() + "\"): " + std::strerror(err));
    int status = 0;
    std::uint64_t peak = 0;
    const WaitResult waited = WaitWithin(pid, timeLimit, stopRequested, status, peak);
    if (waited == WaitResult::Stopped)
        throw OperationCancelled();
    if (waited == WaitResult::TimedOut)
        Fail(source, "LibreOffice did not answer within " + TimeLimitText(timeLimit));
    CheckExitStatus(source, status, peak, memoryLimit);

    // soffice reports success even when the document did not load: the text file it writes
    // (named after the document) is the only sign that it did.
    const fs::path text = FirstFileIn(outFolder);
    if (text.empty()) {
        if (NearTheBound(peak, memoryLimit))
            FailOnMemory(source, memoryLimit);
        Fail(source, "LibreOffice could not load the document");
    }
    const fs::path result = work.path() / "Temp.txt";
    CopyWithoutBom(text, result);
    return result;
}

} // namespace leafwright

namespace {

void ConvertInTemporaryFolder(const fs::path& source, const fs::path& target,
    std::chrono::milliseconds timeLimit, std::uint64_t memoryLimit,
    const std::function<bool()>& stopRequested)
{
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec)
        tmp = "/tmp";
    const ConversionFolder work(tmp, source);
    const fs::path text = ConvertDocumentInFolder(source, work, timeLimit, memoryLimit, stopRequested);
    CopyWithoutBom(text, target);
}

} // namespace

namespace leafwright {

void ConvertDocumentToText(const fs::path& source, const fs::path& target,
    std::chrono::milliseconds timeLimit, std::uint64_t memoryLimit)
{
    ConvertInTemporaryFolder(source, target, timeLimit, memoryLimit, {});
}

void ConvertDocumentToText(const fs::path& source, const fs::path& target,
    std::chrono::milliseconds timeLimit, const std::function<bool()>& stopRequested)
{
    ConvertInTemporaryFolder(source, target, timeLimit, kConversionMemoryLimit, stopRequested);
}

} // namespace leafwright
