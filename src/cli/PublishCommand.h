#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/ProjectSettings.h"

// What `publish` takes after the project's name.
struct PublishArguments {
    std::string to; // --to ADDRESS: this once, instead of the project's own address
    bool dryRun = false; // --dry-run
    std::string acceptHostKey; // --accept-host-key FINGERPRINT
    bool verify = false; // --verify: compare every file on the server, send again what differs
    bool shareDestination = false; // --share-destination: another project publishes there too
};

// Reads the words after "publish NAME" (or after "build NAME", where --publish is taken too);
// false with `why` set on a word it does not know. `publishAfterBuild` is set by --publish.
bool ParsePublishArguments(const std::vector<std::string>& words, PublishArguments& arguments,
    bool* publishAfterBuild, std::string& why);

// Publishes the built site of the project `settings` to its address (or arguments.to), with
// progress on `err` when `showProgress`, what was done on `out`, failures on `err`.
// Passwords for FTP and FTPS come from LEAFWRIGHT_PASSWORD, else ~/.netrc; SSH keys from the
// agent or ~/.ssh; certificates for FTPS beside the system's from SSL_CERT_FILE.
// The manifests are kept under dataFolder. Gives the exit status: 0 published or nothing
// changed, 2 an error.
int RunPublish(const leafwright::ProjectSettings& settings, const std::filesystem::path& dataFolder,
    const PublishArguments& arguments, std::FILE* out, std::FILE* err, bool showProgress);
