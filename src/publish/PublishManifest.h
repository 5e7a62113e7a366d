#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "base/FileDescriptor.h"

namespace leafwright {

// One file as published: its size and the hexadecimal SHA-256 of its bytes.
struct ManifestEntry {
    std::uint64_t size = 0;
    std::string sha256;

    bool operator==(const ManifestEntry&) const = default;
};

// What Leafwright last published to one destination, kept on this machine: every file it put
// there (path relative to the destination's folder, with '/') and what it held.
//
// Two files in `folder`, named after a hash of the destination's address: NAME.manifest, the
// whole list as of the end of the last finished publish (replaced by renaming a new one over
// it), and NAME.journal, one appended line per file confirmed or removed since. Loading reads
// both, so a publish stopped at any moment (a dropped connection, a kill) resumes from the last
// confirmed file. A journal line torn by a kill is ignored.
class PublishManifest {
public:
    PublishManifest(std::filesystem::path folder, const std::string& address);

    // Reads the manifest and its journal; a missing one is empty. Throws LeafwrightError naming
    // the file when one can't be read.
    void Load();

    const std::map<std::string, ManifestEntry>& Entries() const { return entries_; }

    // The file is in place on the server with these bytes; on disk when the call returns.
    void Record(const std::string& path, const ManifestEntry& entry);
    // The file is gone from the server.
    void Forget(const std::string& path);

    // Writes the whole list as the new manifest and empties the journal.
    void Compact();

    std::filesystem::path ManifestFile() const { return folder_ / (name_ + ".manifest"); }
    std::filesystem::path JournalFile() const { return folder_ / (name_ + ".journal"); }

private:
    void Append(const std::string& line);

    std::filesystem::path folder_;
    std::string address_;
    std::string name_;
    std::map<std::string, ManifestEntry> entries_;
    std::unique_ptr<FileDescriptor> journal_; // open once the first line is appended
};

} // namespace leafwright
