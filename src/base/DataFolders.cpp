/*
 * Decides where the program reads its files and keeps the user's. ReadFolderEnvironment takes the
 * process's variables once, and the User*Folder functions turn them into the user's data, cache
 * and temporary folders. ResolveDataFolders then picks either the portable form, with everything
 * under the program folder, or the installed form, with shared data found from the executable's
 * folder and user data from those folders. The existence checks turn any file-system error into
 * false, so a path that can't be looked at counts as absent.
 */
#include "base/DataFolders.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/AppFolder.h"

namespace fs = std::filesystem;

namespace leafwright {

namespace {

    std::string Variable(const char* name)
    {
        const char* value = std::getenv(name);
        // The pointer from getenv is copied at once, and an unset variable reads the same as one
        // set to empty.
        return value ? value : "";
    }

    bool IsAbsolute(const std::string& path)
    {
        // Only a leading slash counts, so an empty or relative value sends the callers to their
        // fallback.
        return !path.empty() && path.front() == '/';
    }

    bool IsFolder(const fs::path& path)
    {
        std::error_code ec;
        // The error_code overload turns a failure, such as a missing path or no permission, into
        // false instead of a throw.
        return fs::is_directory(path, ec);
    }

    bool IsFile(const fs::path& path)
    {
        std::error_code ec;
        return fs::is_regular_file(path, ec);
    }

} // namespace

std::string PasswordHomeFolder()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it knows no size, and 16384 bytes is then used.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry {};
    passwd* found = nullptr;
    // ERANGE means the entry didn't fit, so the buffer doubles (16384, 32768, …) and stops growing
    // once it reaches 1 MiB; any other result ends the loop.
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE
        && buffer.size() < (std::size_t { 1 } << 20))
        buffer.resize(buffer.size() * 2);
    // found stays null when there is no entry or the lookup failed, which gives the empty string.
    return found && found->pw_dir ? found->pw_dir : "";
}

FolderEnvironment ReadFolderEnvironment()
{
    FolderEnvironment env;
    env.xdgDataHome = Variable("XDG_DATA_HOME");
    env.xdgCacheHome = Variable("XDG_CACHE_HOME");
    env.xdgRuntimeDir = Variable("XDG_RUNTIME_DIR");
    env.tmpDir = Variable("TMPDIR");
    env.home = Variable("HOME");
    // The chain HOME, then the password entry, then "/" keeps home non-empty, so the folders
    // joined to it later are never relative.
    if (env.home.empty())
        env.home = PasswordHomeFolder();
    if (env.home.empty())
        env.home.assign(1, '/');
    return env;
}

bool IsWritableFolder(const fs::path& folder)
{
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

DataFolders SingleFolder(const fs::path& folder)
{
    DataFolders f;
    f.portable = true;
    f.userFolder = folder;
    f.rssFile = folder / "RSS.INI";
    f.themesFolder = folder / "Themes";
    f.sampleFolder = folder / "Sample";
    f.programFolder = folder;
    f.tempFolder = folder / "Temp";
    f.cacheFolder = folder / "Cache";
    return f;
}

fs::path DataFolders::FeedCacheFolder() const
{
    // Portable with /app/Cache gives /app/Cache/feeds; installed with /home/u/.cache/leafwright
    // gives that folder itself. An empty cacheFolder stays empty in both forms.
    return portable && !cacheFolder.empty() ? cacheFolder / "feeds" : cacheFolder;
}

fs::path DataFolders::BuildStampFolder() const
{
    // An empty cache stays empty rather than becoming the relative path "builds".
    return cacheFolder.empty() ? cacheFolder : cacheFolder / "builds";
}

namespace {

    // <xdg>/leafwright when `xdg` is absolute, else <home>/<fallback>/leafwright.
    fs::path XdgFolder(const std::string& xdg, const std::string& home, const char* fallback)
    {
        // With xdg "" or "rel/x", home "/home/u" and fallback ".cache", this gives
        // /home/u/.cache/leafwright; xdg "/data/" gives /data/leafwright after normalising.
        const fs::path base
            = IsAbsolute(xdg) ? fs::path(xdg) : fs::path(home.empty() ? "/" : home) / fallback;
        return (base / "leafwright").lexically_normal();
    }

} // namespace

fs::path UserDataFolder(const FolderEnvironment& env)
{
    return XdgFolder(env.xdgDataHome, env.home, ".local/share");
}

fs::path UserCacheFolder(const FolderEnvironment& env)
{
    return XdgFolder(env.xdgCacheHome, env.home, ".cache");
}

fs::path UserTempFolder(const FolderEnvironment& env)
{
    if (IsAbsolute(env.xdgRuntimeDir)) {
        struct stat st { };
        // The runtime folder needs all four: it exists (stat follows links), it is a folder, the
        // real user owns it, and it is writable. TMPDIR below gets no owner check.
        if (::stat(env.xdgRuntimeDir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()
            && IsWritableFolder(env.xdgRuntimeDir))
            return fs::path(env.xdgRuntimeDir).lexically_normal();
    }
    if (IsAbsolute(env.tmpDir) && IsFolder(env.tmpDir))
        return fs::path(env.tmpDir).lexically_normal();
    return "/tmp";
}

DataFolders ResolveDataFolders(const fs::path& programFolder, const FolderEnvironment& env,
    const std::function<bool(const fs::path&)>& writable)
{
    return ResolveDataFolders(programFolder,
        UserFolders { UserDataFolder(env), UserCacheFolder(env), UserTempFolder(env) }, writable);
}

DataFolders ResolveDataFolders(const fs::path& programFolder, const UserFolders& user,
    const std::function<bool(const fs::path&)>& writable)
{
    // A marker alone isn't enough: a read-only program folder that holds Themes still resolves to
    // the installed form.
    if ((IsFolder(programFolder / "Themes") || IsFile(programFolder / "Projects.ini"))
        && writable(programFolder))
        return SingleFolder(programFolder);

    // /usr/bin gives /usr/bin/../share/leafwright, which normalises to /usr/share/leafwright.
    const fs::path shared = (programFolder / ".." / "share" / "leafwright").lexically_normal();
    DataFolders f;
    f.portable = false;
    f.userFolder = user.data;
    // The user's own files are looked for only now; a Themes folder made later is used only once
    // the folders are resolved again.
    f.rssFile = IsFile(f.userFolder / "RSS.INI") ? f.userFolder / "RSS.INI" : shared / "RSS.INI";
    f.themesFolder = IsFolder(f.userFolder / "Themes") ? f.userFolder / "Themes" : shared / "Themes";
    f.sampleFolder = shared / "Sample";
    f.programFolder = programFolder;
    f.tempFolder = user.temp;
    f.cacheFolder = user.cache;
    return f;
}

DataFolders DefaultDataFolders()
{
    return ResolveDataFolders(ExecutableFolder(), ReadFolderEnvironment());
}

void MakePrivateFolders(const fs::path& folder)
{
    // Recursion stops at an empty path or a folder that exists. The root maps to an empty path,
    // because the parent of "/" is itself and would recurse forever.
    if (folder.empty() || IsFolder(folder))
        return;
    // Parents are made before the child. With /home/u existing, /home/u/.local/share/leafwright
    // makes .local, share and leafwright in that order, each 0700 less the umask.
    MakePrivateFolders(folder.parent_path() == folder ? fs::path() : folder.parent_path());
    ::mkdir(folder.c_str(), 0700);
}

} // namespace leafwright
