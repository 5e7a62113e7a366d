/*
 * Turns the publish command's options into one call of PublishSite and reports what came of it.
 * ReadPublishArguments collects the flags. RunPublish picks the address, preferring --to over the
 * project's own, and checks that there is an output folder. It then sets up the connection: the
 * host key to accept, an extra CA file and, for FTP and FTPS outside a dry run, the password. It
 * publishes through a CliPublishReporter, which draws a throttled progress line on the error
 * stream and keeps every notice; that line is cleared before any summary, JSON object or error is
 * printed. A PublishError or any other std::exception becomes exit status 2.
 */
#include "cli/PublishCommand.h"

#include <cstdlib>

#include "cli/CliOutput.h"
#include "publish/Netrc.h"
#include "publish/PublishError.h"
#include "publish/Publisher.h"

using namespace leafwright;
using leafwright::cli::JsonString;
using leafwright::cli::PrintLine;
using leafwright::cli::PrintMessage;

namespace {

// Exit statuses of RunPublish: 0 after a publish, a dry run or nothing changed, and 2 for every
// error path.
constexpr int kDone = 0;
constexpr int kError = 2;

// Picks the unit by size: under 1024 the exact count, under 1 MiB in KB with one decimal,
// otherwise in MB. For example, 1536 gives "1.5 KB" and 3145728 gives "3.0 MB". Even the largest
// 64-bit value fits the 32-byte buffer.
std::string Bytes(std::uint64_t bytes)
{
    char text[32];
    if (bytes < 1024)
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    else if (bytes < 1024 * 1024)
        std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(bytes) / 1024);
    else
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024 * 1024));
    return text;
}

std::string Files(std::size_t count)
{
    return cli::Counted(count, "file", "files");
}

// Progress on a terminal as one line that updates in place, at most ten times a second.
class CliPublishReporter : public PublishReporter {
public:
    // Only dryRun and json are copied out of the arguments, so the reporter holds no reference to
    // them.
    CliPublishReporter(std::FILE* out, std::FILE* err, bool showProgress, const PublishArguments& arguments)
        : out_(out)
        , err_(err)
        , showProgress_(showProgress)
        , dryRun_(arguments.dryRun)
        , json_(arguments.json)
    {
    }
    // Keeps a progress line from outliving the reporter, also when the stack unwinds past
    // RunPublish's handlers.
    ~CliPublishReporter() override { ClearProgress(); }

    // Only a plain-text dry run lists the plan here, one tab-separated line per path. With --json
    // those paths go into the JSON object instead, and a real publish prints only its summary.
    void Planned(const PublishPlan& plan) override
    {
        if (!dryRun_ || json_)
            return;
        for (const SiteFile& file : plan.send)
            PrintLine(out_, "send\t" + file.path);
        for (const std::string& path : plan.remove)
            PrintLine(out_, "remove\t" + path);
    }

    void Progress(const PublishProgress& p) override
    {
        // Shows no progress when the stream is not for progress, in a dry run (nothing is sent),
        // or with nothing to send, which would otherwise draw "0/0".
        if (!showProgress_ || dryRun_ || p.filesTotal == 0)
            return;
        const auto now = std::chrono::steady_clock::now();
        // Skips an update that comes within 100 ms of the last one drawn, except the update with
        // every file done, so the line always ends on the true totals.
        if (p.filesDone != p.filesTotal && now - shownAt_ < std::chrono::milliseconds(100))
            return;
        shownAt_ = now;
        // The carriage return goes back to column 0 without erasing, and the trailing spaces cover
        // the tail of a longer earlier line.
        std::fprintf(err_, "\r%zu/%zu files, %s of %s   ", p.filesDone, p.filesTotal,
            Bytes(p.bytesDone).c_str(), Bytes(p.bytesTotal).c_str());
        std::fflush(err_);
        shown_ = true;
    }

    void Notice(const std::string& text) override
    {
        // A notice must start on a clean line. It is also kept, because the JSON result lists the
        // notices as warnings.
        ClearProgress();
        notices_.push_back(text);
        PrintMessage(err_, text);
    }

    // Every notice, in order.
    const std::vector<std::string>& Notices() const { return notices_; }

