#include <cstdio>

#include <QApplication>
#include <QTimer>

#include "app/DesktopApplication.h"
#include "app/TLeafwrightForm.h"
#include "base/PrivateModule.h"
#include "dialogs/THTMLForm.h"
#include "tools/TScreenshotTour.h"
#include "ui/TWebPreview.h"

// leafwright-screenshot-tour PROGRAM_FOLDER OUTPUT_FOLDER
// Opens the window on PROGRAM_FOLDER (a scratch copy of a built program folder: the tour saves
// projects and builds a sample site there), takes the documentation's pictures into
// OUTPUT_FOLDER and ends. Not part of the shipped program.
int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PROGRAM_FOLDER OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    DesktopApplication desktop(argc, argv);

    const std::filesystem::path programFolder = argv[1];
    TWebPreview::setModuleFolder(QString::fromLocal8Bit(argv[1]));
    leafwright::SetModuleFolder(programFolder);
    const QString outputFolder = QString::fromLocal8Bit(argv[2]);
    TLeafwrightForm window(programFolder);
    auto* formBuilder = new THTMLForm(&window);
    window.setFormBuilder(formBuilder);
    window.show();
    QTimer::singleShot(0, &window, [&window, &programFolder, &outputFolder] {
        TakeScreenshotTour(window, programFolder, outputFolder);
        QApplication::quit();
    });
    return desktop.exec();
}
