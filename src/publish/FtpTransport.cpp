/*
 * Publishes over FTP or FTPS with one reused libcurl handle. Reset builds the handle with
 * timeouts, login, TLS and callbacks. Connect logs in at the login folder; Upload, Remove,
 * FolderExists and Sizes call it first when no handle exists. Each upload reads the file into
 * memory, stores it under its temporary name and renames it with RNFR/RNTO after the transfer.
 * Deletes and size lookups run as requests that move no data and make no folders. ThrowCurlFailure
 * turns curl codes and the server's last reply into PublishError kinds, and the cancel flag is
 * checked between files and during transfers.
 */
#include "publish/FtpTransport.h"

#include <curl/curl.h>
#include <mutex>

#include "base/PercentEncoding.h"
#include "publish/PublishError.h"
#include "publish/PublishFiles.h"

namespace leafwright {

namespace {

    void InitCurl()
    {
        // curl_global_init has to run once before any handle is made; call_once gives every
        // transport a single shared call.
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    }

    // A path's segments written for a URL, the slashes between them kept: every byte but the
    // unreserved ones (letters, digits, "-", ".", "_" and "~") as %XX, as libcurl escapes them.
    std::string EscapePath(const std::string& path)
    {
        // The predicate names the bytes kept as they are; '/' is kept besides the unreserved set
        // so the folders stay apart: "my page.html" becomes "my%20page.html".
        return PercentEncode(path, [](unsigned char u) {
            return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-'
                || u == '.' || u == '_' || u == '~' || u == '/';
        });
    }

    struct Source {
        const std::string* data;
        std::size_t offset = 0;
    };

    std::size_t ReadSource(char* buffer, std::size_t size, std::size_t count, void* user)
    {
        auto* source = static_cast<Source*>(user);
        // Gives no more than curl's buffer holds and no more than what is left; a return of 0 at
        // the end tells curl the upload is complete.
        const std::size_t n = std::min(size * count, source->data->size() - source->offset);
        std::copy_n(source->data->data() + source->offset, n, buffer);
        source->offset += n;
        return n;
    }

    // Keeps the server's last reply line. Only what comes in is looked at, so the password
    // we send never passes through here.
    int KeepReply(CURL*, curl_infotype type, char* data, std::size_t size, void* user)
    {
        // Only CURLINFO_HEADER_IN, the server's reply lines, is kept; a reply of several lines
        // leaves its last nonblank one, and 0 is the return curl requires.
        if (type == CURLINFO_HEADER_IN) {
            std::string line(data, size);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            if (!line.empty())
                *static_cast<std::string*>(user) = line;
        }
        return 0;
    }

    // A path's folder (empty at the top) and its file name.
    std::pair<std::string, std::string> SplitPath(const std::string& path)
    {
        // Splits at the last slash: "a/b/c.html" gives "a/b" and "c.html"; a name with no slash
        // has the top, an empty folder.
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos)
            return { std::string(), path };
        return { path.substr(0, slash), path.substr(slash + 1) };
    }

    std::size_t Discard(char*, std::size_t size, std::size_t count, void*)
    {
        // Takes any body curl receives, such as a listing, so curl does not print it to standard
        // output; returning the full size tells curl all was taken.
        return size * count;
    }

    // Stops a transfer under way when the user cancels, so a large file does not hold them.
    int CheckCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        const auto* cancel = static_cast<const std::atomic<bool>*>(user);
        // A nonzero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK, which
        // ThrowCurlFailure turns into a cancellation; with no flag it never cancels.
        return cancel && cancel->load() ? 1 : 0;
    }

    bool IsRetryable(CURLcode code, long reply)
    {
        // These codes mean the link or a data connection failed rather than the server refusing,
        // and ThrowCurlFailure reports them as Connection faults; every other code is a Server
        // fault unless the reply code matches below.
        switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_FTP_ACCEPT_FAILED:
        case CURLE_FTP_ACCEPT_TIMEOUT:
        case CURLE_FTP_CANT_GET_HOST:
        case CURLE_FTP_WEIRD_PASV_REPLY:
        case CURLE_FTP_WEIRD_227_FORMAT:
        case CURLE_FTP_WEIRD_SERVER_REPLY:
        case CURLE_SSL_CONNECT_ERROR:
            return true;
        default:
            // 421 closing, 425 can't open data connection, 426 transfer aborted
            return reply == 421 || reply == 425 || reply == 426;
        }
    }

} // namespace

