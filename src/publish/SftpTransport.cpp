#include "publish/SftpTransport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libssh2.h>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "publish/KnownHosts.h"
#include "publish/PublishError.h"
#include "publish/PublishFiles.h"

namespace leafwright {

namespace {

    // Packet types and flags of the SSH file transfer protocol, version 3.
    constexpr char FXP_INIT = 1, FXP_VERSION = 2, FXP_OPEN = 3, FXP_CLOSE = 4, FXP_WRITE = 6, FXP_REMOVE = 13,
                   FXP_MKDIR = 14, FXP_RENAME = 18, FXP_STATUS = 101, FXP_HANDLE = 102;
    constexpr char FXP_EXTENDED = static_cast<char>(200);
    constexpr std::uint32_t FXF_WRITE = 0x02, FXF_CREAT = 0x08, FXF_TRUNC = 0x10;
    constexpr std::uint32_t ATTR_PERMISSIONS = 0x04;
    constexpr std::uint32_t FX_OK = 0, FX_NO_SUCH_FILE = 2;

    constexpr std::size_t kChunk = 32768; // the data of one write request
    constexpr std::size_t kMaxJobs = 32; // files in flight together
    constexpr std::size_t kMaxPacket = 1 << 20;

    void PutU32(std::string& out, std::uint32_t v)
    {
        const char bytes[4] = { static_cast<char>(v >> 24), static_cast<char>(v >> 16),
            static_cast<char>(v >> 8), static_cast<char>(v) };
        out.append(bytes, 4);
    }

    void PutU64(std::string& out, std::uint64_t v)
    {
        PutU32(out, static_cast<std::uint32_t>(v >> 32));
        PutU32(out, static_cast<std::uint32_t>(v));
    }

    void PutString(std::string& out, std::string_view s)
    {
        PutU32(out, static_cast<std::uint32_t>(s.size()));
        out.append(s);
    }

    void PutMode(std::string& out, std::uint32_t mode)
    {
        PutU32(out, ATTR_PERMISSIONS);
        PutU32(out, mode);
    }

    // Reads the fields of one packet; a packet too short for what it should hold is the
    // server's fault and ends the connection.
    class PacketReader {
    public:
        // `data` must outlive the reader.
        explicit PacketReader(std::string_view data)
            : data_(data)
        {
        }
        bool AtEnd() const { return pos_ >= data_.size(); }
        std::uint8_t Byte()
        {
            Need(1);
            return static_cast<std::uint8_t>(data_[pos_++]);
        }
        std::uint32_t U32()
        {
            Need(4);
            const auto* p = reinterpret_cast<const unsigned char*>(data_.data() + pos_);
            pos_ += 4;
            return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
        }
        std::string String()
        {
            const std::uint32_t n = U32();
            Need(n);
            std::string s(data_.substr(pos_, n));
            pos_ += n;
            return s;
        }

    private:
        void Need(std::size_t n) const
        {
            if (data_.size() - pos_ < n)
                throw PublishError(PublishFault::Connection, "The SFTP server sent a packet cut short.");
        }
        std::string_view data_;
        std::size_t pos_ = 0;
    };

    std::string LocalUserName()
    {
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name)
            return pw->pw_name;
        const char* user = std::getenv("USER");
        return user ? user : "";
    }

    void InitLibssh2()
    {
        static std::once_flag once;
        std::call_once(once, [] { libssh2_init(0); });
    }

    // OpenSSH's order: the host's ed25519 key is the one users' known_hosts most often hold.
    // Only names this libssh2 knows are given: version 1.10 copies overlapping memory when it
    // drops an unknown one from the list.
    void PreferHostKeyTypes(LIBSSH2_SESSION* session)
    {
        const char** supported = nullptr;
        const int count = libssh2_session_supported_algs(session, LIBSSH2_METHOD_HOSTKEY, &supported);
        if (count <= 0)
            return;
        std::string list;
        for (const char* name : { "ssh-ed25519", "ecdsa-sha2-nistp256", "ecdsa-sha2-nistp384",
                 "ecdsa-sha2-nistp521", "rsa-sha2-512", "rsa-sha2-256", "ssh-rsa" })
            for (int i = 0; i < count; ++i)
                if (std::strcmp(supported[i], name) == 0)
                    list += (list.empty() ? "" : ",") + std::string(name);
        libssh2_free(session, supported);
        if (!list.empty())
            libssh2_session_method_pref(session, LIBSSH2_METHOD_HOSTKEY, list.c_str());
    }

