#include "cli/CommandLine.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/AppFolder.h"
#include "base/DataFolders.h"
#include "base/LeafwrightError.h"
#include "builder/PageBuilder.h"
#include "cli/ProjectCommands.h"
#include "cli/PublishCommand.h"
#include "cli/StreamReporter.h"
#include "store/ProjectStore.h"

using namespace leafwright;

namespace {

constexpr int kDone = 0;
constexpr int kStopped = 1;
constexpr int kError = 2;

const char* const kUsage
    = "Usage: leafwright-cli [--app-folder DIR] list [--json]\n"
      "       leafwright-cli [--app-folder DIR] build [--offline] NAME [--publish]\n"
      "       leafwright-cli [--app-folder DIR] publish NAME [--to ADDRESS] [--dry-run]\n"
      "                      [--accept-host-key FINGERPRINT] [--verify] [--share-destination]\n"
      "       leafwright-cli [--app-folder DIR] show NAME [--json]\n"
      "       leafwright-cli [--app-folder DIR] new NAME [--from OTHER] [KEY=VALUE ...]\n"
      "       leafwright-cli [--app-folder DIR] set NAME KEY=VALUE ...\n"
      "       leafwright-cli [--app-folder DIR] rename OLD NEW\n"
      "       leafwright-cli [--app-folder DIR] delete NAME [--yes]\n"
      "       leafwright-cli --help | --version\n"
      "\n"
      "  list         one line a saved project: name, TAB, last run, TAB, output folder\n"
      "  build NAME   build the saved project NAME and stamp its last run\n"
      "               (--publish: then publish it, as publish NAME does)\n"
      "  publish NAME send what changed in the built site of NAME to its address, or once to\n"
      "               --to ADDRESS: sftp://user@host[:port]/folder, ftps://..., ftp://... or a\n"
      "               folder; --dry-run lists what would be sent and removed. SFTP logs in with\n"
      "               the SSH agent or ~/.ssh/id_ed25519, id_ecdsa, id_rsa and checks the host in\n"
      "               ~/.ssh/known_hosts (--accept-host-key adds a new host with that key).\n"
      "               --verify compares every file on the server and sends again what differs;\n"
      "               --share-destination publishes where another project publishes too.\n"
      "               FTP and FTPS passwords come from LEAFWRIGHT_PASSWORD or ~/.netrc.\n"
      "  --offline    fill the feed boxes from the feed cache only, downloading nothing\n"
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
      "               the folder of Projects.ini, RSS.INI, Themes and Temp (default: the\n"
      "               program's folder when it holds Themes and is writable, else\n"
      "               $XDG_DATA_HOME/leafwright, ~/.local/share/leafwright when unset)\n"
      "\n"
      "A feed that cannot be read is a warning on standard error; the build goes on.\n"
      "Exit status: 0 done (built, listed, changed, published or nothing to publish), 1 a check\n"
      "of the build stopped it (or a delete was not confirmed), 2 an error.\n";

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

// `publish`, when set, publishes the site once it is built.
int Build(ProjectStore& store, const std::string& name, const leafwright::DataFolders& folders,
    const BuildOptions& options, std::FILE* out, std::FILE* err, bool showProgress,
    const PublishArguments* publish)
{
    if (!store.HasProject(name)) {
        PrintLine(err, "no project named \"" + name + "\"");
        return kError;
    }
    const ProjectSettings settings = store.LoadProject(name);
    StreamReporter reporter(out, err, showProgress);
    try {
        const BuildResult result = BuildPages(settings, name, folders, reporter, options);
        if (result.status != BuildStatus::Built)
            return kStopped;
        return publish ? RunPublish(settings, folders.userFolder, *publish, out, err, showProgress) : kDone;
    } catch (...) {
        reporter.ClearProgress();
        throw;
    }
}

// What the command line asks for.
struct Invocation {
    std::filesystem::path appFolder;
    bool appFolderGiven = false;
    BuildOptions options;
    bool help = false;
    std::vector<std::string> words; // the command and its arguments
    PublishArguments publish; // of publish, and of build --publish
    bool publishAfterBuild = false;
};

// Takes the options and gathers the other words into `call`; gives the exit status when the
// run ends here (--version, a wrong option).
std::optional<int> ReadOptions(int argc, char** argv, std::FILE* out, std::FILE* err, Invocation& call)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            call.help = true;
            continue;
        }
        if (arg == "--version") {
            std::fputs("leafwright-cli " LEAFWRIGHT_VERSION "\n", out);
            return kDone;
        }
        if (arg == "--app-folder") {
            if (i + 1 >= argc)
                return WrongArguments(err, "--app-folder needs a folder");
            if (call.appFolderGiven)
                return WrongArguments(err, "--app-folder given twice");
            call.appFolder = argv[++i];
            call.appFolderGiven = true;
        } else if (arg == "--offline") {
            call.options.offline = true;
        } else if (!arg.empty() && arg[0] == '-' && call.words.empty()) {
            return WrongArguments(err, "unknown option \"" + arg + "\"");
        } else {
            call.words.push_back(arg);
        }
    }
    return std::nullopt;
}

