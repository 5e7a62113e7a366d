#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/ProjectSettings.h"
#include "cli/Commands.h"

// What `publish` takes after the project's name.
struct PublishArguments {
    std::string to; // --to ADDRESS: this once, instead of the project's own address
    bool dryRun = false; // --dry-run
    std::string acceptHostKey; // --accept-host-key FINGERPRINT
    bool verify = false; // --verify: compare every file on the server, send again what differs
    bool shareDestination = false; // --share-destination: another project publishes there too
    bool json = false; // --json: the result as one JSON object
};

// The options of publish (or of build --publish) as read from the command line.
PublishArguments ReadPublishArguments(const leafwright::cli::CommandArguments& arguments);

// Publishes the built site of the project `settings` to its address (or arguments.to), with
// progress on `err` when `showProgress`, what was done on `out`, failures on `err`.
// Passwords for FTP and FTPS come from LEAFWRIGHT_PASSWORD, else ~/.netrc; SSH keys from the
// agent or ~/.ssh; certificates for FTPS beside the system's from SSL_CERT_FILE.
// The manifests are kept under dataFolder. Gives the exit status: 0 published or nothing
// changed, 2 an error. With arguments.json the result is one JSON object (project, to, dryRun,
// filesSent, bytesSent, filesRemoved, filesUnchanged, warnings; with dryRun send and remove,
// the paths), printed on `out`, or put in *json when `json` is given (left empty on an error).
int RunPublish(const leafwright::ProjectSettings& settings, const std::filesystem::path& dataFolder,
    const PublishArguments& arguments, std::FILE* out, std::FILE* err, bool showProgress,
    std::string* json = nullptr);
