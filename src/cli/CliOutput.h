#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// How leafwright-cli talks: results on standard output, messages on standard error, each begun
// with "leafwright-cli: " so that it says where it comes from in a script's log (the lines that
// continue a message of several do not repeat it). Every write is flushed, so messages and
// results keep their order in a shared log.
namespace leafwright::cli {

inline constexpr const char* kProgramName = "leafwright-cli";

// `text` and a line break.
void PrintLine(std::FILE* stream, std::string_view text);

// `text` (one line or several) begun with "leafwright-cli: ", and a line break.
void PrintMessage(std::FILE* stream, std::string_view text);

// An error: the message; gives the exit status 2.
int Fail(std::FILE* err, std::string_view message);

// A usage error: the message, then "Try 'leafwright-cli --help'."; gives the exit status 2.
int UsageError(std::FILE* err, std::string_view why);

// `text` as a JSON string: quotes, backslashes and control characters escaped, bytes that are
// not UTF-8 as U+FFFD.
std::string JsonString(std::string_view text);

// "1 file", "2 files": `count` and the word, in the plural unless it is 1.
std::string Counted(std::size_t count, const std::string& one, const std::string& many);

} // namespace leafwright::cli