FtpTransport::FtpTransport(
    PublishAddress address, PublishConnection connection, const std::atomic<bool>* cancel)
    : address_(std::move(address))
    , connection_(std::move(connection))
    , cancel_(cancel)
    , errorBuffer_(CURL_ERROR_SIZE + 1, '\0')
{
    InitCurl();
}

FtpTransport::~FtpTransport()
{
    if (curl_)
        curl_easy_cleanup(static_cast<CURL*>(curl_));
}

void FtpTransport::ThrowIfCancelled() const
{
    if (cancel_ && cancel_->load())
        throw PublishError(
            PublishFault::Cancelled, "Publishing to " + address_.ToString() + " was cancelled.");
}

void FtpTransport::Reset()
{
    // The old handle is cleaned up first, which closes its connection, so Connect always starts
    // from a new login.
    if (curl_)
        curl_easy_cleanup(static_cast<CURL*>(curl_));
    CURL* curl = curl_easy_init();
    curl_ = curl;
    // curl_ is set before the null check, so a failed init leaves it null and the next call goes
    // through Connect again.
    if (!curl)
        throw PublishError(PublishFault::Local, "Cannot start a connection to " + address_.ToString());
    // One timeout bounds connecting, each server reply and a stall: with 30 it allows 30 s to
    // connect and aborts a transfer below 1 byte/s for 30 s.
    const long timeout = connection_.timeoutSeconds;
    // NOSIGNAL keeps curl from using signals for its timeouts, which matters when transfers run on
    // a thread of their own.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer_.data());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeout);
    // A stalled transfer: less than one byte a second for the timeout.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeout);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
    // LoginUser() returns a temporary, but curl copies string options, so passing its c_str() here
    // is enough.
    curl_easy_setopt(curl, CURLOPT_USERNAME, LoginUser().c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, connection_.password.c_str());
    // Stores make the missing folders on the way to their file and try the change of folder again
    // when making one fails.
    curl_easy_setopt(curl, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR_RETRY));
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, KeepReply);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &lastReply_);
    // Verbose output must be on for the debug callback to be called at all; KeepReply then keeps
    // only incoming lines.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    // Only the ftp scheme is allowed, so a built URL cannot lead curl to another protocol.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckCancel);
    // curl takes a plain void*, so const is cast away; CheckCancel only reads the flag.
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel_));
    // Turning progress on is what makes curl call CheckCancel during transfers.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    if (address_.scheme == PublishScheme::Ftps) {
        // CURLUSESSL_ALL requires TLS on both the control and the data connection and fails with
        // CURLE_USE_SSL_FAILED when the server cannot give it.
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        // With no CA file, curl verifies against its default certificate store.
        if (!connection_.caFile.empty())
            curl_easy_setopt(curl, CURLOPT_CAINFO, connection_.caFile.c_str());
    }
}

std::string FtpTransport::LoginUser() const
{
    if (!address_.user.empty())
        return address_.user;
    return connection_.loginUser.empty() ? "anonymous" : connection_.loginUser;
}

std::string FtpTransport::ServerUrl() const
{
    const std::string host
        = address_.host.find(':') != std::string::npos ? "[" + address_.host + "]" : address_.host;
    return "ftp://" + host + ":" + std::to_string(address_.EffectivePort()) + "/";
}

std::string FtpTransport::FolderUrl(const std::string& folder) const
{
    std::string url = ServerUrl();
    // A path from the server's root starts with an escaped slash; "~" is the login folder.
    std::string base = address_.path;
    // Path "/www" with folder "blog" gives ".../%2F/www/blog/", "~/www" gives ".../www/blog/", and
    // "~" gives ".../blog/".
    if (base == "~" || base == "~/")
        base.clear();
    else if (base.starts_with("~/"))
        base.erase(0, 2);
    else if (base.starts_with('/'))
        url += "%2F";
    std::string path = base;
    if (!folder.empty())
        path += (path.empty() || path.ends_with('/') ? "" : "/") + folder;
    url += EscapePath(path);
    // With an empty base and folder the URL is the server's, which already ends with '/'.
    if (!url.ends_with('/'))
        url += '/';
    return url;
}

