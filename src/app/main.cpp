#include <cstdio>
#include <cstring>
#include <string>

#include <QApplication>
#include <QTimer>

#include "app/DesktopApplication.h"
#include "app/TLeafwrightForm.h"
#include "app/WindowFolders.h"
#include "base/AppFolder.h"
#include "dialogs/THTMLForm.h"

using namespace leafwright;

namespace {

// --app-folder DIR from the arguments; empty when not given.
std::string AppFolderArgument(int argc, char* argv[])
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--app-folder") == 0)
            return argv[i + 1];
    return {};
}

// --help and --version answer without a display, before the application object exists.
bool AnswerInfoOption(int argc, char* argv[], const leafwright::DataFolders& folders)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("leafwright " LEAFWRIGHT_VERSION);
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("Usage: leafwright [--app-folder DIR]\n"
                        "\n"
                        "  --app-folder DIR  keep Projects.ini, RSS.INI, Themes and Temp in DIR\n"
                        "\n"
                        "Projects.ini in use: %s\n",
                folders.ProjectsFile().c_str());
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    FillHomeFromPasswordDatabase();
    const std::string appFolder = AppFolderArgument(argc, argv);
    if (AnswerInfoOption(argc, argv,
            appFolder.empty() ? leafwright::DefaultDataFolders() : leafwright::SingleFolder(appFolder)))
        return 0;

    DesktopApplication desktop(argc, argv);

    const leafwright::DataFolders folders
        = appFolder.empty() ? WindowDataFolders(ExecutableFolder()) : leafwright::SingleFolder(appFolder);
    if (!folders.portable)
        leafwright::MakePrivateFolders(folders.userFolder);
    TLeafwrightForm window(folders);
    // The form builder lives until the program ends, so its texts survive between openings.
    auto* formBuilder = new THTMLForm(&window);
    window.setFormBuilder(formBuilder);
    window.show();

    // For the start-up benchmark: say "shown" on standard output once the window is first
    // shown, and end.
    if (qEnvironmentVariableIsSet("LEAFWRIGHT_EXIT_AFTER_SHOW"))
        QTimer::singleShot(0, desktop.application(), [] {
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
            QApplication::quit();
        });
    return desktop.exec();
}
