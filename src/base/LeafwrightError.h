#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

// The one error type of the core: a failure that ends the operation at hand.
// Its text names the file or value at fault and the system's reason, ready to show as it is.
class LeafwrightError : public std::runtime_error {
public:
    explicit LeafwrightError(const std::string& message, std::filesystem::path file = {})
        : std::runtime_error(message)
        , file_(std::move(file))
    {
    }

    // The file at fault; empty when the fault is not a file's.
    const std::filesystem::path& file() const noexcept { return file_; }

private:
    std::filesystem::path file_;
};

// The one who started the operation asked it to stop, and it stopped: not a fault to report.
class OperationCancelled : public LeafwrightError {
public:
    OperationCancelled()
        : LeafwrightError("The operation was cancelled.")
    {
    }
};

// Throws a LeafwrightError reading: <action> "<file>": <strerror(err)>
// e.g. Cannot read file "/home/a/article.txt": Permission denied
[[noreturn]] void ThrowFileError(const std::string& action, const std::filesystem::path& file, int err);
