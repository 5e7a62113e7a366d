#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace leafwright {

// A 128-bit digest (XXH3): tells changed bytes from unchanged ones, not a secret.
struct Digest128 {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    bool operator==(const Digest128&) const = default;
};

Digest128 DigestOf(std::string_view bytes);

// Thirty-two lower-case hexadecimal digits.
std::string DigestText(const Digest128& digest);

// Builds one digest from a list of values. Each value goes in with its length before it, so
// that no two different lists give the same stream of bytes.
class DigestBuilder {
public:
    DigestBuilder();
    ~DigestBuilder();
    DigestBuilder(const DigestBuilder&) = delete;
    DigestBuilder& operator=(const DigestBuilder&) = delete;

    DigestBuilder& Add(std::string_view value);
    DigestBuilder& Add(std::uint64_t value);
    DigestBuilder& Add(const Digest128& value);
    Digest128 Finish() const;

private:
    void* state_; // XXH3_state_t, kept out of this header
};

// The GNU build ID of the running program as hexadecimal digits: a different program (another
// version, another build) has another. Empty when the program carries none.
std::string ProgramIdentity();

// One file a build wrote or found already holding its bytes: its name inside the output folder
// ("page1.html", "Images/logo.png"), its size and its digest.
struct StampedFile {
    std::string name;
    std::uint64_t size = 0;
    Digest128 digest;
    bool operator==(const StampedFile&) const = default;
};

// What a finished build leaves for the next one: the digest of everything its files were made
// from, and every file it put in the output folder. When the next build is made from the same
// inputs and the folder still holds exactly these files, it would write the very same bytes,
// so it has nothing to write.
struct BuildStamp {
    Digest128 inputs;
    long long pageCount = 0;
    std::vector<std::string> sitemapNames; // the pages the sitemap lists, in order
    std::vector<StampedFile> files; // in the order they were written
    bool operator==(const BuildStamp&) const = default;
};

// Where the stamp of the builds into `outputFolder` is kept: a file in `stampFolder` named by
// the digest of the folder's absolute path.
std::filesystem::path BuildStampFile(
    const std::filesystem::path& stampFolder, const std::filesystem::path& outputFolder);

// The stamp in `file`; nothing when there is none, or it can't be read, or it is damaged in
// any way (it ends with a digest of itself).
std::optional<BuildStamp> ReadBuildStamp(const std::filesystem::path& file);

// Writes `stamp` to `file` (its folder made when missing): a new file renamed into place, so a
// reader finds the old stamp or the new one, whole. Throws LeafwrightError naming the file.
void WriteBuildStamp(const std::filesystem::path& file, const BuildStamp& stamp);

// Removes the stamps in `stampFolder` not written for `unusedFor` (output folders no longer
// built, or built elsewhere), and temporary files of writers that stopped half-way. A stamp
// that can't be removed stays.
void PruneBuildStamps(const std::filesystem::path& stampFolder, std::chrono::seconds unusedFor);

// Whether every file of `files` stands in `folder` as a plain file of its own (one link)
// holding exactly its stamped bytes: what a build finds there and leaves untouched. A file that
// can't be read counts as not held: the pages are made again, and writing them says why.
// `progress` (when set) is told how many files have been looked at, every 64 and at the end.
bool FolderHolds(const std::filesystem::path& folder, std::span<const StampedFile> files,
    const std::function<void(std::size_t)>& progress = {});

} // namespace leafwright
