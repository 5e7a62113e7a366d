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
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "cli/ProjectCommands.h"
#include "cli/PublishCommand.h"
#include "cli/StreamReporter.h"
#include "store/ProjectStore.h"

using namespace leafwright;
using namespace leafwright::cli;

namespace {

constexpr int kDone = 0;
constexpr int kStopped = 1;
constexpr int kError = 2;
constexpr std::size_t kNoDashes = std::string::npos;

// The result of build --json: what the build did, its warnings, and publish's result (`publish`,
// a JSON value) when it was asked for.
std::string BuildJson(const std::string& name, const BuildResult& result, const StreamReporter& reporter,
    const std::optional<std::string>& publish)
{
    std::string warnings;
    for (const std::string& warning : reporter.Warnings())
        warnings += (warnings.empty() ? "" : ", ") + JsonString(warning);
    const bool built = result.status == BuildStatus::Built;
    std::string json = "{\"project\": " + JsonString(name) + ", \"built\": " + (built ? "true" : "false")
        + ", \"pages\": " + std::to_string(result.pageCount) + ", \"unchanged\": "
        + (result.unchanged ? "true" : "false") + ", \"filesWritten\": " + std::to_string(result.filesWritten)
        + ", \"filesRemoved\": " + std::to_string(result.filesRemoved) + ", \"warnings\": [" + warnings + "]";
    if (publish)
        json += ", \"publish\": " + (publish->empty() ? std::string("null") : *publish);
    return json + "}";
}

// What the command line asks for.
struct Invocation {
    std::filesystem::path appFolder;
    bool appFolderGiven = false;
    bool help = false;
    std::vector<std::string> words; // the command and the words after it
    std::size_t operandsFrom = kNoDashes; // the first of `words` after "--"
    CommandArguments arguments; // of the command
};

// Builds the saved project `name`; with --publish publishes it once built.
int Build(ProjectStore& store, const std::string& name, const DataFolders& folders, const Invocation& call,
    std::FILE* out, std::FILE* err, bool showProgress)
{
    const CommandArguments& args = call.arguments;
    if (!store.HasProject(name))
        return Fail(err, NoProjectMessage(store, name));
    const ProjectSettings settings = store.LoadProject(name);
    const bool json = args.Has("--json");
    StreamReporter reporter(out, err, showProgress, json);
    BuildOptions options;
    options.offline = args.Has("--offline");
    try {
        const BuildResult result = BuildPages(settings, name, folders, reporter, options);
        int status = result.status == BuildStatus::Built ? kDone : kStopped;
        std::optional<std::string> published;
        if (status == kDone && args.Has("--publish")) {
            published.emplace();
            status = RunPublish(settings, folders.userFolder, ReadPublishArguments(args), out, err,
                showProgress, json ? &*published : nullptr);
        }
        if (json)
            PrintLine(out, BuildJson(name, result, reporter, published));
        return status;
    } catch (...) {
        reporter.ClearProgress();
        throw;
    }
}

// Takes the options of leafwright-cli itself and gathers the other words into `call`; gives
// the exit status when the run ends here (--version, a wrong option).
std::optional<int> ReadOptions(int argc, char** argv, std::FILE* out, std::FILE* err, Invocation& call)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (call.operandsFrom != kNoDashes) {
            call.words.push_back(arg);
        } else if (arg == "--") {
            call.operandsFrom = call.words.size();
        } else if (arg == "--help" || arg == "-h") {
            call.help = true;
        } else if (arg == "--version" || arg == "-V") {
            PrintLine(out, "leafwright-cli " LEAFWRIGHT_VERSION);
            return kDone;
        } else if (arg == "--app-folder") {
            if (i + 1 >= argc)
                return UsageError(err, "--app-folder needs a folder");
            if (call.appFolderGiven)
                return UsageError(err, "--app-folder given twice");
            call.appFolder = argv[++i];
            call.appFolderGiven = true;
        } else if (arg.size() > 1 && arg[0] == '-' && call.words.empty()) {
            return UsageError(err, "unknown option \"" + arg + "\"");
        } else {
            call.words.push_back(arg);
        }
    }
    return std::nullopt;
}

