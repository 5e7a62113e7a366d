#pragma once

#include <string>

namespace leafwright {

enum class PublishScheme {
    Folder, // a folder on this machine (a mounted share, a local web server's folder)
    Sftp, // SSH file transfer; keys from the agent or ~/.ssh, host checked in known_hosts
    Ftps, // FTP with explicit TLS (AUTH TLS) on the control and data connections
    Ftp, // plain FTP: the password travels in the clear
};

// Where a site is published. An address never holds a password.
//
// Text forms: sftp://user@host[:port]/path, ftps://user@host[:port]/path,
// ftp://user@host[:port]/path, or a folder path. The host may be a bracketed IPv6 address.
// User and path may carry %XX escapes. The path names the folder from the server's root;
// one that starts with "~" ("sftp://u@h/~/www") is relative to the user's login folder, and an
// empty path is the login folder itself.
struct PublishAddress {
    PublishScheme scheme = PublishScheme::Folder;
    std::string user;
    std::string host;
    int port = 0; // 0: the scheme's own (22 or 21)
    std::string path; // decoded; for a folder, the folder's path as given

    int EffectivePort() const;
    // The address in its text form, the one Projects.ini keeps and messages show.
    std::string ToString() const;
    // The host as known_hosts names it: "host", or "[host]:port" on another port than 22.
    std::string KnownHostsName() const;
    bool IsRemote() const { return scheme != PublishScheme::Folder; }
};

// Reads an address in one of the text forms above. Throws LeafwrightError quoting the text
// when it is not one: an unknown scheme, no host, a bad port, or a password written into it
// (passwords belong in the desktop's secret store, ~/.netrc or LEAFWRIGHT_PASSWORD).
PublishAddress ParsePublishAddress(const std::string& text);

} // namespace leafwright