    void ClearProgress()
    {
        if (!shown_)
            return;
        // A carriage return and the ANSI erase-to-end-of-line sequence wipe the progress text.
        // shown_ makes a second call a no-op.
        std::fputs("\r\033[K", err_);
        std::fflush(err_);
        shown_ = false;
    }

private:
    std::FILE* out_;
    std::FILE* err_;
    bool showProgress_;
    bool dryRun_;
    bool json_;
    bool shown_ = false;
    // When the last progress line was drawn, for the 100 ms throttle.
    std::chrono::steady_clock::time_point shownAt_ {};
    std::vector<std::string> notices_;
};

} // namespace

// Only reads the flags. An empty `to` is resolved later by RunPublish, which then falls back to
// the project's PublishTo.
PublishArguments ReadPublishArguments(const cli::CommandArguments& arguments)
{
    PublishArguments publish;
    publish.to = arguments.Value("--to");
    publish.dryRun = arguments.Has("--dry-run");
    publish.acceptHostKey = arguments.Value("--accept-host-key");
    publish.verify = arguments.Has("--verify");
    publish.shareDestination = arguments.Has("--share-destination");
    publish.json = arguments.Has("--json");
    return publish;
}

namespace {

// The password (and, for an address without a user, the login) for FTP and FTPS: from
// LEAFWRIGHT_PASSWORD, else from ~/.netrc, whose login and password go together and only to an
// address without a user or with that very user. False, with the reason printed, when there is
// none.
bool FindPassword(const PublishAddress& address, PublishConnection& connection, std::FILE* err)
{
    // A non-empty environment password wins and leaves connection.loginUser untouched.
    if (const char* password = std::getenv("LEAFWRIGHT_PASSWORD"); password && *password) {
        connection.password = password;
        return true;
    }
    const char* home = std::getenv("HOME");
    // Without HOME, the path becomes a relative ".netrc" in the current folder.
    const std::filesystem::path netrc = std::filesystem::path(home ? home : "") / ".netrc";
    const auto login = FindNetrcLogin(netrc, address.host, address.user);
    // Fails when no entry matches, when the entry's password is empty, or when neither the address
    // nor the entry names a user, since then no login would be known.
    if (!login || login->password.empty() || (address.user.empty() && login->login.empty())) {
        PrintMessage(err,
            "No password for user \"" + address.user + "\" on " + address.host + ": put it in \""
                + netrc.string() + "\" (machine " + address.host + " login " + address.user
                + " password ...) or in the environment variable LEAFWRIGHT_PASSWORD.");
        return false;
    }
    connection.password = login->password;
    connection.loginUser = login->login;
    return true;
}

// A dry run reports the plan's counts. A real publish reports result.sent and result.removed,
// which are what was actually done rather than the plan's sizes. If neither side has anything to
// send or remove, it says nothing changed.
void PrintOutcome(const PublishResult& result, const PublishAddress& address, bool dryRun, std::FILE* out)
{
    const PublishPlan& plan = result.plan;
    const std::string where = address.ToString();
    if (dryRun)
        PrintLine(out,
            "Would send " + Files(plan.send.size()) + " (" + Bytes(plan.sendBytes) + ") to " + where
                + ", remove " + Files(plan.remove.size()) + ", leave " + Files(plan.unchanged)
                + (plan.unchanged == 1 ? " as it is." : " as they are."));
    else if (plan.send.empty() && plan.remove.empty())
        PrintLine(out, "Nothing changed since the last publish to " + where + ".");
    else
        PrintLine(out,
            "Published to " + where + ": " + Files(result.sent) + " sent (" + Bytes(result.bytesSent) + "), "
                + Files(result.removed) + " removed, " + Files(plan.unchanged) + " unchanged.");
}

// The JSON object of publish --json.
std::string PublishJson(const std::string& project, const PublishResult& result,
    const PublishAddress& address, bool dryRun, const std::vector<std::string>& notices)
{
    // Builds a JSON array of strings by passing each item through `text` and quoting it with
    // JsonString; for example, paths a and b give ["a", "b"].
    const auto array = [](const auto& items, const auto& text) {
        std::string out;
        for (const auto& item : items)
            out += (out.empty() ? "" : ", ") + JsonString(text(item));
        return "[" + out + "]";
    };
    const auto same = [](const std::string& s) { return s; };
    const PublishPlan& plan = result.plan;
    std::string json = "{\"project\": " + JsonString(project) + ", \"to\": " + JsonString(address.ToString())
        + ", \"dryRun\": " + (dryRun ? "true" : "false") + ", \"filesSent\": " + std::to_string(result.sent)
        + ", \"bytesSent\": " + std::to_string(result.bytesSent) + ", \"filesRemoved\": "
        + std::to_string(result.removed) + ", \"filesUnchanged\": " + std::to_string(plan.unchanged)
        + ", \"warnings\": " + array(notices, same);
    // The per-path send and remove lists appear only for a dry run.
    if (dryRun)
        json += ", \"send\": " + array(plan.send, [](const SiteFile& f) { return f.path; })
            + ", \"remove\": " + array(plan.remove, same);
    return json + "}";
}

} // namespace

