#include "cli/CommandLine.h"

#include <exception>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/AppFolder.h"
#include "base/LeafwrightError.h"
#include "builder/PageBuilder.h"
#include "cli/ProjectCommands.h"
#include "cli/StreamReporter.h"
#include "store/ProjectStore.h"

namespace {

constexpr int kDone = 0;
constexpr int kStopped = 1;
constexpr int kError = 2;

const char* const kUsage
    = "Usage: leafwright-cli [--app-folder DIR] list [--json]\n"
      "       leafwright-cli [--app-folder DIR] build NAME\n"
      "       leafwright-cli [--app-folder DIR] show NAME [--json]\n"
      "       leafwright-cli [--app-folder DIR] new NAME [--from OTHER] [KEY=VALUE ...]\n"
      "       leafwright-cli [--app-folder DIR] set NAME KEY=VALUE ...\n"
      "       leafwright-cli [--app-folder DIR] rename OLD NEW\n"
      "       leafwright-cli [--app-folder DIR] delete NAME [--yes]\n"
      "       leafwright-cli --help\n"
      "\n"
      "  list         one line a saved project: name, TAB, last run, TAB, output folder\n"
      "  build NAME   build the saved project NAME and stamp its last run\n"
      "  show NAME    every setting of NAME as KEY=VALUE, in the order of Projects.ini; the lines\n"
      "               of a memo or of the feeds after the first begin with a TAB\n"
      "  --json       list or show as JSON, for scripts\n"
      "  new NAME     a new project with the window's start values, or a copy of --from OTHER,\n"
      "               then the KEY=VALUE settings given\n"
      "  set NAME     change settings: KEY=VALUE with a key of Projects.ini (any letter case);\n"
      "               a memo or FeedsList given as KEY=@FILE is read from FILE\n"
      "  rename OLD NEW, delete NAME\n"
      "               delete asks first on a terminal; --yes deletes without asking\n"
      "  --app-folder DIR\n"
      "               the folder of Projects.ini, RSS.INI and Temp\n"
      "               (default: the folder of this program)\n"
      "\n"
      "Exit status: 0 done, 1 a check of the build stopped it (or a delete was not confirmed),\n"
      "2 an error.\n";

void PrintLine(std::FILE* stream, const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fputc('\n', stream);
}

int WrongArguments(std::FILE* err, const std::string& why)
{
    PrintLine(err, "leafwright-cli: " + why);
    std::fputs(kUsage, err);
    return kError;
}

int Build(ProjectStore& store, const std::string& name, const std::filesystem::path& appFolder,
    std::FILE* out, std::FILE* err, bool showProgress)
{
    if (!store.HasProject(name)) {
        PrintLine(err, "no project named \"" + name + "\"");
        return kError;
    }
    const ProjectSettings settings = store.LoadProject(name);
    StreamReporter reporter(out, err, showProgress);
    try {
        const BuildResult result = BuildPages(settings, name, appFolder, reporter);
        return result.status == BuildStatus::Built ? kDone : kStopped;
    } catch (...) {
        reporter.ClearProgress();
        throw;
    }
}

} // namespace

int RunCommandLine(int argc, char** argv, std::FILE* out, std::FILE* err, bool showProgress)
{
    std::filesystem::path appFolder;
    bool appFolderGiven = false;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, out);
            return kDone;
        }
        if (arg == "--app-folder") {
            if (i + 1 >= argc)
                return WrongArguments(err, "--app-folder needs a folder");
            if (appFolderGiven)
                return WrongArguments(err, "--app-folder given twice");
            appFolder = argv[++i];
            appFolderGiven = true;
        } else if (!arg.empty() && arg[0] == '-' && words.empty()) {
            return WrongArguments(err, "unknown option \"" + arg + "\"");
        } else {
            words.push_back(arg);
        }
    }
    if (words.empty())
        return WrongArguments(err, "no command given");
    const std::string& command = words[0];
    if (command == "build" && words.size() != 2)
        return WrongArguments(err, "build takes one project name");
    if (command != "build" && !leafwright::IsProjectCommand(command))
        return WrongArguments(err, "unknown command \"" + command + "\"");

    if (!appFolderGiven)
        appFolder = ExecutableFolder();
    try {
        ProjectStore store(appFolder, [err](const std::string& text) { PrintLine(err, text); });
        if (command != "build") {
            const leafwright::CommandStreams streams { out, err, stdin, isatty(STDIN_FILENO) != 0 };
            return leafwright::RunProjectCommand(command,
                std::vector<std::string>(words.begin() + 1, words.end()), store, streams,
                [err](const std::string& why) { return WrongArguments(err, why); });
        }
        return Build(store, words[1], appFolder, out, err, showProgress);
    } catch (const std::exception& e) {
        PrintLine(err, e.what());
        return kError;
    }
}
