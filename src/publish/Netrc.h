#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace leafwright {

struct NetrcLogin {
    std::string login;
    std::string password;
};

// The login for `host` in a netrc file (the form ftp and curl read): the first "machine" entry
// for the host whose login is `user` (any login when `user` is empty), else the "default"
// entry. Nothing when the file is missing or holds no such entry; "macdef" bodies are skipped.
// Throws LeafwrightError naming the file when it exists but can't be read.
std::optional<NetrcLogin> FindNetrcLogin(
    const std::filesystem::path& file, const std::string& host, const std::string& user);

} // namespace leafwright
