#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace leafwright {

enum class HostKeyStatus {
    Known, // a line for the host holds this very key
    Unknown, // no line names the host
    Changed, // the host is listed with other keys only (of this type or another): refuse
    Revoked, // an @revoked line for the host (or '*') holds this key, wherever it stands
};

// Looks up `hostName` (as KnownHostsName gives it: "host" or "[host]:port") with the server's
// key `keyBlob` (the raw key as the server sent it) in an OpenSSH known_hosts file: plain and
// hashed ("|1|salt|hash") names, comma lists, '*' and '?' patterns and "!" negations;
// @cert-authority lines are not used. A missing file knows no host. Throws LeafwrightError
// naming the file when it exists but can't be read.
HostKeyStatus CheckKnownHost(
    const std::filesystem::path& file, const std::string& hostName, std::string_view keyBlob);

// The status of a key looked up in the user's and the system's known_hosts: a revocation in
// either wins, then a key known in either, then a changed key.
HostKeyStatus CombinedHostKeyStatus(HostKeyStatus user, HostKeyStatus system);

// The key types the file holds for the host, in their order, revoked keys left out.
std::vector<std::string> KnownHostKeyTypes(const std::filesystem::path& file, const std::string& hostName);

// The key type named inside a key blob ("ssh-ed25519", "ssh-rsa", ...); empty when malformed.
std::string KeyTypeOfBlob(std::string_view keyBlob);

// The key's fingerprint as OpenSSH shows it: "SHA256:" and the unpadded base64 of its SHA-256.
std::string HostKeyFingerprint(std::string_view keyBlob);

// Appends "hostName type base64" to the file, creating it (0600) and its folder (0700) when
// missing. Throws LeafwrightError naming the file and the system's reason.
void AddKnownHost(const std::filesystem::path& file, const std::string& hostName, std::string_view keyBlob);

} // namespace leafwright
