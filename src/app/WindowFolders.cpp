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
    if (home && *home)
        return;
    const std::string fromPasswd = leafwright::PasswordHomeFolder();
    ::setenv("HOME", fromPasswd.empty() ? "/" : fromPasswd.c_str(), 1);
}

void OpenFolder(QWidget* parent, const fs::path& folder)
{
    std::error_code ec;
    if (fs::is_directory(folder, ec)) {
        UiServices::instance().Open(PathText(folder));
        return;
    }
    UiServices::instance().ShowMessage(parent, QStringLiteral("Warning"),
        QStringLiteral("The folder \"%1\" is missing.").arg(PathText(folder)), UiServices::Icon::Warning);
}
