#include "app/DesktopApplication.h"

#include <QFont>

#include "ui/TWebPreview.h"

DesktopApplication::PreparedPreview::PreparedPreview()
{
    TWebPreview::PrepareApplication();
}

DesktopApplication::DesktopApplication(int& argc, char** argv)
    : app_(argc, argv)
    , services_(desktop_)
{
    QApplication::setApplicationName(QStringLiteral("Leafwright"));
    // No display name: Qt would append it to every window title ("Information — Leafwright"),
    // and the boxes are titled as they are.
    QApplication::setFont(QFont(QStringLiteral("Verdana"), 8));
}
