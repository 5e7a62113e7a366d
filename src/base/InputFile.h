#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "base/FileDescriptor.h"

namespace leafwright {

// A regular file open for reading. Opening never blocks (a FIFO named like the file must not
// hang the program) and takes only regular files, following links: a folder fails with
// EISDIR, a FIFO, device or socket with FileErrc::NotRegularFile. Every failure throws
// LeafwrightError "Cannot read file "<file>": <reason>" carrying the file and the reason.
class InputFile {
public:
    explicit InputFile(std::filesystem::path file);
    // Nothing when no file of that name exists (ENOENT); any other failure throws.
    static std::optional<InputFile> OpenIfPresent(std::filesystem::path file);

    InputFile(InputFile&&) = default;
    InputFile& operator=(InputFile&&) = default;

    const std::filesystem::path& path() const { return path_; }
    // The size the file had when it was opened.
    std::uint64_t Size() const { return size_; }

    // Reads up to `n` bytes into `into`; 0 at the end of the file.
    std::size_t ReadSome(char* into, std::size_t n);
    // Reads until `n` bytes are in or the file ends; the number read.
    std::size_t ReadFull(char* into, std::size_t n);

private:
    // With `missingIsNothing` a file that does not exist leaves the descriptor at -1.
    InputFile(std::filesystem::path file, bool missingIsNothing);

    std::filesystem::path path_;
    FileDescriptor fd_;
    std::uint64_t size_ = 0;
};

} // namespace leafwright
