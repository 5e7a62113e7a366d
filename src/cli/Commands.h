#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The commands of leafwright-cli: the options each takes and the help that tells of them, in
// one table, so that the help, the reading of the arguments and the checks never disagree.
namespace leafwright::cli {

// What follows a command on the command line, read by the options it takes.
struct CommandArguments {
    std::vector<std::string> operands;
    std::map<std::string, std::string> options; // given option -> its value ("" for a flag)

    bool Has(const std::string& option) const { return options.contains(option); }
    // The value of `option`, or "" when it was not given.
    std::string Value(const std::string& option) const;
};

// Whether `name` is a command ("list", "build", ..., "help").
bool IsCommand(const std::string& name);

// Reads the words after `command`: its options (each at most once; --to, --from and
// --accept-host-key with the next word as their value) and its operands in order. The words
// from `operandsFrom` on (those after "--") are operands whatever they look like. Nothing, or
// the usage error's text.
std::optional<std::string> ReadCommandArguments(const std::string& command,
    const std::vector<std::string>& words, std::size_t operandsFrom, CommandArguments& arguments);

// --help: the synopsis of every command, what each does, the keys of set and new, the options,
// the environment and the exit status.
std::string FullHelp();

// help COMMAND: its synopsis and what it does (set and new with their keys); help keys: the
// keys alone. Nothing when `topic` is neither.
std::optional<std::string> TopicHelp(const std::string& topic);

} // namespace leafwright::cli
