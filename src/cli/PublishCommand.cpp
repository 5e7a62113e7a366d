#include "cli/PublishCommand.h"

#include <cstdlib>

#include "publish/Netrc.h"
#include "publish/PublishError.h"
#include "publish/Publisher.h"

using namespace leafwright;

namespace {

constexpr int kDone = 0;
constexpr int kError = 2;

void PrintLine(std::FILE* stream, const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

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
    return std::to_string(count) + (count == 1 ? " file" : " files");
}

// Progress on a terminal as one line that updates in place, at most ten times a second.
class CliPublishReporter : public PublishReporter {
public:
    CliPublishReporter(std::FILE* out, std::FILE* err, bool showProgress, bool dryRun)
        : out_(out)
        , err_(err)
        , showProgress_(showProgress)
        , dryRun_(dryRun)
    {
    }
    ~CliPublishReporter() override { ClearProgress(); }

    void Planned(const PublishPlan& plan) override
    {
        if (!dryRun_)
            return;
        for (const SiteFile& file : plan.send)
            PrintLine(out_, "send\t" + file.path);
        for (const std::string& path : plan.remove)
            PrintLine(out_, "remove\t" + path);
    }

    void Progress(const PublishProgress& p) override
    {
        if (!showProgress_ || dryRun_ || p.filesTotal == 0)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (p.filesDone != p.filesTotal && now - shownAt_ < std::chrono::milliseconds(100))
            return;
        shownAt_ = now;
        std::fprintf(err_, "\r%zu/%zu files, %s of %s   ", p.filesDone, p.filesTotal,
            Bytes(p.bytesDone).c_str(), Bytes(p.bytesTotal).c_str());
        std::fflush(err_);
        shown_ = true;
    }

    void Notice(const std::string& text) override
    {
        ClearProgress();
        PrintLine(err_, text);
    }

    void ClearProgress()
    {
        if (!shown_)
            return;
        std::fputs("\r\033[K", err_);
        std::fflush(err_);
        shown_ = false;
    }

private:
    std::FILE* out_;
    std::FILE* err_;
    bool showProgress_;
    bool dryRun_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point shownAt_ {};
};

} // namespace

bool ParsePublishArguments(const std::vector<std::string>& words, PublishArguments& arguments,
    bool* publishAfterBuild, std::string& why)
{
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "--dry-run") {
            arguments.dryRun = true;
        } else if (word == "--verify") {
            arguments.verify = true;
        } else if (word == "--share-destination") {
            arguments.shareDestination = true;
        } else if (word == "--to" || word == "--accept-host-key") {
            if (i + 1 >= words.size()) {
                why = word + (word == "--to" ? " needs an address" : " needs a fingerprint (SHA256:...)");
                return false;
            }
            (word == "--to" ? arguments.to : arguments.acceptHostKey) = words[++i];
        } else if (word == "--publish" && publishAfterBuild) {
            *publishAfterBuild = true;
        } else {
            why = "unknown argument \"" + word + "\"";
            return false;
        }
    }
    return true;
}

namespace {

// The password (and, for an address without a user, the login) for FTP and FTPS: from
// LEAFWRIGHT_PASSWORD, else from ~/.netrc, whose login and password go together and only to an
// address without a user or with that very user. False, with the reason printed, when there is
// none.
bool FindPassword(const PublishAddress& address, PublishConnection& connection, std::FILE* err)
{
    if (const char* password = std::getenv("LEAFWRIGHT_PASSWORD"); password && *password) {
        connection.password = password;
        return true;
    }
    const char* home = std::getenv("HOME");
    const std::filesystem::path netrc = std::filesystem::path(home ? home : "") / ".netrc";
    const auto login = FindNetrcLogin(netrc, address.host, address.user);
    if (!login || login->password.empty() || (address.user.empty() && login->login.empty())) {
        PrintLine(err,
            "No password for user \"" + address.user + "\" on " + address.host + ": put it in \""
                + netrc.string() + "\" (machine " + address.host + " login " + address.user
                + " password ...) or in the environment variable LEAFWRIGHT_PASSWORD.");
        return false;
    }
    connection.password = login->password;
    connection.loginUser = login->login;
    return true;
}

void PrintOutcome(const PublishResult& result, const PublishAddress& address, bool dryRun, std::FILE* out)
{
    const PublishPlan& plan = result.plan;
    const std::string where = address.ToString();
    if (dryRun)
        PrintLine(out,
            "Would send " + Files(plan.send.size()) + " (" + Bytes(plan.sendBytes) + ") to " + where
                + ", remove " + Files(plan.remove.size()) + ", leave " + Files(plan.unchanged)
                + " as they are.");
    else if (plan.send.empty() && plan.remove.empty())
        PrintLine(out, "Nothing changed since the last publish to " + where + ".");
    else
        PrintLine(out,
            "Published to " + where + ": " + Files(result.sent) + " sent (" + Bytes(result.bytesSent) + "), "
                + Files(result.removed) + " removed, " + Files(plan.unchanged) + " unchanged.");
}

} // namespace

int RunPublish(const ProjectSettings& settings, const std::filesystem::path& dataFolder,
    const PublishArguments& arguments, std::FILE* out, std::FILE* err, bool showProgress)
{
    const std::string& addressText = arguments.to.empty() ? settings.PublishTo : arguments.to;
    if (addressText.empty()) {
        PrintLine(err,
            "The project \"" + settings.ProjectName
                + "\" has no publishing address: give one with --to ADDRESS (sftp://user@host/folder, "
                  "ftps://..., ftp://... or a folder).");
        return kError;
    }
    if (settings.OutputLocation.empty()) {
        PrintLine(err, "The project \"" + settings.ProjectName + "\" has no output folder to publish.");
        return kError;
    }
    CliPublishReporter reporter(out, err, showProgress, arguments.dryRun);
    try {
        const PublishAddress address = ParsePublishAddress(addressText);
        PublishConnection connection;
        connection.acceptHostKey = arguments.acceptHostKey;
        if (const char* ca = std::getenv("SSL_CERT_FILE"); ca && *ca)
            connection.caFile = ca;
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
        reporter.ClearProgress();
        PrintOutcome(result, address, arguments.dryRun, out);
        return kDone;
    } catch (const PublishError& e) {
        reporter.ClearProgress();
        PrintLine(err, e.what());
        if (e.fault() == PublishFault::UnknownHostKey)
            PrintLine(err, "To accept it, publish again with --accept-host-key " + e.fingerprint());
        return kError;
    } catch (const std::exception& e) {
        reporter.ClearProgress();
        PrintLine(err, e.what());
        return kError;
    }
}
