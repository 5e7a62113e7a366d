#include "app/TWindowBuildReporter.h"

#include <QCoreApplication>
#include <QProgressBar>

#include "ui/SettingsText.h"
#include "ui/UiServices.h"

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