    // A socket connected to `address` within `timeoutSeconds`, in blocking mode; -1 with the
    // reason in `error` when the address does not answer.
    int ConnectTo(const addrinfo& address, int timeoutSeconds, int& error)
    {
        const int fd = ::socket(
            address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address.ai_protocol);
        if (fd < 0) {
            error = errno;
            return -1;
        }
        if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0 && errno != EINPROGRESS) {
            error = errno;
            ::close(fd);
            return -1;
        }
        pollfd p { fd, POLLOUT, 0 };
        int soError = 0;
        socklen_t soLength = sizeof soError;
        if (::poll(&p, 1, timeoutSeconds * 1000) != 1
            || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &soLength) != 0 || soError != 0) {
            error = soError != 0 ? soError : ETIMEDOUT;
            ::close(fd);
            return -1;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }

    // Offers the SSH agent's keys one after another until the server accepts one.
    bool LogInWithAgent(LIBSSH2_SESSION* session, const std::string& user)
    {
        LIBSSH2_AGENT* agent = libssh2_agent_init(session);
        bool accepted = false;
        if (agent && libssh2_agent_connect(agent) == 0 && libssh2_agent_list_identities(agent) == 0) {
            libssh2_agent_publickey* identity = nullptr;
            libssh2_agent_publickey* previous = nullptr;
            while (!accepted && libssh2_agent_get_identity(agent, &identity, previous) == 0) {
                accepted = libssh2_agent_userauth(agent, user.c_str(), identity) == 0;
                previous = identity;
            }
        }
        if (agent) {
            libssh2_agent_disconnect(agent);
            libssh2_agent_free(agent);
        }
        return accepted;
    }

    // Offers the key files of `folder` that exist, until the server accepts one; each refused
    // one is added to `tried`.
    bool LogInWithKeyFiles(LIBSSH2_SESSION* session, const std::string& user,
        const std::filesystem::path& folder, std::vector<std::string>& tried)
    {
        const auto userLength = static_cast<unsigned>(user.size());
        for (const char* name : { "id_ed25519", "id_ecdsa", "id_rsa" }) {
            const std::filesystem::path file = folder / name;
            std::error_code ec;
            if (!std::filesystem::is_regular_file(file, ec))
                continue;
            const int rc = libssh2_userauth_publickey_fromfile_ex(
                session, user.c_str(), userLength, nullptr, file.c_str(), "");
            if (rc == 0)
                return true;
            tried.push_back("\"" + file.string() + "\""
                + (rc == LIBSSH2_ERROR_FILE ? " (unreadable or locked by a passphrase: add it to ssh-agent)"
                                            : ""));
            if (rc == LIBSSH2_ERROR_SOCKET_DISCONNECT || rc == LIBSSH2_ERROR_SOCKET_RECV)
                break;
        }
        return false;
    }

    std::string StatusText(std::uint32_t code, const std::string& message)
    {
        if (!message.empty())
            return message;
        static const char* const names[] = { "OK", "end of file", "No such file", "Permission denied",
            "Failure", "Bad message", "No connection", "Connection lost", "Operation unsupported" };
        return code < std::size(names) ? names[code] : "error " + std::to_string(code);
    }

} // namespace

struct SftpTransport::Job {
    std::size_t index = 0;
    std::string data;
    std::string temp;
    std::string final;
    std::string handle;
    int pending = 0; // requests of this file that await their answer
};

struct SftpTransport::Request {
    enum class Kind { Open, Write, Rename, RemoveOld } kind;
    std::size_t job;
};

// The files of one Upload: those in flight by their index, and the requests that await their
// answer by id.
struct SftpTransport::Batch {
    std::map<std::size_t, Job> jobs;
    std::map<std::uint32_t, Request> waiting;
    std::size_t next = 0; // the first item not yet opened
    std::size_t done = 0; // items in place
};

