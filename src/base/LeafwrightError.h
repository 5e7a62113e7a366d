#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace leafwright {

// The one error type of the core: a failure that ends the operation at hand.
// Its text names the file or value at fault and the system's reason, ready to show as it is;
// a file's failure also carries the file and the reason as an error code.
class LeafwrightError : public std::runtime_error {
public:
    explicit LeafwrightError(
        const std::string& message, std::filesystem::path file = {}, std::error_code code = {})
        : std::runtime_error(message)
        , file_(std::move(file))
        , code_(code)
    {
    }

    // The file at fault; empty when the fault is not a file's.
    const std::filesystem::path& file() const noexcept { return file_; }
    // The system's reason for a file's failure; empty when there is none.
    std::error_code code() const noexcept { return code_; }

private:
    std::filesystem::path file_;
    std::error_code code_;
};

// The one who started the operation asked it to stop, and it stopped: not a fault to report.
class OperationCancelled : public LeafwrightError {
public:
    OperationCancelled()
        : LeafwrightError("The operation was cancelled.")
    {
    }
};

// Reasons for a file's failure that are not the system's.
enum class FileErrc {
    NotRegularFile = 1, // a FIFO, device or socket where a file was expected
    TooLarge, // more bytes than the reader takes
};
std::error_code make_error_code(FileErrc e) noexcept;

// Throws a LeafwrightError reading: <action> "<file>": <reason>
// e.g. Cannot read file "/home/a/article.txt": Permission denied
[[noreturn]] void ThrowFileError(
    const std::string& action, const std::filesystem::path& file, std::error_code code);
// The same with the errno value `err`.
[[noreturn]] void ThrowFileError(const std::string& action, const std::filesystem::path& file, int err);

} // namespace leafwright

template <> struct std::is_error_code_enum<leafwright::FileErrc> : std::true_type {
};
