/*
 * Starts throwaway SSH and FTP servers on free local ports for publish tests, and compares two
 * folder trees file by file. Both server types follow the same path: the constructor prepares keys
 * or a certificate with command-line tools through RunTool, picks a port with FreePort, then calls
 * Start, which launches the server through Spawn with its output in a log file and blocks in
 * WaitUntilListening until a local TCP connect succeeds. Start does nothing while pid_ is
 * positive, and Stop kills and reaps the server and sets pid_ to -1, so Stop then Start restarts
 * it on the same port. SameTree reports differences by relative path and file bytes.
 */
#include "PublishServers.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <pwd.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Default environment for Spawn, and the base that FtpServer::Start copies.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes exact for the comparisons in SameTree.
std::string ReadText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const fs::path& file, const std::string& text)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

// Runs a program to its end with its output in `log`; throws when it fails.
void RunTool(const std::vector<std::string>& args, const fs::path& log)
{
    // Each argument goes in single quotes so paths with spaces reach the tool as one word; stdout
    // and stderr are both appended to `log`.
    std::string command;
    for (const auto& a : args)
        command += "'" + a + "' ";
    command += ">>'" + log.string() + "' 2>&1";
    // Any non-zero status from std::system throws with the full command.
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

// Starts a program in the background, its output appended to `log`.
pid_t Spawn(const std::vector<std::string>& args, const fs::path& log, char** env = environ)
{
    // File actions run in order: fd 1 opens the log for appending (created as 0600), then fd 2 is
    // duplicated from it, and stdin reads /dev/null.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp searches PATH when argv[0] has no slash.
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env);
    posix_spawn_file_actions_destroy(&actions);
    // Only a failed start throws here; a server that starts and then exits is caught by
    // WaitUntilListening.
    if (rc != 0)
        throw std::runtime_error("cannot start " + args[0]);
    return pid;
}

bool Accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// Polls up to 200 times at 25 ms, about 5 seconds. The WNOHANG check reaps a server that has
// already exited and throws with its log, so a bad config shows the server's own message instead
// of a timeout.
void WaitUntilListening(int port, pid_t pid, const fs::path& log)
{
    for (int i = 0; i < 200; ++i) {
        if (Accepts(port))
            return;
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            throw std::runtime_error("the server stopped at once: " + ReadText(log));
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    throw std::runtime_error(
        "the server does not listen on port " + std::to_string(port) + ": " + ReadText(log));
}

// Every process descended from `root`, found through /proc.
std::vector<pid_t> Descendants(pid_t root)
{
    // Maps each process in /proc to its parent, read from the stat line "pid (comm) state ppid
    // ...".
    std::map<pid_t, pid_t> parentOf;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        // Names with a non-digit, such as "self", are not processes.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::istringstream stat(ReadText(entry.path() / "stat"));
        std::string text = stat.str();
        // The command name may contain spaces or parentheses, so parsing starts after the last
        // ')'; close + 2 skips ") ".
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(text.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        parentOf[std::stoi(name)] = parent;
    }
    // Breadth-first: found grows while it is being scanned, so an index is used, not an iterator.
    // For root 100 with child 101 and grandchild 102, found becomes [100, 101, 102].
    std::vector<pid_t> found { root };
    for (std::size_t i = 0; i < found.size(); ++i)
        for (const auto& [pid, parent] : parentOf)
            if (parent == found[i])
                found.push_back(pid);
    // The root is dropped, so only descendants are returned, [101, 102] in the example.
    found.erase(found.begin());
    return found;
}

// Descendants are killed first while the root is still alive; once the root dies its children get
// a new parent and would no longer be found under it. Setting pid to -1 makes a second call do
// nothing.
void Kill(pid_t& pid, bool withDescendants)
{
    if (pid <= 0)
        return;
    if (withDescendants)
        for (const pid_t child : Descendants(pid))
            ::kill(child, SIGKILL);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
}

} // namespace

// Binding to port 0 lets the kernel choose a free port, and getsockname reads which one it chose.
int FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no free port");
    ::close(fd);
    return ntohs(address.sin_port);
}

SshServer::SshServer(fs::path folder, const std::string& keyType, const std::string& extraConfig)
    : folder_(std::move(folder))
    , keyType_(keyType)
{
    // Uses the current user's login name, or "root" when getpwuid finds no entry.
    const passwd* pw = ::getpwuid(::getuid());
    user_ = pw ? pw->pw_name : "root";
    fs::create_directories(clientSshFolder());
    // Owner-only read, write and execute (0700) on the client's ssh folder.
    fs::permissions(clientSshFolder(), fs::perms::owner_all, fs::perm_options::replace);
    const fs::path hostKey = folder_ / ("host_" + keyType);
    // Makes the host key and the client key of type keyType; copying the client's public key into
    // authorized_keys is what lets that key log in.
    RunTool({ "ssh-keygen", "-q", "-t", keyType, "-N", "", "-C", "test host", "-f", hostKey.string() },
        logFile());
    RunTool({ "ssh-keygen", "-q", "-t", keyType, "-N", "", "-C", "test client", "-f", clientKey().string() },
        logFile());
    fs::copy_file(clientKey().string() + ".pub", folder_ / "authorized_keys");
    // The privilege separation folder sshd needs when it runs as root.
    if (::getuid() == 0)
        fs::create_directories("/run/sshd");
    // The port is chosen before the config is written, because the config contains it.
    port_ = FreePort();
    WriteText(folder_ / "sshd_config",
        "Port " + std::to_string(port_) + "\nListenAddress 127.0.0.1\nHostKey " + hostKey.string()
            + "\nPidFile " + (folder_ / "sshd.pid").string() + "\nAuthorizedKeysFile "
            + (folder_ / "authorized_keys").string()
            + "\nStrictModes no\nPubkeyAuthentication yes\nPasswordAuthentication no\n"
              "KbdInteractiveAuthentication no\nUsePAM no\nPermitRootLogin prohibit-password\n"
              "Subsystem sftp internal-sftp\nMaxStartups 50\nMaxSessions 50\nUseDNS no\nLogLevel ERROR\n"
            + extraConfig);
    // The constructor returns only once sshd accepts connections.
    Start();
}

