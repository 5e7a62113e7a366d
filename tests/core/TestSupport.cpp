/*
 * Helpers the core tests share. They provide a temporary folder removed on destruction, whole-file
 * byte reads and writes, and a map of the regular files under a folder. They also start a Python
 * feed server and read its port from its first output line, and run a program with its standard
 * output and error captured. The child-process helpers use posix_spawn with pipes or
 * pseudo-terminals and wait for the child before returning or in the destructor. A static
 * initialiser at the end sets the module folder before any test runs.
 */
#include "TestSupport.h"

#include <algorithm>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <csignal>

#include "base/PrivateModule.h"

extern char** environ;

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "leafwright-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer itself and creates the folder, so pattern then
    // holds the real path.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder()
{
    // The error_code overloads keep the destructor from throwing when a file is locked or already
    // gone.
    std::error_code ec;
    // Tests may take write bits away; give them back so the folder can go.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        std::filesystem::permissions(
            it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

void WriteBytes(const std::filesystem::path& file, const std::string& bytes)
{
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path());
    // Binary mode with truncation writes the bytes as given, with no line-ending translation, over
    // any older content.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream state after the write also reflects a failed open, so one check covers both.
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

std::string ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::map<std::string, std::string> FilesUnder(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (std::filesystem::is_regular_file(e.symlink_status()))
            files[std::filesystem::relative(e.path(), folder).string()] = ReadBytes(e.path());
    return files;
}

FeedServer::FeedServer()
{
    int out[2];
    if (pipe(out) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout is the pipe's write end. The read end is closed in the child, so only the
    // child and the parent hold the write end.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string script = std::string(LEAFWRIGHT_TEST_DATA) + "/../feed_server.py";
    const std::string folder = std::string(LEAFWRIGHT_TEST_DATA) + "/feeds";
    char* argv[] = { const_cast<char*>("python3"), const_cast<char*>(script.c_str()),
        const_cast<char*>(folder.c_str()), nullptr };
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "python3", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, read returns 0 if the child exits without printing a
    // line.
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        throw std::runtime_error("cannot start python3 for the feed server");
    }
    pid_ = pid;
    std::string line;
    char c = 0;
    // Reading one byte at a time stops exactly at the first newline, the port line.
    while (read(out[0], &c, 1) == 1 && c != '\n')
        line.push_back(c);
    close(out[0]);
    // atoi gives 0 for text that is not a number, which counts as failure below.
    port_ = std::atoi(line.c_str());
    if (port_ <= 0) {
        // A constructor that throws never runs the destructor, so it is called here to stop and
        // reap the child already started.
        this->~FeedServer();
        throw std::runtime_error("the feed server did not tell its port");
    }
}

FeedServer::~FeedServer()
{
    // SIGTERM, then waitpid so no zombie is left. Resetting pid_ makes a second call do nothing,
    // which matters after the explicit call in the constructor.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
}

std::string FeedServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

namespace {

// Reads both descriptors until the program closes them.
void Drain(int outFd, int errFd, CliRun& r)
{
    // poll skips negative descriptors, so a closed stream is dropped by setting its fd to -1.
    pollfd fds[2] = { { outFd, POLLIN, 0 }, { errFd, POLLIN, 0 } };
    int open = 2;
    char buffer[4096];
    while (open > 0) {
        // A poll error, or ten seconds with no data, ends the draining even if a stream is still
        // open.
        if (poll(fds, 2, 10000) <= 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            // End of file, or an error such as EIO from a terminal, closes that stream.
            if (n <= 0) {
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? r.out : r.err).append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
}

} // namespace

CliRun RunCli(const std::vector<std::string>& args, bool terminal, const std::string& program)
{
    return RunCliWith(args, { terminal, program });
}

CliRun RunCliWith(const std::vector<std::string>& args, const CliOptions& options)
{
    const bool terminal = options.errTerminal;
    const std::string& program = options.program;
    int outPipe[2];
    // openpty hands back the master first, so [0] is the master end read here and [1] is the
    // terminal the program writes to.
    int errFds[2]; // [0] read by us, [1] given to the program
    if (pipe(outPipe) != 0)
        throw std::runtime_error("pipe");
    if (terminal) {
        if (openpty(&errFds[0], &errFds[1], nullptr, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty");
    } else if (pipe(errFds) != 0) {
        throw std::runtime_error("pipe");
    }
    int inFds[2] = { -1, -1 }; // [0] given to the program, [1] written by us
    if (options.input) {
        if (options.inputTerminal) {
            // The argument order is swapped here: the master is [1], written by us, and the
            // terminal is [0], the program's input.
            if (openpty(&inFds[1], &inFds[0], nullptr, nullptr, nullptr) != 0)
                throw std::runtime_error("openpty");
        } else if (pipe(inFds) != 0) {
            throw std::runtime_error("pipe");
        }
        // Small enough for the pipe's or the terminal's buffer: written before the program runs.
        if (write(inFds[1], options.input->data(), options.input->size())
            != static_cast<ssize_t>(options.input->size()))
            throw std::runtime_error("write");
        // Closing a pipe's write end lets the program see end of input. A terminal's master stays
        // open until after waitpid.
        if (!options.inputTerminal) {
            close(inFds[1]);
            inFds[1] = -1;
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.input) {
        // Each end is duplicated onto its standard descriptor, then the original and the parent's
        // ends are closed in the child.
        posix_spawn_file_actions_adddup2(&actions, inFds[0], 0);
        posix_spawn_file_actions_addclose(&actions, inFds[0]);
        if (inFds[1] >= 0)
            posix_spawn_file_actions_addclose(&actions, inFds[1]);
    }
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, errFds[0]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // An inherited entry is dropped when a given entry has the same NAME= prefix. A given
        // entry with no '=' yields an empty prefix, which drops every inherited variable.
        const auto replaced = [&entry](const std::string& given) {
            return entry.starts_with(given.substr(0, given.find('=') + 1));
        };
        if (std::none_of(options.env.begin(), options.env.end(), replaced))
            envText.push_back(entry);
    }
    // Given entries go last, so they are the only values for their names.
    envText.insert(envText.end(), options.env.begin(), options.env.end());
    std::vector<char*> envp;
    for (std::string& entry : envText)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so program must be a path to the file.
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the child's ends so that Drain sees end of file once the program exits.
    close(outPipe[1]);
    close(errFds[1]);
    if (inFds[0] >= 0)
        close(inFds[0]);
    if (rc != 0)
        throw std::runtime_error("posix_spawn");
    CliRun r;
    Drain(outPipe[0], errFds[0], r); // a terminal reports EIO once the program is gone
    close(outPipe[0]);
    close(errFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (inFds[1] >= 0)
        close(inFds[1]);
    // A child ended by a signal reports -1.
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

namespace {

// Test programs run from their own folder: the network module is in the build's program folder.
[[maybe_unused]] const bool moduleFolderSet = (leafwright::SetModuleFolder(LEAFWRIGHT_MODULE_FOLDER), true);

} // namespace
