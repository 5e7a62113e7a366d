/*
 * Decides whether an SSH server's key is on record in an OpenSSH known_hosts file, and appends new
 * host lines to one. Each lookup rereads the file: LinesOfHost splits lines into blank-separated
 * fields and keeps those whose first field names the host by plain, glob or hashed pattern.
 * CheckKnownHost and KnownHostKeyTypes read those lines, CombinedHostKeyStatus merges the results
 * of two files, and AddKnownHost writes lines in the form the lookups read back. No state is kept
 * between calls.
 */
#include "publish/KnownHosts.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <vector>

#include "base/AsciiCase.h"
#include "base/FileDescriptor.h"
#include "base/LeafwrightError.h"
#include "publish/Digest.h"
#include "publish/PublishNetwork.h"

namespace leafwright {

namespace {

    // Backtracking wildcard match: on a mismatch after a '*', the star takes one more text
    // character and matching resumes. For "a*c" against "abbc", 'c' fails on each 'b' until the
    // star has taken both, then meets the last character, so it matches.
    bool GlobMatch(std::string_view pattern, std::string_view text)
    {
        std::size_t p = 0, t = 0, starP = std::string_view::npos, starT = 0;
        while (t < text.size()) {
            if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
                ++p;
                ++t;
            } else if (p < pattern.size() && pattern[p] == '*') {
                starP = p++;
                starT = t;
            } else if (starP != std::string_view::npos) {
                p = starP + 1;
                t = ++starT;
            } else {
                return false;
            }
        }
        while (p < pattern.size() && pattern[p] == '*')
            ++p;
        return p == pattern.size();
    }

    // The salt between "|1|" and the next '|' and the host name go through HMAC-SHA1, and the raw
    // digest is compared with the decoded hash; a missing bar or bad base64 is no match.
    bool HashedMatch(std::string_view entry, const std::string& hostName)
    {
        // |1|base64(salt)|base64(HMAC-SHA1(salt, name))
        const std::size_t bar = entry.find('|', 3);
        if (bar == std::string_view::npos)
            return false;
        std::string salt, hash;
        if (!Base64Decode(entry.substr(3, bar - 3), salt) || !Base64Decode(entry.substr(bar + 1), hash))
            return false;
        return HmacSha1(salt, hostName) == hash;
    }

    // Whether the comma list of patterns names the host: one pattern matches, no negated one.
    bool NamesHost(std::string_view patterns, const std::string& hostName)
    {
        bool matched = false;
        while (!patterns.empty()) {
            const std::size_t comma = patterns.find(',');
            std::string_view pattern = patterns.substr(0, comma);
            patterns = comma == std::string_view::npos ? std::string_view() : patterns.substr(comma + 1);
            const bool negated = pattern.starts_with('!');
            if (negated)
                pattern.remove_prefix(1);
            // Plain patterns are lowercased here and LinesOfHost passes the name lowercased, so
            // case never matters; hashed patterns see the name as given.
            const bool hit = pattern.starts_with("|1|") ? HashedMatch(pattern, hostName)
                                                        : GlobMatch(ToLowerAscii(pattern), hostName);
            // A matching negation rules the host out even when an earlier pattern named it.
            if (hit && negated)
                return false;
            matched = matched || hit;
        }
        return matched;
    }

    // Runs of spaces and tabs separate fields; no field is ever empty.
    std::vector<std::string_view> Fields(std::string_view line)
    {
        std::vector<std::string_view> fields;
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
                ++i;
            const std::size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t')
                ++i;
            if (i > start)
                fields.push_back(line.substr(start, i - start));
        }
        return fields;
    }

} // namespace

// The blob starts with a 4-byte big-endian length and that many bytes of type name: 00 00 00 0b
// then "ssh-ed25519" gives 11 and "ssh-ed25519".
std::string KeyTypeOfBlob(std::string_view keyBlob)
{
    if (keyBlob.size() < 4)
        return {};
    const std::size_t length = static_cast<unsigned char>(keyBlob[0]) << 24
        | static_cast<unsigned char>(keyBlob[1]) << 16 | static_cast<unsigned char>(keyBlob[2]) << 8
        | static_cast<unsigned char>(keyBlob[3]);
    // A zero length, one past the blob's end or one over 64 gives an empty type; the size check
    // above keeps the subtraction from wrapping.
    if (length == 0 || length > keyBlob.size() - 4 || length > 64)
        return {};
    return std::string(keyBlob.substr(4, length));
}

std::string HostKeyFingerprint(std::string_view keyBlob)
{
    return "SHA256:" + Base64Encode(Sha256(keyBlob), false);
}

namespace {

    // The host's lines of a known_hosts file: each one's key type and base64 key, and whether
    // it revokes the key. @cert-authority lines are left out.
    struct HostLine {
        std::string type;
        std::string key;
        bool revoked = false;
    };

