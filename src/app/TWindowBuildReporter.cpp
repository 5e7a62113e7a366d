#include "app/TWindowBuildReporter.h"

#include <filesystem>
#include <system_error>

#include <QMetaObject>
#include <QProgressBar>
#include <QProgressDialog>

#include "base/LeafwrightError.h"
#include "base/TextLines.h"
#include "ui/SettingsText.h"
#include "ui/UiServices.h"

namespace {

// The pieces of a ContentFile value that name nothing on disk, for the zero-page message.
QStringList MissingContentFiles(const std::string& contentFile)
{
    QStringList missing;
    for (const QString& piece : FromCore(contentFile).split(u'|')) {
        if (IsBlank(ToCore(piece)))
            continue;
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::path(ToCore(piece)), ec) && !ec)
            missing.append(piece);
    }
    return missing;
}

} // namespace

void TWindowBuildReporter::Progress(int percent)
{
    QMetaObject::invokeMethod(
        progress_,
        [this, percent] {
            progress_->setRange(0, 100);
            progress_->setValue(percent);
            if (percent > 0) {
                status_->setLabelText(QStringLiteral("Writing the pages..."));
                status_->setRange(0, 100);
                status_->setValue(percent);
            }
        },
        Qt::QueuedConnection);
}

void TWindowBuildReporter::ProcessEvents()
{
    if (stop_.load())
        throw OperationCancelled();
}

void TWindowBuildReporter::Converting(const std::string& document)
{
    const QString name = FromCore(document);
    QMetaObject::invokeMethod(
        progress_,
        [this, name] {
            // How long a conversion takes is not known: both bars show that work goes on.
            progress_->setRange(0, 0);
            status_->setRange(0, 0);
            status_->setLabelText(QStringLiteral("Converting \"%1\" to text...").arg(name));
        },
        Qt::QueuedConnection);
}

void TWindowBuildReporter::ShowBox(const QString& title, const std::string& text, UiServices::Icon icon)
{
    const QString message = FromCore(text);
    QMetaObject::invokeMethod(
        window_,
        [this, title, message, icon] { UiServices::instance().ShowMessage(window_, title, message, icon); },
        Qt::BlockingQueuedConnection);
}

void TWindowBuildReporter::Warning(const std::string& text)
{
    // Content files that are not there leave nothing to cut: say which before the count.
    if (text == kNoPagesMessage)
        for (const QString& missing : MissingContentFiles(contentFile_))
            ShowBox(QStringLiteral("Warning"),
                ToCore(QStringLiteral("The content file \"%1\" does not exist.").arg(missing)),
                UiServices::Icon::Warning);
    ShowBox(QStringLiteral("Warning"), text, UiServices::Icon::Warning);
}

void TWindowBuildReporter::Information(const std::string& text)
{
    ShowBox(QStringLiteral("Information"), text, UiServices::Icon::Information);
}
