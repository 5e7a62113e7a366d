#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace leafwright {

// How long one conversion may take before LibreOffice is stopped. Start-up alone takes
// 3 to 5 seconds.
inline constexpr std::chrono::seconds kConversionTimeLimit { 120 };

// The address space LibreOffice may take while converting one document (RLIMIT_AS, set in the
// child before it starts LibreOffice, inherited by everything it starts). Starting and
// converting the test documents, or an RTF of 650,000 words (3.8 MB), peaks at about 460 MB;
// a 60 MB document packed into a 180 KB .doc goes past 2.5 GB and is stopped.
inline constexpr std::uint64_t kConversionMemoryLimit = std::uint64_t { 2 } << 30;

// A private folder for one conversion, made by mkdtemp (mode 0700) in `parent` and removed
// with everything in it when the object goes, whatever way the conversion ends. A missing
// `parent` is made first (mode 0700) and removed again afterwards when it is empty then; an
// existing one stays, with everything else it holds. The folder's path is absolute. Throws
// LeafwrightError naming `document` and `parent` when the folder can't be made.
class ConversionFolder {
public:
    ConversionFolder(const std::filesystem::path& parent, const std::filesystem::path& document);
    ~ConversionFolder();
    ConversionFolder(const ConversionFolder&) = delete;
    ConversionFolder& operator=(const ConversionFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path parent_;
    std::filesystem::path path_;
    bool madeParent_ = false;
};

// Converts `source` to plain UTF-8 text with CR LF line ends and no byte-order mark, through
// LibreOffice running headless with its user profile and output inside `work`, and returns
// the text file (inside `work`). LibreOffice is handed the document under a safe name inside
// `work` (a hard link, or a copy where a link can't be made), so names that are not UTF-8 load
// too. soffice is looked up on PATH and started with an argument vector (never through a
// shell), stdin and stdout on /dev/null, in a process group of its own that is killed when
// `timeLimit` passes, its address space bounded by `memoryLimit`. `stopRequested` (when given)
// is asked while LibreOffice works, from the converting thread: when it answers true,
// LibreOffice is stopped as on time-out and OperationCancelled is thrown.
// Throws LeafwrightError naming the document and the reason.
std::filesystem::path ConvertDocumentInFolder(const std::filesystem::path& source,
    const ConversionFolder& work, std::chrono::milliseconds timeLimit = kConversionTimeLimit,
    std::uint64_t memoryLimit = kConversionMemoryLimit, const std::function<bool()>& stopRequested = {});

// ConvertDocumentInFolder in a private folder under the system's temporary folder, the text
// copied to `target` (replacing it).
void ConvertDocumentToText(const std::filesystem::path& source, const std::filesystem::path& target,
    std::chrono::milliseconds timeLimit = kConversionTimeLimit,
    std::uint64_t memoryLimit = kConversionMemoryLimit);

// The same, asking `stopRequested` (when given) while LibreOffice works: when it answers true,
// LibreOffice is stopped as on time-out and OperationCancelled is thrown. It is called from
// the converting thread, so it must be safe to call from there.
void ConvertDocumentToText(const std::filesystem::path& source, const std::filesystem::path& target,
    std::chrono::milliseconds timeLimit, const std::function<bool()>& stopRequested);

// `path` as a file:// URL: every byte outside the unreserved set and "/" is percent-encoded.
std::string FileUrl(const std::filesystem::path& path);

} // namespace leafwright
