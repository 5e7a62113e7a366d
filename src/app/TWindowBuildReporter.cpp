#include "app/TWindowBuildReporter.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>

#include "ui/SettingsText.h"
#include "ui/UiServices.h"

TWindowBuildReporter::TWindowBuildReporter(QWidget* window, QProgressBar* progress, QLabel* status)
    : window_(window)
    , progress_(progress)
    , status_(status)
{
    if (status_) {
        status_->clear();
        status_->setToolTip({});
    }
}

void TWindowBuildReporter::Progress(int percent)
{
    progress_->setValue(percent);
}

void TWindowBuildReporter::ProcessEvents()
{
    QCoreApplication::processEvents();
}

void TWindowBuildReporter::Warning(const std::string& text)
{
    UiServices::instance().ShowMessage(
        window_, QStringLiteral("Warning"), FromCore(text), UiServices::Icon::Warning);
}

void TWindowBuildReporter::Information(const std::string& text)
{
    UiServices::instance().ShowMessage(
        window_, QStringLiteral("Information"), FromCore(text), UiServices::Icon::Information);
}

void TWindowBuildReporter::Notice(const std::string& text)
{
    notices_.append(FromCore(text));
    if (!status_)
        return;
    const QString line = notices_.size() == 1
        ? notices_.front()
        : QString::number(notices_.size()) + QStringLiteral(" feeds could not be read. ") + notices_.front();
    status_->setText(QFontMetrics(status_->font()).elidedText(line, Qt::ElideRight, status_->width()));
    QStringList escaped;
    for (const QString& notice : notices_)
        escaped.append(notice.toHtmlEscaped());
    status_->setToolTip(
        QStringLiteral("<p>") + escaped.join(QStringLiteral("<br>")) + QStringLiteral("</p>"));
}

void TWindowBuildReporter::Status(const std::string& text)
{
    if (!status_)
        return;
    if (!text.empty())
        status_->setText(FromCore(text));
    else if (notices_.isEmpty())
        status_->clear();
    QCoreApplication::processEvents();
}
