/*
 * Works out the window's data, cache and runtime folders from Qt's standard locations, fills HOME
 * before Qt reads it, and opens shipped files or folders with the desktop, warning when one is
 * absent.
 */
#include "app/WindowFolders.h"

#include <cstdlib>
#include <system_error>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>

#include "ui/SettingsText.h"
#include "ui/UiServices.h"

namespace fs = std::filesystem;

namespace {

fs::path FromQt(const QString& path)
{
    // encodeName gives the path in the local 8-bit file name encoding, so non-ASCII names keep
    // their bytes.
    return fs::path(QFile::encodeName(path).toStdString());
}

} // namespace

leafwright::DataFolders WindowDataFolders(const fs::path& programFolder)
{
    const auto own = [](QStandardPaths::StandardLocation where) {
        return (FromQt(QStandardPaths::writableLocation(where)) / "leafwright").lexically_normal();
    };
    // Qt makes up a runtime folder of its own when XDG_RUNTIME_DIR is unset; the core then
    // takes the temporary folder, and so does the window.
    QString runtime;
    // Qt's runtime location is used only when XDG_RUNTIME_DIR is set and not empty; otherwise the
    // temporary folder is used.
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const fs::path temp = FromQt(runtime.isEmpty() ? QDir::tempPath() : runtime).lexically_normal();
    return leafwright::ResolveDataFolders(programFolder,
        leafwright::UserFolders {
            own(QStandardPaths::GenericDataLocation), own(QStandardPaths::GenericCacheLocation), temp });
}

void FillHomeFromPasswordDatabase()
{
    const char* home = std::getenv("HOME");
    // A HOME that is set and not empty is left as it is.
    if (home && *home)
        return;
    // An empty answer from the password database gives "/".
    const std::string fromPasswd = leafwright::PasswordHomeFolder();
    ::setenv("HOME", fromPasswd.empty() ? "/" : fromPasswd.c_str(), 1);
}

namespace {
void OpenShipped(QWidget* parent, const fs::path& path, bool isFolder, const QString& missing)
{
    std::error_code ec;
    // An error from either check leaves it false, so a path that can't be examined is reported as
    // missing.
    if (isFolder ? fs::is_directory(path, ec) : fs::is_regular_file(path, ec)) {
        UiServices::instance().Open(PathText(path));
        return;
    }
    UiServices::instance().ShowMessage(
        parent, QStringLiteral("Warning"), missing.arg(PathText(path)), UiServices::Icon::Warning);
}
}

void OpenFolder(QWidget* parent, const fs::path& folder)
{
    OpenShipped(parent, folder, true, QStringLiteral("The folder \"%1\" is missing."));
}

void OpenWelcomePage(QWidget* parent, const leafwright::DataFolders& folders)
{
    OpenShipped(parent, folders.sampleFolder / "Welcome" / "index.html", false,
        QStringLiteral("The file \"%1\" is missing."));
}
