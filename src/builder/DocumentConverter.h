#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

// How long one conversion may take before LibreOffice is stopped. Start-up alone takes
// 3 to 5 seconds.
inline constexpr std::chrono::seconds kConversionTimeLimit { 120 };

// Converts a word-processor document to plain UTF-8 text (no byte-order mark) at `target`,
// replacing any earlier file, through LibreOffice running headless. Throws LeafwrightError
// naming the document and the reason: soffice missing, the document not loading, no answer
// within `timeLimit`. soffice is looked up on PATH and started
// with an argument vector (never through a shell), stdin from /dev/null, its output dropped,
// in a process group of its own that is killed when the limit passes. Every call gets its own
// LibreOffice user profile and output folder under the temporary folder, removed on every path,
// so two conversions never hand their work to each other.
void ConvertDocumentToText(const std::filesystem::path& source, const std::filesystem::path& target,
    std::chrono::milliseconds timeLimit = kConversionTimeLimit);

// The same, asking `stopRequested` (when given) while LibreOffice works: when it answers true,
// LibreOffice is stopped as on time-out and OperationCancelled is thrown. It is called from
// the converting thread, so it must be safe to call from there.
void ConvertDocumentToText(const std::filesystem::path& source, const std::filesystem::path& target,
    std::chrono::milliseconds timeLimit, const std::function<bool()>& stopRequested);

// `path` as a file:// URL: every byte outside the unreserved set and "/" is percent-encoded.
std::string FileUrl(const std::filesystem::path& path);
