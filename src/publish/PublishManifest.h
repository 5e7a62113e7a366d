#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/FileDescriptor.h"

namespace leafwright {

// One file as published: its size and the hexadecimal SHA-256 of its bytes.
struct ManifestEntry {
    std::uint64_t size = 0;
    std::string sha256;

    bool operator==(const ManifestEntry&) const = default;
};

// Whether `path` may name a file of a site on a destination: relative, with '/', inside the
// site (no empty, "." or ".." part, no leading '/'), and free of control characters. Every
// path that a manifest or journal yields is held to this before it is ever sent or removed.
bool IsSitePath(std::string_view path);

// What one project last published to one destination, kept on this machine: every file it put
// there (path relative to the destination's folder, with '/') and what it held.
//
// Two files in `folder`, named after a hash of the destination's address and the project:
// NAME.manifest, the whole list as of the end of the last finished publish (replaced by
// renaming a new one over it), and NAME.journal, one appended line per file confirmed or
// removed since, and per temporary file before it is sent. Loading reads both, so a publish
// stopped at any moment (a dropped connection, a kill) resumes from the last confirmed file
// and knows which temporaries it may have left. A journal line torn by a kill is ignored.
//
// The projects that publish to one destination are listed in HASH.owners beside them (HASH of
// the address alone), so that one project learns that another sends there too.
class PublishManifest {
public:
    PublishManifest(std::filesystem::path folder, const std::string& address, std::string project = {});

    // Reads the manifest and its journal; a missing one is empty. A path that is not a site
    // path (IsSitePath) makes the whole record unusable: it is then empty, and Problem() says
    // why. Throws LeafwrightError naming the file when one can't be read.
    void Load();

    const std::map<std::string, ManifestEntry>& Entries() const { return entries_; }
    // Empty, or the warning about a record that could not be used.
    const std::string& Problem() const { return problem_; }
    // Temporary files that a stopped publish may have left: each file's path, its temporary.
    const std::map<std::string, std::string>& Temporaries() const { return temporaries_; }

    // `path` is about to be sent as `temporary`; on disk when the call returns.
    void Sending(const std::string& path, const std::string& temporary);
    // The temporary of `path` is gone from the server.
    void TemporaryGone(const std::string& path);
    // The file is in place on the server with these bytes; on disk when the call returns.
    void Record(const std::string& path, const ManifestEntry& entry);
    // The file is gone from the server.
    void Forget(const std::string& path);

    // Writes the whole list as the new manifest and empties the journal.
    void Compact();

    // The other projects that publish to this destination.
    std::vector<std::string> OtherOwners() const;
    // Whether this project is listed among the destination's owners.
    bool Owned() const;
    // Lists this project among the destination's owners.
    void Own();
    // Every path that the other owners published to this destination.
    std::vector<std::string> PathsOfOtherOwners() const;

    std::filesystem::path ManifestFile() const { return folder_ / (name_ + ".manifest"); }
    std::filesystem::path JournalFile() const { return folder_ / (name_ + ".journal"); }
    std::filesystem::path OwnersFile() const { return folder_ / (addressName_ + ".owners"); }

private:
    void Append(const std::string& line);
    bool ReadLine(std::string_view line, bool fromJournal);
    void AdoptUnownedRecord();

    std::filesystem::path folder_;
    std::string address_;
    std::string project_;
    std::string addressName_;
    std::string name_;
    std::map<std::string, ManifestEntry> entries_;
    std::map<std::string, std::string> temporaries_;
    std::string problem_;
    std::unique_ptr<FileDescriptor> journal_; // open once the first line is appended
};

} // namespace leafwright