SftpTransport::SftpTransport(
    PublishAddress address, PublishConnection connection, const std::atomic<bool>* cancel)
    : address_(std::move(address))
    , connection_(std::move(connection))
    , cancel_(cancel)
{
}

SftpTransport::~SftpTransport()
{
    Disconnect();
}

std::string SftpTransport::Where() const
{
    PublishAddress host = address_;
    host.path.clear();
    return host.ToString();
}

void SftpTransport::Disconnect() noexcept
{
    if (channel_) {
        libssh2_channel_free(channel_);
        channel_ = nullptr;
    }
    if (session_) {
        libssh2_session_set_timeout(session_, 2000);
        libssh2_session_disconnect(session_, "done");
        libssh2_session_free(session_);
        session_ = nullptr;
    }
    if (socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
    out_.clear();
    in_.clear();
    inPos_ = 0;
    madeFolders_.clear();
}

void SftpTransport::ThrowIfCancelled() const
{
    if (cancel_ && cancel_->load())
        throw PublishError(
            PublishFault::Cancelled, "Publishing to " + address_.ToString() + " was cancelled.");
}

void SftpTransport::ThrowSshFailure(const std::string& what, int rc)
{
    char* message = nullptr;
    int length = 0;
    if (session_)
        libssh2_session_last_error(session_, &message, &length, 0);
    std::string reason = message && length > 0 ? std::string(message, static_cast<std::size_t>(length))
                                               : "error " + std::to_string(rc);
    if (rc == LIBSSH2_ERROR_TIMEOUT)
        reason = "no answer within " + std::to_string(connection_.timeoutSeconds) + " s";
    throw PublishError(PublishFault::Connection, what + " " + Where() + ": " + reason);
}

void SftpTransport::Connect()
{
    Disconnect();
    InitLibssh2();
    ThrowIfCancelled();
    OpenSocket();
    StartSession();
    CheckHostKey();
    Authenticate();
    StartSftp();
}

void SftpTransport::OpenSocket()
{
    const std::string port = std::to_string(address_.EffectivePort());
    addrinfo hints {};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int rc = ::getaddrinfo(address_.host.c_str(), port.c_str(), &hints, &found); rc != 0)
        throw PublishError(PublishFault::Connection,
            "Cannot find the host \"" + address_.host + "\" of " + Where() + ": " + ::gai_strerror(rc));
    int lastError = 0;
    for (addrinfo* a = found; a && socket_ < 0; a = a->ai_next)
        socket_ = ConnectTo(*a, connection_.timeoutSeconds, lastError);
    ::freeaddrinfo(found);
    if (socket_ < 0)
        throw PublishError(PublishFault::Connection,
            "Cannot connect to " + Where() + ": " + std::strerror(lastError != 0 ? lastError : ECONNREFUSED));
}

void SftpTransport::StartSession()
{
    session_ = libssh2_session_init();
    if (!session_)
        throw PublishError(
            PublishFault::Local, "Cannot start an SSH session for " + Where() + ": out of memory");
    libssh2_session_set_blocking(session_, 1);
    libssh2_session_set_timeout(session_, connection_.timeoutSeconds * 1000L);
    PreferHostKeyTypes(session_);
    if (const int rc = libssh2_session_handshake(session_, socket_); rc != 0)
        ThrowSshFailure("Cannot open an SSH session with", rc);
}

