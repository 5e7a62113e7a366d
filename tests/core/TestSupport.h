#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Writes `bytes` to `file` exactly, creating missing folders.
void WriteBytes(const std::filesystem::path& file, const std::string& bytes);

// The exact bytes of `file`; throws when it can't be read.
std::string ReadBytes(const std::filesystem::path& file);

// Every plain file under `folder` with its bytes, by its path inside the folder.
std::map<std::string, std::string> FilesUnder(const std::filesystem::path& folder);

// One run of the command-line tool.
struct CliRun {
    int exit = -1;
    std::string out;
    std::string err;
};

struct CliOptions {
    bool errTerminal = false; // standard error is a terminal
    std::string program = LEAFWRIGHT_CLI;
    // Given on standard input (a pipe, or a terminal with inputTerminal); without it the program
    // inherits ours.
    std::optional<std::string> input = std::nullopt;
    bool inputTerminal = false;
    // "NAME=VALUE" entries put into the program's environment over ours.
    std::vector<std::string> env = {};
};

// Runs the command-line tool with `args`; with `terminal` its standard error is a terminal.
CliRun RunCli(
    const std::vector<std::string>& args, bool terminal = false, const std::string& program = LEAFWRIGHT_CLI);
CliRun RunCliWith(const std::vector<std::string>& args, const CliOptions& options);

// The feed server of tests/feed_server.py, started on 127.0.0.1 (a free port) with the feed
// fixtures of tests/data/feeds, and stopped when the object goes.
class FeedServer {
public:
    FeedServer();
    ~FeedServer();
    FeedServer(const FeedServer&) = delete;
    FeedServer& operator=(const FeedServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:PORT" + path
    std::string Url(const std::string& path) const;

private:
    int pid_ = -1;
    int port_ = 0;
};