// The help asked for with --help or help [TOPIC]; nothing when this is no call for help.
std::optional<int> Help(const Invocation& call, const DataFolders& folders, std::FILE* out, std::FILE* err)
{
    const bool helpCommand = !call.words.empty() && call.words[0] == "help";
    if (!call.help && !helpCommand)
        return std::nullopt;
    std::optional<std::string> text = FullHelp();
    const std::vector<std::string>& topics = call.arguments.operands;
    if (helpCommand && topics.size() > 1)
        return UsageError(err, "help takes one command");
    if (helpCommand && topics.size() == 1)
        text = TopicHelp(topics[0]);
    else if (call.help && !call.words.empty() && !helpCommand)
        text = TopicHelp(call.words[0]);
    if (!text)
        return UsageError(
            err, "help: no command named \"" + (helpCommand ? topics[0] : call.words[0]) + "\"");
    std::fputs(text->c_str(), out);
    PrintLine(out, "\nProjects.ini in use: " + folders.ProjectsFile().string());
    return kDone;
}

// Reads the command's arguments into `call` and checks those of build and publish; gives the
// exit status when they are wrong.
std::optional<int> CheckCommand(Invocation& call, std::FILE* err)
{
    if (call.words.empty())
        return UsageError(err, "no command given");
    const std::string& command = call.words[0];
    const std::vector<std::string> rest(call.words.begin() + 1, call.words.end());
    const std::size_t dashes
        = call.operandsFrom == kNoDashes ? kNoDashes : std::max<std::size_t>(call.operandsFrom, 1) - 1;
    if (const std::optional<std::string> why = ReadCommandArguments(command, rest, dashes, call.arguments))
        return UsageError(err, *why);
    const CommandArguments& args = call.arguments;
    if ((command == "build" || command == "publish") && args.operands.size() != 1)
        return UsageError(err, command + " takes one project name");
    if (command == "build" && !args.Has("--publish"))
        for (const char* option :
            { "--to", "--dry-run", "--accept-host-key", "--verify", "--share-destination" })
            if (args.Has(option))
                return UsageError(err,
                    "build takes --to, --dry-run, --accept-host-key, --verify and --share-destination only "
                    "with --publish");
    return std::nullopt;
}

// Runs a checked command on the projects of `folders`.
int RunCommand(
    const Invocation& call, const DataFolders& folders, std::FILE* out, std::FILE* err, bool showProgress)
{
    const std::string& command = call.words[0];
    ProjectStore store(folders.userFolder, [err](const std::string& text) { PrintMessage(err, text); });
    const CommandArguments& args = call.arguments;
    if (command == "build")
        return Build(store, args.operands[0], folders, call, out, err, showProgress);
    if (command == "publish") {
        if (!store.HasProject(args.operands[0]))
            return Fail(err, NoProjectMessage(store, args.operands[0]));
        return RunPublish(store.LoadProject(args.operands[0]), folders.userFolder, ReadPublishArguments(args),
            out, err, showProgress);
    }
    const CommandStreams streams { out, err, stdin, isatty(STDIN_FILENO) != 0 };
    return RunProjectCommand(command, args, store, streams);
}

} // namespace

int RunCommandLine(int argc, char** argv, std::FILE* out, std::FILE* err, bool showProgress)
{
    Invocation call;
    if (const std::optional<int> status = ReadOptions(argc, argv, out, err, call))
        return *status;
    const DataFolders folders = call.appFolderGiven ? SingleFolder(call.appFolder) : DefaultDataFolders();
    if (call.help && (call.words.empty() || !IsCommand(call.words[0]) || call.words[0] == "help"))
        call.words.clear(); // --help alone, or with a word that is no command: the whole help
    if (!call.help) {
        if (const std::optional<int> status = CheckCommand(call, err))
            return *status;
    }
    if (const std::optional<int> status = Help(call, folders, out, err))
        return *status;

    // The user's own folder is made with the first command that may write into it: list and
    // show only read.
    if (!folders.portable && call.words[0] != "list" && call.words[0] != "show")
        MakePrivateFolders(folders.userFolder);
    try {
        return RunCommand(call, folders, out, err, showProgress);
    } catch (const std::exception& e) {
        PrintMessage(err, e.what());
        return kError;
    }
}