void SftpTransport::CheckHostKey()
{
    std::size_t length = 0;
    int type = 0;
    const char* key = libssh2_session_hostkey(session_, &length, &type);
    if (!key || length == 0)
        ThrowSshFailure("Cannot read the host key of", LIBSSH2_ERROR_HOSTKEY_INIT);
    const std::string blob(key, length);
    const std::string fingerprint = HostKeyFingerprint(blob);
    const std::string name = address_.KnownHostsName();
    const std::filesystem::path knownHosts = SshFolder(connection_) / "known_hosts";

    HostKeyStatus status = CheckKnownHost(knownHosts, name, blob);
    if (status == HostKeyStatus::Unknown)
        status = CheckKnownHost("/etc/ssh/ssh_known_hosts", name, blob);
    switch (status) {
    case HostKeyStatus::Known:
        return;
    case HostKeyStatus::Unknown:
        if (!connection_.acceptHostKey.empty() && connection_.acceptHostKey == fingerprint) {
            AddKnownHost(knownHosts, name, blob);
            return;
        }
        throw PublishError(PublishFault::UnknownHostKey,
            "The host " + name + " of " + Where() + " is not in \"" + knownHosts.string() + "\". Its "
                + KeyTypeOfBlob(blob) + " key has the fingerprint " + fingerprint
                + ". If that is the server's key, accept it to add the host.",
            fingerprint);
    case HostKeyStatus::Changed:
    case HostKeyStatus::Revoked:
        break;
    }
    throw PublishError(PublishFault::ChangedHostKey,
        "The host " + name + " of " + Where() + " shows another " + KeyTypeOfBlob(blob) + " key ("
            + fingerprint + ") than \"" + knownHosts.string()
            + "\" holds for it, or a revoked one. Someone may be in the way; if the server was reinstalled, "
              "remove its old key (ssh-keygen -R '"
            + name + "') and publish again.",
        fingerprint);
}

void SftpTransport::Authenticate()
{
    const std::string user = address_.user.empty() ? LocalUserName() : address_.user;
    libssh2_userauth_list(session_, user.c_str(), static_cast<unsigned>(user.size()));
    if (libssh2_userauth_authenticated(session_))
        return;

    std::vector<std::string> tried;
    const char* agentSocket = std::getenv("SSH_AUTH_SOCK");
    if (connection_.useAgent && agentSocket && *agentSocket) {
        tried.push_back("the SSH agent");
        if (LogInWithAgent(session_, user))
            return;
    }
    const std::filesystem::path folder = SshFolder(connection_);
    if (LogInWithKeyFiles(session_, user, folder, tried))
        return;
    ThrowLoginRefused(user, folder, tried);
}

void SftpTransport::ThrowLoginRefused(
    const std::string& user, const std::filesystem::path& folder, const std::vector<std::string>& tried) const
{
    std::string list;
    for (std::size_t i = 0; i < tried.size(); ++i)
        list += (i == 0 ? "" : i + 1 == tried.size() ? " and " : ", ") + tried[i];
    throw PublishError(PublishFault::Login,
        "The server " + Where() + " refused the login of user \"" + user + "\": "
            + (tried.empty()
                    ? "no SSH agent is running and there is no key file id_ed25519, id_ecdsa or id_rsa in \""
                        + folder.string() + "\""
                    : "it accepted no key of " + list)
            + ".");
}

void SftpTransport::StartSftp()
{
    channel_ = libssh2_channel_open_session(session_);
    if (!channel_)
        ThrowSshFailure("Cannot open a channel to", libssh2_session_last_errno(session_));
    if (const int rc = libssh2_channel_subsystem(channel_, "sftp"); rc != 0)
        ThrowSshFailure("Cannot start SFTP on", rc);
    std::string init;
    PutU32(init, 5);
    init.push_back(FXP_INIT);
    PutU32(init, 3);
    out_ += init;
    Flush();
    const std::string versionPacket = ReadPacket();
    PacketReader version(versionPacket);
    if (version.Byte() != FXP_VERSION)
        throw PublishError(
            PublishFault::Connection, "The SFTP server of " + Where() + " did not answer as one.");
    version.U32();
    posixRename_ = false;
    while (!version.AtEnd()) {
        const std::string name = version.String();
        version.String();
        if (name == "posix-rename@openssh.com")
            posixRename_ = true;
    }
}

std::string SftpTransport::RemotePath(const std::string& path) const
{
    std::string base = address_.path;
    if (base == "~" || base == "~/")
        base.clear();
    else if (base.starts_with("~/"))
        base.erase(0, 2);
    if (base.empty())
        return path;
    if (path.empty())
        return base;
    return base.back() == '/' ? base + path : base + "/" + path;
}

std::uint32_t SftpTransport::Send(char type, const std::string& payload)
{
    const std::uint32_t id = nextId_++;
    PutU32(out_, static_cast<std::uint32_t>(payload.size() + 5));
    out_.push_back(type);
    PutU32(out_, id);
    out_ += payload;
    return id;
}

