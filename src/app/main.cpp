#include <cstdio>

#include <QApplication>
#include <QFont>
#include <QTimer>

#include "app/TLeafwrightForm.h"
#include "base/AppFolder.h"
#include "dialogs/THTMLForm.h"
#include "ui/DesktopUiServices.h"
#include "ui/TWebPreview.h"
#include "ui/UiServices.h"

int main(int argc, char* argv[])
{
    TWebPreview::PrepareApplication();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Leafwright"));
    // No display name: Qt would append it to every window title ("Information — Leafwright"),
    // and the boxes are titled as they are.
    QApplication::setFont(QFont(QStringLiteral("Verdana"), 8));
    DesktopUiServices desktop;
    const ScopedUiServices services(desktop);

    TLeafwrightForm window(ExecutableFolder());
    // The form builder lives until the program ends, so its texts survive between openings.
    auto* formBuilder = new THTMLForm(&window);
    window.setFormBuilder(formBuilder);
    window.show();

    // For the start-up benchmark: say "shown" on standard output once the window is first
    // shown, and end.
    if (qEnvironmentVariableIsSet("LEAFWRIGHT_EXIT_AFTER_SHOW"))
        QTimer::singleShot(0, &app, [] {
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
            QApplication::quit();
        });
    return app.exec();
}
