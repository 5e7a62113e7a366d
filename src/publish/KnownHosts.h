#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace leafwright {

enum class HostKeyStatus {
    Known, // a line for the host holds this very key
    Unknown, // no line for the host holds a key of this type
    Changed, // the host is listed with another key of this type: refuse, never replace
    Revoked, // an @revoked line holds this key
};

// Looks up `hostName` (as KnownHostsName gives it: "host" or "[host]:port") with the server's
// key `keyBlob` (the raw key as the server sent it) in an OpenSSH known_hosts file: plain and
// hashed ("|1|salt|hash") names, comma lists, '*' and '?' patterns and "!" negations;
// @cert-authority lines are not used. A missing file knows no host. Throws LeafwrightError
// naming the file when it exists but can't be read.
HostKeyStatus CheckKnownHost(
    const std::filesystem::path& file, const std::string& hostName, std::string_view keyBlob);

// The key type named inside a key blob ("ssh-ed25519", "ssh-rsa", ...); empty when malformed.
std::string KeyTypeOfBlob(std::string_view keyBlob);

// The key's fingerprint as OpenSSH shows it: "SHA256:" and the unpadded base64 of its SHA-256.
std::string HostKeyFingerprint(std::string_view keyBlob);

// Appends "hostName type base64" to the file, creating it (0600) and its folder (0700) when
// missing. Throws LeafwrightError naming the file and the system's reason.
void AddKnownHost(const std::filesystem::path& file, const std::string& hostName, std::string_view keyBlob);

} // namespace leafwright
