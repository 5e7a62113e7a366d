#pragma once

#include <filesystem>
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
};

// Runs the command-line tool with `args`; with `terminal` its standard error is a terminal.
CliRun RunCli(
    const std::vector<std::string>& args, bool terminal = false, const std::string& program = LEAFWRIGHT_CLI);
CliRun RunCliWith(const std::vector<std::string>& args, const CliOptions& options);