void FtpTransport::ThrowCurlFailure(int code, const std::string& action, const std::string& path)
{
    const auto curlCode = static_cast<CURLcode>(code);
    // An abort by the cancel callback throws Cancelled here; if the flag is not set, the failure
    // goes on to the general handling.
    if (curlCode == CURLE_ABORTED_BY_CALLBACK)
        ThrowIfCancelled();
    long reply = 0;
    // The last FTP reply code, left 0 when there was none.
    curl_easy_getinfo(static_cast<CURL*>(curl_), CURLINFO_RESPONSE_CODE, &reply);
    std::string reason = errorBuffer_.c_str();
    if (reason.empty())
        reason = curl_easy_strerror(curlCode);
    // The server's own line is added only to 4xx and 5xx replies, the refusals.
    if (!lastReply_.empty() && reply >= 400)
        reason += " (the server said: " + lastReply_ + ")";
    const std::string where = address_.ToString();
    // The buffer is cleared and registered again so that this text does not show up in a later
    // failure; after assign the string's storage may have moved.
    errorBuffer_.assign(CURL_ERROR_SIZE + 1, '\0');
    curl_easy_setopt(static_cast<CURL*>(curl_), CURLOPT_ERRORBUFFER, errorBuffer_.data());

    if (curlCode == CURLE_LOGIN_DENIED)
        throw PublishError(PublishFault::Login,
            "The server " + where + " refused the login of user \"" + LoginUser() + "\": " + reason);
    if (curlCode == CURLE_USE_SSL_FAILED)
        throw PublishError(
            PublishFault::Login, "The server " + where + " does not offer TLS (ftps://): " + reason);
    if (curlCode == CURLE_PEER_FAILED_VERIFICATION || curlCode == CURLE_SSL_CACERT_BADFILE)
        throw PublishError(PublishFault::Login,
            "The certificate of " + where + " could not be verified: " + reason
                + ". If the host uses a certificate of its own, give it in SSL_CERT_FILE.");
    // Retryable codes become Connection faults; everything else here is the server refusing.
    const PublishFault fault = IsRetryable(curlCode, reply) ? PublishFault::Connection : PublishFault::Server;
    // 452 and 552 are the FTP replies for storage space that has run out.
    if (reply == 452 || reply == 552)
        reason += ": the server has no room left";
    // "Cannot connect to ftp://...", "Cannot send "a.html" on ftp://...".
    throw PublishError(
        fault, "Cannot " + action + (path.empty() ? " " : " \"" + path + "\" on ") + where + ": " + reason);
}

void FtpTransport::Connect()
{
    ThrowIfCancelled();
    Reset();
    CURL* curl = static_cast<CURL*>(curl_);
    // Logging in is all: the destination's folder may not exist before the first publish.
    const std::string url = ServerUrl();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // NOBODY makes the request log in without a transfer; it is cleared again because the handle
    // is reused for stores.
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
    if (rc != CURLE_OK)
        ThrowCurlFailure(rc, "connect to", "");
}

void FtpTransport::Upload(std::span<const UploadItem> items, const std::function<void(std::size_t)>& starting,
    const std::function<void(std::size_t)>& confirmed)
{
    // The handle is made on first use, so Upload works without an earlier Connect.
    if (!curl_)
        Connect();
    for (std::size_t i = 0; i < items.size(); ++i) {
        ThrowIfCancelled();
        // starting fires before the store, so an index can start and then fail without ever being
        // confirmed.
        starting(i);
        const UploadItem& item = items[i];
        try {
            Store(item);
        } catch (const PublishError& e) {
            // A refused file leaves no temporary behind; after a dropped connection the next
            // publish removes it.
            if (e.fault() == PublishFault::Server)
                RemoveQuietly(item.temporary);
            throw;
        }
        confirmed(i);
    }
}