SshServer::~SshServer()
{
    Stop();
}

void SshServer::Start()
{
    // Does nothing while running; after Stop sets pid_ to -1, this relaunches with the same config
    // and port.
    if (pid_ > 0)
        return;
    // -D keeps sshd in the foreground so pid_ is the server itself and can be reaped; -e sends its
    // log to stderr, which Spawn writes to logFile().
    pid_ = Spawn({ "/usr/sbin/sshd", "-D", "-e", "-f", (folder_ / "sshd_config").string() }, logFile());
    WaitUntilListening(port_, pid_, logFile());
}

void SshServer::Stop()
{
    // Descendants are killed too, because sshd forks a process for each connection.
    Kill(pid_, true);
}

std::string SshServer::KnownHostsLine() const
{
    // The first two fields of the .pub file are the key type and the key data; the comment is
    // dropped.
    std::istringstream key(ReadText(folder_ / ("host_" + keyType_ + ".pub")));
    std::string type, blob;
    key >> type >> blob;
    return "[127.0.0.1]:" + std::to_string(port_) + " " + type + " " + blob;
}

void SshServer::Trust() const
{
    // Appends, so each call adds one more line.
    std::ofstream out(clientSshFolder() / "known_hosts", std::ios::app);
    out << KnownHostsLine() << "\n";
}

FtpServer::FtpServer(
    fs::path folder, fs::path root, std::string user, std::string password, bool tls, int fullAfter)
    : folder_(std::move(folder))
    , root_(std::move(root))
    , user_(std::move(user))
    , password_(std::move(password))
    , tls_(tls)
    , fullAfter_(fullAfter)
{
    fs::create_directories(folder_);
    fs::create_directories(root_);
    if (tls_)
        RunTool({ "openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                    "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                    (folder_ / "key.pem").string(), "-out", certificate().string() },
            logFile());
    port_ = FreePort();
    Start();
}

FtpServer::~FtpServer()
{
    Stop();
}

void FtpServer::Start()
{
    if (pid_ > 0)
        return;
    std::vector<std::string> args { "/usr/bin/python3", LEAFWRIGHT_FTP_SERVER, "--port",
        std::to_string(port_), "--root", root_.string(), "--user", user_, "--full-after",
        std::to_string(fullAfter_), "--command-log", commandLog().string() };
    if (tls_) {
        args.insert(
            args.end(), { "--cert", certificate().string(), "--key", (folder_ / "key.pem").string() });
    }
    // The password travels in the environment, not on the command line.
    std::vector<std::string> envText;
    // Copies this process's environment and adds the password variable; envText owns the strings,
    // and env points into them only after envText is complete.
    for (char** e = environ; *e; ++e)
        envText.emplace_back(*e);
    envText.push_back("FTP_TEST_PASSWORD=" + password_);
    std::vector<char*> env;
    for (auto& e : envText)
        env.push_back(e.data());
    env.push_back(nullptr);
    pid_ = Spawn(args, logFile(), env.data());
    WaitUntilListening(port_, pid_, logFile());
}

void FtpServer::Stop()
{
    // Only the Python process is killed; its descendants are left alone.
    Kill(pid_, false);
}

// Collects regular files by relative path and contents, skipping names ending in
// ".leafwright-upload" and the single path equal to `ignore`. Each difference adds one line to
// `why`, for example "only in <a>: x.html", and the trees match only when `why` is empty.
bool SameTree(const fs::path& a, const fs::path& b, std::string& why, const std::string& ignore)
{
    auto files = [&](const fs::path& root) {
        std::map<std::string, std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            // generic_string uses forward slashes, so `ignore` must be written in that form.
            const std::string path = entry.path().lexically_relative(root).generic_string();
            if (!entry.is_regular_file() || path.ends_with(".leafwright-upload") || path == ignore)
                continue;
            found[path] = ReadText(entry.path());
        }
        return found;
    };
    const auto left = files(a);
    const auto right = files(b);
    // Cleared so that `why` describes only this comparison.
    why.clear();
    for (const auto& [path, bytes] : left) {
        const auto other = right.find(path);
        if (other == right.end())
            why += "only in " + a.string() + ": " + path + "\n";
        else if (other->second != bytes)
            why += "differs: " + path + "\n";
    }
    for (const auto& [path, bytes] : right)
        if (!left.contains(path))
            why += "only in " + b.string() + ": " + path + "\n";
    return why.empty();
}
