#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

// Real servers on 127.0.0.1 for the publishing tests and benchmark, each on a free port and
// stopped with its object (or by Stop, to play a server going away; Start brings it back on
// the same port).

// A free TCP port on 127.0.0.1 at the time of asking.
int FreePort();

// OpenSSH's sshd with its own host key and configuration, letting the current user in with a
// key made for the test (and nothing else: no passwords).
class SshServer {
public:
    // `keyType` ("ed25519", "rsa") is the type of both the host key and the user's key;
    // `extraConfig` lines are added to sshd_config.
    explicit SshServer(std::filesystem::path folder, const std::string& keyType = "ed25519",
        const std::string& extraConfig = {});
    ~SshServer();
    SshServer(const SshServer&) = delete;
    SshServer& operator=(const SshServer&) = delete;

    void Start();
    // Kills the server and every session it started, as a crash or a reboot would.
    void Stop();

    int port() const { return port_; }
    std::string user() const { return user_; }
    // The client's ~/.ssh: id_ed25519 (the authorised key); known_hosts only once Trust runs.
    std::filesystem::path clientSshFolder() const { return folder_ / "client"; }
    std::filesystem::path clientKey() const { return clientSshFolder() / ("id_" + keyType_); }
    // Adds the server's host key to the client's known_hosts.
    void Trust() const;
    // The host key's line as known_hosts holds it: "[127.0.0.1]:PORT ssh-ed25519 AAAA...".
    std::string KnownHostsLine() const;
    std::filesystem::path logFile() const { return folder_ / "sshd.log"; }

private:
    std::filesystem::path folder_;
    std::string keyType_;
    std::string user_;
    int port_ = 0;
    pid_t pid_ = -1;
};

// pyftpdlib's FTP server (FTPS with explicit TLS when `tls`), one user with a password, its
// files under `root`. With `fullAfter` >= 0 it answers "452" to every store after that many,
// as a server whose disk is full.
class FtpServer {
public:
    FtpServer(std::filesystem::path folder, std::filesystem::path root, std::string user,
        std::string password, bool tls, int fullAfter = -1);
    ~FtpServer();
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    void Start();
    void Stop();

    int port() const { return port_; }
    // The server's self-signed certificate, for the client to trust.
    std::filesystem::path certificate() const { return folder_ / "cert.pem"; }
    std::filesystem::path logFile() const { return folder_ / "ftpd.log"; }
    // Every command the client sent, one a line.
    std::filesystem::path commandLog() const { return folder_ / "commands.log"; }

private:
    std::filesystem::path folder_;
    std::filesystem::path root_;
    std::string user_;
    std::string password_;
    bool tls_;
    int fullAfter_;
    int port_ = 0;
    pid_t pid_ = -1;
};

// Whether the two folders hold the same files with the same bytes (names ending in
// ".leafwright-upload" and names in `ignore` left out); the differences are described in `why`.
bool SameTree(const std::filesystem::path& a, const std::filesystem::path& b, std::string& why,
    const std::string& ignore = {});