void SftpTransport::Flush()
{
    std::size_t sent = 0;
    while (sent < out_.size()) {
        const ssize_t rc = libssh2_channel_write(channel_, out_.data() + sent, out_.size() - sent);
        if (rc == LIBSSH2_ERROR_EAGAIN)
            continue;
        if (rc < 0)
            ThrowSshFailure("The connection dropped while sending to", static_cast<int>(rc));
        sent += static_cast<std::size_t>(rc);
    }
    out_.clear();
}

std::string SftpTransport::ReadPacket()
{
    for (;;) {
        const std::size_t have = in_.size() - inPos_;
        if (have >= 4) {
            const std::uint32_t length = PacketReader(std::string_view(in_).substr(inPos_, 4)).U32();
            if (length == 0 || length > kMaxPacket)
                throw PublishError(
                    PublishFault::Connection, "The SFTP server of " + Where() + " sent a bad packet.");
            if (have >= 4 + std::size_t(length)) {
                std::string packet = in_.substr(inPos_ + 4, length);
                inPos_ += 4 + std::size_t(length);
                return packet;
            }
        }
        in_.erase(0, inPos_);
        inPos_ = 0;
        char buffer[65536];
        const ssize_t rc = libssh2_channel_read(channel_, buffer, sizeof buffer);
        if (rc > 0)
            in_.append(buffer, static_cast<std::size_t>(rc));
        else if (rc == 0 && libssh2_channel_eof(channel_))
            throw PublishError(PublishFault::Connection, "The server " + Where() + " closed the connection.");
        else if (rc < 0 && rc != LIBSSH2_ERROR_EAGAIN)
            ThrowSshFailure("The connection dropped while waiting for", static_cast<int>(rc));
    }
}

void SftpTransport::MakeFolders(std::span<const UploadItem> items)
{
    // Every folder from the destination's own down, shallow before deep; a folder that exists
    // already makes its request fail, which is fine. A folder that could not be made shows up
    // when its first file can't be written.
    std::vector<std::string> folders;
    auto want = [&](const std::string& folder) {
        if (!folder.empty() && folder != "/" && folder != "." && madeFolders_.insert(folder).second)
            folders.push_back(folder);
    };
    const std::string base = RemotePath("");
    for (std::size_t slash = base.find('/', 1); slash != std::string::npos; slash = base.find('/', slash + 1))
        want(base.substr(0, slash));
    want(base);
    for (const UploadItem& item : items)
        for (std::size_t slash = item.path.find('/'); slash != std::string::npos;
             slash = item.path.find('/', slash + 1))
            want(RemotePath(item.path.substr(0, slash)));
    for (const std::string& folder : folders) {
        std::string payload;
        PutString(payload, folder);
        PutMode(payload, 0755);
        Send(FXP_MKDIR, payload);
    }
    Flush();
    for (std::size_t i = 0; i < folders.size(); ++i)
        ReadPacket();
}

void SftpTransport::Upload(
    std::span<const UploadItem> items, const std::function<void(std::size_t)>& confirmed)
{
    if (!channel_)
        Connect();
    MakeFolders(items);

    Batch batch;
    while (batch.done < items.size()) {
        ThrowIfCancelled();
        OpenNextFiles(items, batch);
        Flush();
        TakeAnswer(batch, confirmed);
    }
}

void SftpTransport::OpenNextFiles(std::span<const UploadItem> items, Batch& batch)
{
    while (batch.jobs.size() < kMaxJobs && batch.next < items.size()) {
        const UploadItem& item = items[batch.next];
        Job& job = batch.jobs[batch.next];
        job.index = batch.next++;
        job.data = ReadSiteFile(item.source);
        job.final = RemotePath(item.path);
        job.temp = RemotePath(UploadTemporaryName(item.path));
        std::string payload;
        PutString(payload, job.temp);
        PutU32(payload, FXF_WRITE | FXF_CREAT | FXF_TRUNC);
        PutMode(payload, 0644);
        batch.waiting[Send(FXP_OPEN, payload)] = Request { Request::Kind::Open, job.index };
        job.pending = 1;
    }
}