int RunPublish(const ProjectSettings& settings, const std::filesystem::path& dataFolder,
    const PublishArguments& arguments, std::FILE* out, std::FILE* err, bool showProgress, std::string* json)
{
    // Binds a reference to whichever string is chosen; both outlive this call.
    const std::string& addressText = arguments.to.empty() ? settings.PublishTo : arguments.to;
    if (addressText.empty()) {
        PrintMessage(err,
            "The project \"" + settings.ProjectName
                + "\" has no publishing address: give one with --to ADDRESS (sftp://user@host/folder, "
                  "ftps://..., ftp://... or a folder).");
        return kError;
    }
    if (settings.OutputLocation.empty()) {
        PrintMessage(err, "The project \"" + settings.ProjectName + "\" has no output folder to publish.");
        return kError;
    }
    CliPublishReporter reporter(out, err, showProgress, arguments);
    try {
        const PublishAddress address = ParsePublishAddress(addressText);
        PublishConnection connection;
        connection.acceptHostKey = arguments.acceptHostKey;
        // An extra CA file for FTPS is taken only when SSL_CERT_FILE is set and non-empty.
        if (const char* ca = std::getenv("SSL_CERT_FILE"); ca && *ca)
            connection.caFile = ca;
        // Only FTP and FTPS outside a dry run look up a password, so a dry run needs no
        // credentials. Returning here, before PublishSite, leaves *json untouched.
        if (!arguments.dryRun
            && (address.scheme == PublishScheme::Ftp || address.scheme == PublishScheme::Ftps)
            && !FindPassword(address, connection, err))
            return kError;
        PublishOptions options;
        options.manifestFolder = PublishManifestFolder(dataFolder);
        options.leaveOut = ProgramFilesOf(dataFolder);
        options.project = settings.ProjectName;
        options.shareDestination = arguments.shareDestination;
        options.verify = arguments.verify;
        options.dryRun = arguments.dryRun;
        const PublishResult result
            = PublishSite(settings.OutputLocation, address, connection, options, reporter);
        // Cleared before the outcome is printed, so the summary or JSON never shares the progress
        // line.
        reporter.ClearProgress();
        // Produces one of three outputs: the text summary, the JSON string handed back through
        // `json`, or that JSON printed on `out`.
        if (!arguments.json)
            PrintOutcome(result, address, arguments.dryRun, out);
        else if (json)
            *json = PublishJson(settings.ProjectName, result, address, arguments.dryRun, reporter.Notices());
        else
            PrintLine(out,
                PublishJson(settings.ProjectName, result, address, arguments.dryRun, reporter.Notices()));
        return kDone;
    } catch (const PublishError& e) {
        reporter.ClearProgress();
        PrintMessage(err, e.what());
        // For an unknown SSH host key, it also prints the option with the key's fingerprint, so
        // the next run can accept it.
        if (e.fault() == PublishFault::UnknownHostKey)
            PrintMessage(err, "To accept it, publish again with --accept-host-key " + e.fingerprint());
        return kError;
    } catch (const std::exception& e) {
        reporter.ClearProgress();
        PrintMessage(err, e.what());
        return kError;
    }
}