void FtpTransport::Store(const UploadItem& item)
{
    CURL* curl = static_cast<CURL*>(curl_);
    // Only the temporary's file name is used, so it lands in the target's folder: target
    // "a/b.html" with temporary "a/.b.tmp" stores ".b.tmp" in "a/".
    const auto [folder, name] = SplitPath(item.path);
    const std::string temp = SplitPath(item.temporary).second;
    // The whole file is read into memory; source points into data, which lives until the perform
    // has finished.
    const std::string data = ReadSiteFile(item.source);
    Source source { &data };
    const std::string url = FolderUrl(folder) + EscapePath(temp);
    // After the store curl stands in the file's folder: the rename needs bare names.
    curl_slist* rename = curl_slist_append(nullptr, ("RNFR " + temp).c_str());
    rename = curl_slist_append(rename, ("RNTO " + name).c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadSource);
    curl_easy_setopt(curl, CURLOPT_READDATA, &source);
    // The size tells curl in advance how many bytes the upload carries.
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(data.size()));
    // POSTQUOTE commands run only after a successful transfer, so a failed store never renames.
    curl_easy_setopt(curl, CURLOPT_POSTQUOTE, rename);
    lastReply_.clear();
    const CURLcode rc = curl_easy_perform(curl);
    // The options are reset after each perform because the handle is reused: a left POSTQUOTE
    // would point at the freed list and run again on the next request.
    curl_easy_setopt(curl, CURLOPT_POSTQUOTE, nullptr);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
    curl_slist_free_all(rename);
    if (rc != CURLE_OK)
        ThrowCurlFailure(rc, "send", item.path);
}

void FtpTransport::RemoveQuietly(const std::string& path) noexcept
{
    // Errors are swallowed so that the failure Upload rethrows is the original one.
    try {
        Remove(path);
    } catch (const std::exception&) {
    }
}

int FtpTransport::LookWithoutTransfer(const std::string& url, curl_slist* commands)
{
    CURL* curl = static_cast<CURL*>(curl_);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTQUOTE, commands);
    // Making no folder keeps a look at a missing folder from creating it; the setting for stores
    // is restored after the perform.
    curl_easy_setopt(curl, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR_NONE));
    lastReply_.clear();
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_POSTQUOTE, nullptr);
    curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(curl, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR_RETRY));
    return rc;
}

void FtpTransport::Remove(const std::string& path)
{
    if (!curl_)
        Connect();
    ThrowIfCancelled();
    const auto [folder, name] = SplitPath(path);
    // DELE names the file bare because it runs in the folder of the URL.
    curl_slist* remove = curl_slist_append(nullptr, ("DELE " + name).c_str());
    const auto rc = static_cast<CURLcode>(LookWithoutTransfer(FolderUrl(folder), remove));
    curl_slist_free_all(remove);
    long reply = 0;
    curl_easy_getinfo(static_cast<CURL*>(curl_), CURLINFO_RESPONSE_CODE, &reply);
    // 550: no such file (or folder) any more, which is what removing it wants.
    if (rc != CURLE_OK && !(reply == 550 && (rc == CURLE_QUOTE_ERROR || rc == CURLE_REMOTE_ACCESS_DENIED)))
        ThrowCurlFailure(rc, "remove", path);
}

bool FtpTransport::FolderExists()
{
    if (!curl_)
        Connect();
    const auto rc = static_cast<CURLcode>(LookWithoutTransfer(FolderUrl(""), nullptr));
    // Being refused or not finding the folder when changing into it means the folder is missing;
    // any other failure throws.
    if (rc == CURLE_REMOTE_ACCESS_DENIED || rc == CURLE_REMOTE_FILE_NOT_FOUND)
        return false;
    if (rc != CURLE_OK)
        ThrowCurlFailure(rc, "look at the folder of", "");
    return true;
}

std::vector<std::optional<std::uint64_t>> FtpTransport::Sizes(std::span<const std::string> paths)
{
    if (!curl_)
        Connect();
    CURL* curl = static_cast<CURL*>(curl_);
    std::vector<std::optional<std::uint64_t>> sizes;
    for (const std::string& path : paths) {
        ThrowIfCancelled();
        const auto [folder, name] = SplitPath(path);
        // A request for the file with no body asks only its size; when the server gives none the
        // size stays -1 and is reported as nullopt, like a missing file.
        const auto rc
            = static_cast<CURLcode>(LookWithoutTransfer(FolderUrl(folder) + EscapePath(name), nullptr));
        curl_off_t size = -1;
        if (rc == CURLE_OK)
            curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
        else if (rc != CURLE_REMOTE_ACCESS_DENIED && rc != CURLE_REMOTE_FILE_NOT_FOUND)
            ThrowCurlFailure(rc, "look at", path);
        sizes.push_back(
            size >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(size)) : std::nullopt);
    }
    return sizes;
}

} // namespace leafwright