// Checks the command and its arguments, and reads those of publishing into `call`; gives the
// exit status when they are wrong.
std::optional<int> CheckCommand(Invocation& call, std::FILE* err)
{
    if (call.words.empty())
        return WrongArguments(err, "no command given");
    const std::string& command = call.words[0];
    if ((command == "build" || command == "publish") && call.words.size() < 2)
        return WrongArguments(err, command + " takes one project name");
    if (command != "build" && command != "publish" && !leafwright::IsProjectCommand(command))
        return WrongArguments(err, "unknown command \"" + command + "\"");
    if (command != "build" && call.options.offline)
        return WrongArguments(err, "--offline is for build only");
    call.publishAfterBuild = command == "publish";
    if (call.words.size() > 2 && (command == "build" || command == "publish")) {
        std::string why;
        const std::vector<std::string> rest(call.words.begin() + 2, call.words.end());
        if (!ParsePublishArguments(
                rest, call.publish, command == "build" ? &call.publishAfterBuild : nullptr, why))
            return WrongArguments(err, why);
        if (!call.publishAfterBuild)
            return WrongArguments(err,
                "build takes --to, --dry-run, --accept-host-key, --verify and --share-destination only with "
                "--publish");
    }
    return std::nullopt;
}

// Runs a checked command on the projects of `folders`.
int RunCommand(const Invocation& call, const leafwright::DataFolders& folders, std::FILE* out, std::FILE* err,
    bool showProgress)
{
    const std::string& command = call.words[0];
    ProjectStore store(folders.userFolder, [err](const std::string& text) { PrintLine(err, text); });
    if (command == "publish") {
        if (!store.HasProject(call.words[1])) {
            PrintLine(err, "no project named \"" + call.words[1] + "\"");
            return kError;
        }
        return RunPublish(
            store.LoadProject(call.words[1]), folders.userFolder, call.publish, out, err, showProgress);
    }
    if (command != "build") {
        const leafwright::CommandStreams streams { out, err, stdin, isatty(STDIN_FILENO) != 0 };
        return leafwright::RunProjectCommand(command,
            std::vector<std::string>(call.words.begin() + 1, call.words.end()), store, streams,
            [err](const std::string& why) { return WrongArguments(err, why); });
    }
    return Build(store, call.words[1], folders, call.options, out, err, showProgress,
        call.publishAfterBuild ? &call.publish : nullptr);
}

} // namespace

int RunCommandLine(int argc, char** argv, std::FILE* out, std::FILE* err, bool showProgress)
{
    Invocation call;
    if (const std::optional<int> status = ReadOptions(argc, argv, out, err, call))
        return *status;
    const leafwright::DataFolders folders
        = call.appFolderGiven ? leafwright::SingleFolder(call.appFolder) : leafwright::DefaultDataFolders();
    if (call.help) {
        std::fputs(kUsage, out);
        PrintLine(out, "\nProjects.ini in use: " + folders.ProjectsFile().string());
        return kDone;
    }
    if (const std::optional<int> status = CheckCommand(call, err))
        return *status;

    // The user's own folder is made with the first command that may write into it.
    if (!folders.portable)
        leafwright::MakePrivateFolders(folders.userFolder);
    try {
        return RunCommand(call, folders, out, err, showProgress);
    } catch (const std::exception& e) {
        PrintLine(err, e.what());
        return kError;
    }
}