void SftpTransport::TakeAnswer(Batch& batch, const std::function<void(std::size_t)>& confirmed)
{
    const std::string bytes = ReadPacket();
    PacketReader packet(bytes);
    const std::uint8_t type = packet.Byte();
    const std::uint32_t id = packet.U32();
    const auto found = batch.waiting.find(id);
    if (found == batch.waiting.end())
        return; // an answer to nothing we asked: ignore it
    const Request request = found->second;
    batch.waiting.erase(found);
    Job& job = batch.jobs.at(request.job);
    std::uint32_t code = FX_OK;
    std::string message;
    if (type == FXP_STATUS) {
        code = packet.U32();
        if (!packet.AtEnd())
            message = packet.String();
    }
    --job.pending;

    switch (request.kind) {
    case Request::Kind::Open:
        if (type != FXP_HANDLE)
            ThrowFileFailure(job, "create a file beside", code, message);
        job.handle = packet.String();
        SendFileData(batch, job);
        break;
    case Request::Kind::Write:
        if (type != FXP_STATUS || code != FX_OK)
            ThrowFileFailure(job, "write", code, message);
        if (job.pending == 0)
            StartRename(batch, job);
        break;
    case Request::Kind::RemoveOld:
        break; // gone or never there: the rename that follows tells
    case Request::Kind::Rename:
        if (type != FXP_STATUS || code != FX_OK)
            ThrowFileFailure(job, "put in place", code, message);
        if (job.pending == 0) {
            confirmed(job.index);
            batch.jobs.erase(job.index);
            ++batch.done;
        }
        break;
    }
}

void SftpTransport::SendFileData(Batch& batch, Job& job)
{
    std::string payload;
    for (std::size_t offset = 0; offset < job.data.size(); offset += kChunk) {
        const std::size_t size = std::min(kChunk, job.data.size() - offset);
        payload.clear();
        PutString(payload, job.handle);
        PutU64(payload, offset);
        PutString(payload, std::string_view(job.data).substr(offset, size));
        batch.waiting[Send(FXP_WRITE, payload)] = Request { Request::Kind::Write, job.index };
        ++job.pending;
    }
    payload.clear();
    PutString(payload, job.handle);
    batch.waiting[Send(FXP_CLOSE, payload)] = Request { Request::Kind::Write, job.index };
    ++job.pending;
}

void SftpTransport::StartRename(Batch& batch, Job& job)
{
    std::string payload;
    if (posixRename_) {
        PutString(payload, "posix-rename@openssh.com");
        PutString(payload, job.temp);
        PutString(payload, job.final);
        batch.waiting[Send(FXP_EXTENDED, payload)] = Request { Request::Kind::Rename, job.index };
        job.pending = 1;
        return;
    }
    PutString(payload, job.final);
    batch.waiting[Send(FXP_REMOVE, payload)] = Request { Request::Kind::RemoveOld, job.index };
    payload.clear();
    PutString(payload, job.temp);
    PutString(payload, job.final);
    batch.waiting[Send(FXP_RENAME, payload)] = Request { Request::Kind::Rename, job.index };
    job.pending = 2;
}

void SftpTransport::ThrowFileFailure(
    const Job& job, const std::string& action, std::uint32_t code, const std::string& message) const
{
    throw PublishError(PublishFault::Server,
        "Cannot " + action + " \"" + job.final + "\" on " + Where() + ": " + StatusText(code, message));
}

void SftpTransport::Remove(const std::string& path)
{
    if (!channel_)
        Connect();
    ThrowIfCancelled();
    std::string payload;
    PutString(payload, RemotePath(path));
    Send(FXP_REMOVE, payload);
    Flush();
    const std::string bytes = ReadPacket();
    PacketReader packet(bytes);
    const std::uint8_t type = packet.Byte();
    packet.U32();
    if (type != FXP_STATUS)
        throw PublishError(
            PublishFault::Connection, "The SFTP server of " + Where() + " answered out of turn.");
    const std::uint32_t code = packet.U32();
    const std::string message = packet.AtEnd() ? std::string() : packet.String();
    if (code != FX_OK && code != FX_NO_SUCH_FILE)
        throw PublishError(PublishFault::Server,
            "Cannot remove \"" + RemotePath(path) + "\" on " + Where() + ": " + StatusText(code, message));
}

} // namespace leafwright
