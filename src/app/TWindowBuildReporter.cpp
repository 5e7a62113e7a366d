#include "app/TWindowBuildReporter.h"

#include <filesystem>
#include <system_error>

#include <QFontMetrics>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QProgressDialog>

#include "base/LeafwrightError.h"
#include "base/TextLines.h"
#include "ui/SettingsText.h"
#include "ui/UiServices.h"

using namespace leafwright;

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

TWindowBuildReporter::TWindowBuildReporter(QWidget* window, QProgressBar* progress, QProgressDialog* status,
    std::string contentFile, QLabel* statusLine)
    : window_(window)
    , progress_(progress)
    , status_(status)
    , contentFile_(std::move(contentFile))
    , statusLine_(statusLine)
{
    if (statusLine_) {
        statusLine_->clear();
        statusLine_->setToolTip({});
    }
}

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

void TWindowBuildReporter::Notice(const std::string& text)
{
    if (!statusLine_)
        return;
    const QString notice = FromCore(text);
    QMetaObject::invokeMethod(
        statusLine_,
        [this, notice] {
            notices_.append(notice);
            const QString line = notices_.size() == 1 ? notices_.front()
                                                      : QString::number(notices_.size())
                    + QStringLiteral(" feeds could not be read. ") + notices_.front();
            statusLine_->setText(
                QFontMetrics(statusLine_->font()).elidedText(line, Qt::ElideRight, statusLine_->width()));
            QStringList escaped;
            for (const QString& n : notices_)
                escaped.append(n.toHtmlEscaped());
            statusLine_->setToolTip(
                QStringLiteral("<p>") + escaped.join(QStringLiteral("<br>")) + QStringLiteral("</p>"));
        },
        Qt::QueuedConnection);
}

void TWindowBuildReporter::Status(const std::string& text)
{
    if (text.empty())
        return;
    const QString label = FromCore(text);
    QMetaObject::invokeMethod(
        progress_,
        [this, label] {
            // How long the feeds take is not known: the bars show that work goes on.
            progress_->setRange(0, 0);
            status_->setRange(0, 0);
            status_->setLabelText(label);
        },
        Qt::QueuedConnection);
}
