#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace leafwright {

// Where the program finds its files and keeps the user's.
//
// Portable form: every path is in one folder, the program's own (or the one given with
// --app-folder), the cache included. Installed form: the read-only data is shared under
// <prefix>/share/leafwright, found from the executable's folder <prefix>/bin, the user's own
// data is in $XDG_DATA_HOME/leafwright (~/.local/share/leafwright when unset) and the cache in
// $XDG_CACHE_HOME/leafwright (~/.cache/leafwright). The form is decided here alone: what the
// user keeps in the data folder (a Themes folder of their own) never moves the cache.
struct DataFolders {
    bool portable = true;
    // The folder of Projects.ini. In the installed form it may not exist yet: the first save
    // makes it.
    std::filesystem::path userFolder;
    // RSS.INI in use: the user's own when there is one, else the shared one.
    std::filesystem::path rssFile;
    // Themes in use: the user's own folder when there is one, else the shared one.
    std::filesystem::path themesFolder;
    std::filesystem::path sampleFolder;
    // The program's own folder: FTP.exe is looked for there.
    std::filesystem::path programFolder;
    // The folder under which each document conversion makes a private folder of its own
    // (mode 0700). Portable: <folder>/Temp, made when missing and removed again when empty;
    // installed: the user's runtime folder or the temporary folder, never made nor removed.
    std::filesystem::path tempFolder;
    // What can be made again but is kept to save time: downloaded feeds and build stamps.
    // Portable: <folder>/Cache. Empty keeps nothing.
    std::filesystem::path cacheFolder;

    std::filesystem::path ProjectsFile() const { return userFolder / "Projects.ini"; }
    // Downloaded feeds: <cache>/feeds in the portable form; the cache folder itself in the
    // installed form, where earlier versions kept them. Empty when cacheFolder is.
    std::filesystem::path FeedCacheFolder() const;
    // The stamps of builds (what each output folder was last built from): <cache>/builds.
    // Empty when cacheFolder is.
    std::filesystem::path BuildStampFolder() const;
};

// The environment values the folder rules read. Unset variables are empty.
struct FolderEnvironment {
    std::string xdgDataHome;
    std::string xdgCacheHome;
    std::string xdgRuntimeDir;
    std::string tmpDir;
    // $HOME, or the home folder of the user's password entry when HOME is unset or empty;
    // "/" when there is neither.
    std::string home;
};

// The values of the running process.
FolderEnvironment ReadFolderEnvironment();

// The home folder of the real user from the password database; empty when there is none.
std::string PasswordHomeFolder();

// Whether the user may create and replace files in `folder` (access(2) with W_OK | X_OK).
bool IsWritableFolder(const std::filesystem::path& folder);

// Everything in `folder`, as --app-folder asks.
DataFolders SingleFolder(const std::filesystem::path& folder);

// $XDG_DATA_HOME/leafwright, or <home>/.local/share/leafwright when XDG_DATA_HOME is unset,
// empty or not absolute (the XDG rules ignore a relative one).
std::filesystem::path UserDataFolder(const FolderEnvironment& env);

// $XDG_CACHE_HOME/leafwright, or <home>/.cache/leafwright when XDG_CACHE_HOME is unset, empty
// or not absolute.
std::filesystem::path UserCacheFolder(const FolderEnvironment& env);

// The parent of the conversions' private folders in the installed form: $XDG_RUNTIME_DIR when
// it is absolute and a folder of the user's, else $TMPDIR when absolute, else /tmp.
std::filesystem::path UserTempFolder(const FolderEnvironment& env);

// The folders for a program in `programFolder`. Portable when that folder is writable
// (`writable` decides; tests replace it) and holds a Themes folder or a Projects.ini;
// installed otherwise, with the user's own RSS.INI or Themes taking precedence over the shared.
DataFolders ResolveDataFolders(const std::filesystem::path& programFolder, const FolderEnvironment& env,
    const std::function<bool(const std::filesystem::path&)>& writable = IsWritableFolder);

// The user's own folders of the installed form.
struct UserFolders {
    std::filesystem::path data; // UserDataFolder
    std::filesystem::path cache; // UserCacheFolder
    std::filesystem::path temp; // UserTempFolder
};

// ResolveDataFolders with the user's folders decided by the caller (the window asks
// QStandardPaths for them).
DataFolders ResolveDataFolders(const std::filesystem::path& programFolder, const UserFolders& user,
    const std::function<bool(const std::filesystem::path&)>& writable = IsWritableFolder);

// The folders of this process: ResolveDataFolders for the executable's folder and the
// process's environment.
DataFolders DefaultDataFolders();

// Makes `folder` and any missing parents with mode 0700, as the XDG rules ask for the user's
// own folders. Failure is left to the write that follows, which names the file.
void MakePrivateFolders(const std::filesystem::path& folder);

} // namespace leafwright