    std::vector<HostLine> LinesOfHost(const std::filesystem::path& file, const std::string& hostName)
    {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            // errno is saved before exists() can change it; a missing file is no error and yields
            // no lines.
            const int err = errno;
            std::error_code ec;
            if (!std::filesystem::exists(file, ec))
                return {};
            ThrowFileError("Cannot read the known hosts file", file, err);
        }
        const std::string name = ToLowerAscii(hostName);
        std::vector<HostLine> lines;
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string_view> f = Fields(line);
            if (f.empty() || f[0].starts_with('#'))
                continue;
            const bool revoked = f[0] == "@revoked";
            // Markers other than @revoked, such as @cert-authority, drop the whole line; @revoked
            // is removed so its line reads like any other.
            if (f[0].starts_with('@') && !revoked)
                continue;
            if (revoked)
                f.erase(f.begin());
            // A revocation may name the host by a pattern or by '*', like any other line.
            if (f.size() < 3 || !NamesHost(f[0], name))
                continue;
            // Keys written without their '=' padding are padded to a multiple of four so they
            // compare equal to Base64Encode's text.
            std::string key(f[2]);
            while (key.size() % 4 != 0)
                key.push_back('=');
            lines.push_back(HostLine { std::string(f[1]), std::move(key), revoked });
        }
        return lines;
    }

} // namespace

HostKeyStatus CheckKnownHost(
    const std::filesystem::path& file, const std::string& hostName, std::string_view keyBlob)
{
    // Keys are compared as base64 text; the type field plays no part in the status.
    const std::string key = Base64Encode(keyBlob);
    bool known = false;
    bool otherKey = false;
    for (const HostLine& line : LinesOfHost(file, hostName)) {
        // A revocation wins at once, even over a line that knows the same key.
        if (line.key == key && line.revoked)
            return HostKeyStatus::Revoked;
        known = known || (line.key == key && !line.revoked);
        // A key of another type counts as another key too: a man in the middle would otherwise
        // only have to offer a type not on record.
        otherKey = otherKey || (line.key != key && !line.revoked);
    }
    // Known wins over Changed when the host has both this key and others. An entry holding only an
    // ssh-rsa key, with the server offering ssh-ed25519, gives Changed; no line at all gives
    // Unknown.
    if (known)
        return HostKeyStatus::Known;
    return otherKey ? HostKeyStatus::Changed : HostKeyStatus::Unknown;
}

HostKeyStatus CombinedHostKeyStatus(HostKeyStatus user, HostKeyStatus system)
{
    // Priority is Revoked, Known, Changed: user Changed and system Known give Known; user Known
    // and system Revoked give Revoked.
    for (const HostKeyStatus status :
        { HostKeyStatus::Revoked, HostKeyStatus::Known, HostKeyStatus::Changed })
        if (user == status || system == status)
            return status;
    return HostKeyStatus::Unknown;
}

std::vector<std::string> KnownHostKeyTypes(const std::filesystem::path& file, const std::string& hostName)
{
    std::vector<std::string> types;
    for (HostLine& line : LinesOfHost(file, hostName))
        if (!line.revoked && std::find(types.begin(), types.end(), line.type) == types.end())
            types.push_back(std::move(line.type));
    return types;
}

void AddKnownHost(const std::filesystem::path& file, const std::string& hostName, std::string_view keyBlob)
{
    std::error_code ec;
    const std::filesystem::path folder = file.parent_path();
    // Only the last folder level is created, with 0700; an existing folder is left as it is.
    if (!folder.empty() && !std::filesystem::exists(folder, ec) && ::mkdir(folder.c_str(), 0700) != 0)
        ThrowFileError("Cannot create the folder", folder, errno);
    // O_APPEND puts the line at the file's end; 0600 applies only when the file is created here.
    FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (fd.get() < 0)
        ThrowFileError("Cannot add the host to the known hosts file", file, errno);
    // A file whose last line lacks its line break gets one first.
    std::string text;
    struct stat st { };
    // A separate read-only descriptor reads the last byte, as the write-only one can't; if that
    // read fails, no line break is added.
    if (::fstat(fd.get(), &st) == 0 && st.st_size > 0) {
        FileDescriptor reader(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        char last = '\n';
        if (reader.get() >= 0 && ::pread(reader.get(), &last, 1, st.st_size - 1) == 1 && last != '\n')
            text = "\n";
    }
    // The host is written lowercased, the form LinesOfHost compares against.
    text += ToLowerAscii(hostName) + " " + KeyTypeOfBlob(keyBlob) + " " + Base64Encode(keyBlob) + "\n";
    if (::write(fd.get(), text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        ThrowFileError("Cannot add the host to the known hosts file", file, errno);
    // Close is checked too, since it can report a failed write.
    if (const int err = fd.Close(); err != 0)
        ThrowFileError("Cannot add the host to the known hosts file", file, err);
}

} // namespace leafwright
