/*
 * Uploads, removes and checks files on an SSH server through the SFTP protocol, version 3, which
 * it speaks itself over a libssh channel: it builds the packets in out_, and reads the answers
 * from in_. Connect runs in a fixed order: socket, SSH session, host key check against
 * known_hosts, login, then the SFTP handshake. Upload, Remove, FolderExists and Sizes each connect
 * first when there is no channel. Upload keeps many files in flight and matches each answer to its
 * request by id. Each file is written under a temporary name and then renamed onto its final one,
 * so the final name only ever holds a complete file.
 */
#include "publish/SftpTransport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libssh/libssh.h>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "publish/Digest.h"
#include "publish/KnownHosts.h"
#include "publish/PublishError.h"
#include "publish/PublishFiles.h"

namespace leafwright {

namespace {

    // Packet types and flags of the SSH file transfer protocol, version 3.
    constexpr char FXP_INIT = 1, FXP_VERSION = 2, FXP_OPEN = 3, FXP_CLOSE = 4, FXP_WRITE = 6, FXP_REMOVE = 13,
                   FXP_MKDIR = 14, FXP_STAT = 17, FXP_RENAME = 18, FXP_STATUS = 101, FXP_HANDLE = 102,
                   FXP_ATTRS = 105;
    // 200 may not fit a plain char, so it is cast; the byte sent is still 200.
    constexpr char FXP_EXTENDED = static_cast<char>(200);
    constexpr std::uint32_t FXF_WRITE = 0x02, FXF_CREAT = 0x08, FXF_EXCL = 0x20;
    constexpr std::uint32_t ATTR_SIZE = 0x01, ATTR_UIDGID = 0x02, ATTR_PERMISSIONS = 0x04;
    constexpr std::uint32_t FX_OK = 0, FX_NO_SUCH_FILE = 2;

    // A file of 70000 bytes goes out as three writes of 32768, 32768 and 2464 bytes.
    constexpr std::size_t kChunk = 32768; // the data of one write request
    constexpr std::size_t kMaxJobs = 32; // files in flight together
    // Bounds the length field of an incoming packet, so a corrupt length cannot make ReadPacket
    // wait for or buffer an absurd amount.
    constexpr std::size_t kMaxPacket = 1 << 20;

    // Big-endian, as SFTP wants: 0x01020304 becomes the bytes 01 02 03 04.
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

    // A length-prefixed string: "ab" becomes 00 00 00 02 'a' 'b'.
    void PutString(std::string& out, std::string_view s)
    {
        PutU32(out, static_cast<std::uint32_t>(s.size()));
        out.append(s);
    }

    // An attribute block that carries only the permission bits.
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
        std::uint64_t U64()
        {
            const std::uint64_t high = U32();
            // The high word is read first, matching PutU64.
            return high << 32 | U32();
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
        // Written as a subtraction from the size, so a huge length from the server cannot overflow
        // the check.
        void Need(std::size_t n) const
        {
            if (data_.size() - pos_ < n)
                throw PublishError(PublishFault::Connection, "The SFTP server sent a packet cut short.");
        }
        std::string_view data_;
        std::size_t pos_ = 0;
    };

    // Used as the SSH login when the address names no user: the account's name first, then $USER,
    // else empty.
    std::string LocalUserName()
    {
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name)
            return pw->pw_name;
        const char* user = std::getenv("USER");
        return user ? user : "";
    }

    // ssh_init runs once per process, however many transports connect and from whichever threads.
    void InitLibssh()
    {
        static std::once_flag once;
        std::call_once(once, [] { ssh_init(); });
    }

    // Host key algorithms in OpenSSH's order, those of the key types known_hosts holds for the
    // host first: the server then shows the key on record rather than one of another type,
    // which would count as a changed key.
    std::string HostKeyAlgorithms(const std::vector<std::string>& knownTypes)
    {
        // With knownTypes {"ssh-rsa"}, order becomes rsa-sha2-512, rsa-sha2-256, then all six
        // again. The loop below keeps only first occurrences, so the list is
        // "rsa-sha2-512,rsa-sha2-256,ssh-ed25519,ecdsa-sha2-nistp256,ecdsa-sha2-nistp384,ecdsa-sha2-nistp521".
        const std::vector<std::string> all { "ssh-ed25519", "ecdsa-sha2-nistp256", "ecdsa-sha2-nistp384",
            "ecdsa-sha2-nistp521", "rsa-sha2-512", "rsa-sha2-256" };
        std::vector<std::string> order;
        for (const std::string& type : knownTypes)
            for (const std::string& algorithm : all)
                if (algorithm == type || (type == "ssh-rsa" && algorithm.starts_with("rsa-sha2-")))
                    order.push_back(algorithm);
        order.insert(order.end(), all.begin(), all.end());
        std::string list;
        for (std::size_t i = 0; i < order.size(); ++i)
            if (std::find(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(i), order[i])
                == order.begin() + static_cast<std::ptrdiff_t>(i))
                list += (list.empty() ? "" : ",") + order[i];
        return list;
    }

    // Deleters, so libssh's key and text are freed on every path, including the throws in
    // CheckHostKey.
    struct KeyFree {
        void operator()(ssh_key key) const noexcept { ssh_key_free(key); }
    };
    using KeyOwner = std::unique_ptr<ssh_key_struct, KeyFree>;
    struct TextFree {
        void operator()(char* text) const noexcept { ssh_string_free_char(text); }
    };
    using TextOwner = std::unique_ptr<char, TextFree>;

    // A socket connected to `address` within `timeoutSeconds`, in blocking mode; none, with
    // the reason in `error`, when the address does not answer.
    FileDescriptor ConnectTo(const addrinfo& address, int timeoutSeconds, int& error)
    {
        // The socket is non-blocking, so connect can be bounded by poll's timeout; it is switched
        // back to blocking below, for libssh.
        FileDescriptor fd(::socket(
            address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address.ai_protocol));
        if (fd.get() < 0) {
            error = errno;
            return fd;
        }
        if (::connect(fd.get(), address.ai_addr, address.ai_addrlen) != 0 && errno != EINPROGRESS) {
            error = errno;
            return FileDescriptor();
        }
        pollfd p { fd.get(), POLLOUT, 0 };
        int soError = 0;
        socklen_t soLength = sizeof soError;
        // When poll times out, the || stops before getsockopt, soError stays 0, and the error
        // becomes ETIMEDOUT.
        if (::poll(&p, 1, timeoutSeconds * 1000) != 1
            || ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &soError, &soLength) != 0 || soError != 0) {
            error = soError != 0 ? soError : ETIMEDOUT;
            return FileDescriptor();
        }
        ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
        return fd;
    }

    // Asked for a key file's passphrase: there is none to give (such keys go through the agent).
    int NoPassphrase(const char*, char*, std::size_t, int, int, void*)
    {
        // Returning failure makes importing a passphrase-protected key fail, instead of prompting.
        return -1;
    }

    // Offers the key files of `folder` that exist, until the server accepts one; each refused
    // one is added to `tried`.
    bool LogInWithKeyFiles(
        ssh_session session, const std::filesystem::path& folder, std::vector<std::string>& tried)
    {
        // Tried in this order; an unreadable or refused key moves on to the next one.
        // SSH_AUTH_ERROR (a broken session, not a refusal) stops the loop.
        for (const char* name : { "id_ed25519", "id_ecdsa", "id_rsa" }) {
            const std::filesystem::path file = folder / name;
            std::error_code ec;
            if (!std::filesystem::is_regular_file(file, ec))
                continue;
            ssh_key read = nullptr;
            const int imported
                = ssh_pki_import_privkey_file(file.c_str(), nullptr, NoPassphrase, nullptr, &read);
            const KeyOwner key(read);
            if (imported != SSH_OK) {
                tried.push_back(
                    "\"" + file.string() + "\" (unreadable or locked by a passphrase: add it to ssh-agent)");
                continue;
            }
            const int rc = ssh_userauth_publickey(session, nullptr, key.get());
            if (rc == SSH_AUTH_SUCCESS)
                return true;
            tried.push_back("\"" + file.string() + "\"");
            if (rc == SSH_AUTH_ERROR)
                break;
        }
        return false;
    }

    std::string StatusText(std::uint32_t code, const std::string& message)
    {
        if (!message.empty())
            return message;
        // Indexed by the SFTP status code, 0 to 8. A code past the table prints as a number; the
        // server's own message wins when it sent one.
        static const char* const names[] = { "OK", "end of file", "No such file", "Permission denied",
            "Failure", "Bad message", "No connection", "Connection lost", "Operation unsupported" };
        return code < std::size(names) ? names[code] : "error " + std::to_string(code);
    }

} // namespace

// One file of an Upload from its open to its rename. data holds the whole file, read when it is
// opened; handle is the server's answer to the open.
struct SftpTransport::Job {
    std::size_t index = 0;
    std::string data;
    std::string temp;
    std::string final;
    std::string handle;
    int pending = 0; // requests of this file that await their answer
};

struct SftpTransport::Request {
    // Open, the writes, the close (counted as Write), RemoveOld and Rename arrive in that order
    // for each file. The kind decides what the answer means in TakeAnswer.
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
    // Disconnect is noexcept, so destruction never throws.
    Disconnect();
}

std::string SftpTransport::Where() const
{
    // The address without its path, as used in messages.
    PublishAddress host = address_;
    host.path.clear();
    return host.ToString();
}

void SftpTransport::SessionFree::operator()(ssh_session_struct* session) const noexcept
{
    // Disconnects before freeing; the socket itself stays with socket_.
    ssh_disconnect(session);
    ssh_free(session);
}

void SftpTransport::ChannelFree::operator()(ssh_channel_struct* channel) const noexcept
{
    ssh_channel_free(channel);
}

void SftpTransport::Disconnect() noexcept
{
    // The channel goes before the session that owns it, and the session before the socket it uses.
    // madeFolders_ is cleared, so after a reconnect MakeFolders asks for the folders again.
    channel_.reset();
    session_.reset();
    socket_ = FileDescriptor();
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

void SftpTransport::ThrowSshFailure(const std::string& what) const
{
    const char* message = session_ ? ssh_get_error(session_.get()) : nullptr;
    std::string reason = message && *message ? message : "the connection ended";
    // "imeout" matches both "Timeout" and "timeout" in libssh's text.
    if (reason.find("imeout") != std::string::npos)
        reason = "no answer within " + std::to_string(connection_.timeoutSeconds) + " s";
    throw PublishError(PublishFault::Connection, what + " " + Where() + ": " + reason);
}

void SftpTransport::Connect()
{
    // Starts from nothing, so a reconnect after a dropped connection leaves no stale buffers or
    // half-read packets.
    Disconnect();
    InitLibssh();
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
    // Each resolved address (IPv4 and IPv6 alike) is tried until one connects. lastError keeps the
    // reason from the last one that failed, and ECONNREFUSED stands in when no address was tried.
    for (addrinfo* a = found; a && socket_.get() < 0; a = a->ai_next)
        socket_ = ConnectTo(*a, connection_.timeoutSeconds, lastError);
    ::freeaddrinfo(found);
    if (socket_.get() < 0)
        throw PublishError(PublishFault::Connection,
            "Cannot connect to " + Where() + ": " + std::strerror(lastError != 0 ? lastError : ECONNREFUSED));
}

void SftpTransport::StartSession()
{
    session_.reset(ssh_new());
    if (!session_)
        throw PublishError(
            PublishFault::Local, "Cannot start an SSH session for " + Where() + ": out of memory");
    ssh_session session = session_.get();
    const std::string user = address_.user.empty() ? LocalUserName() : address_.user;
    const std::filesystem::path knownHosts = SshFolder(connection_) / "known_hosts";
    // Key types on record in the user's known_hosts and then the system one; they move those
    // algorithms to the front of the list.
    std::vector<std::string> knownTypes = KnownHostKeyTypes(knownHosts, address_.KnownHostsName());
    for (std::string& type : KnownHostKeyTypes("/etc/ssh/ssh_known_hosts", address_.KnownHostsName()))
        knownTypes.push_back(std::move(type));
    const std::string algorithms = HostKeyAlgorithms(knownTypes);
    const long timeout = connection_.timeoutSeconds;
    const bool no = false;
    // The session uses the socket and leaves closing it to its owner, socket_.
    socket_t fd = socket_.get();
    // SSH_OPTIONS_FD hands libssh the socket that is already connected, so it does not connect on
    // its own.
    ssh_options_set(session, SSH_OPTIONS_FD, &fd);
    ssh_options_set(session, SSH_OPTIONS_HOST, address_.host.c_str());
    ssh_options_set(session, SSH_OPTIONS_USER, user.c_str());
    ssh_options_set(session, SSH_OPTIONS_TIMEOUT, &timeout);
    // Turning PROCESS_CONFIG off keeps ssh config files from changing the host, user or algorithms
    // set here.
    ssh_options_set(session, SSH_OPTIONS_PROCESS_CONFIG, &no);
    ssh_options_set(session, SSH_OPTIONS_HOSTKEYS, algorithms.c_str());
    if (ssh_connect(session) == SSH_OK)
        return;
    const std::string reason = ssh_get_error(session);
    // No common method is no dropped connection: trying again can't help.
    if (reason.find("no match for method") != std::string::npos
        || reason.find("kex error") != std::string::npos)
        throw PublishError(PublishFault::Handshake,
            "The server " + Where() + " and Leafwright have no SSH key exchange method in common: " + reason);
    ThrowSshFailure("Cannot open an SSH session with");
}

void SftpTransport::CheckHostKey()
{
    ssh_key shown = nullptr;
    const int got = ssh_get_server_publickey(session_.get(), &shown);
    const KeyOwner key(shown);
    char* exported = nullptr;
    // The key is exported to base64 and decoded back to its raw blob; the fingerprint and the
    // known_hosts checks all work on that blob.
    const int rc = got == SSH_OK ? ssh_pki_export_pubkey_base64(key.get(), &exported) : SSH_ERROR;
    const TextOwner base64(exported);
    std::string blob;
    if (rc != SSH_OK || !Base64Decode(base64.get(), blob))
        ThrowSshFailure("Cannot read the host key of");
    const std::string fingerprint = HostKeyFingerprint(blob);
    const std::string name = address_.KnownHostsName();
    const std::filesystem::path knownHosts = SshFolder(connection_) / "known_hosts";

    // The user's and the system's known_hosts are both asked, and their answers merged into one
    // status.
    const HostKeyStatus status = CombinedHostKeyStatus(
        CheckKnownHost(knownHosts, name, blob), CheckKnownHost("/etc/ssh/ssh_known_hosts", name, blob));
    if (status == HostKeyStatus::Known)
        return;
    // An unknown host is trusted only when the caller gave exactly its fingerprint; it is then
    // written to the user's known_hosts. A changed or revoked key never gets here.
    if (status == HostKeyStatus::Unknown && !connection_.acceptHostKey.empty()
        && connection_.acceptHostKey == fingerprint) {
        AddKnownHost(knownHosts, name, blob);
        return;
    }
    ThrowBadHostKey(status, fingerprint, KeyTypeOfBlob(blob), knownHosts);
}

// Throws only, in three forms: a given fingerprint that does not match, an unknown host, or a
// changed or revoked key. The fingerprint travels with the error, so the caller can offer to
// accept it.
void SftpTransport::ThrowBadHostKey(HostKeyStatus status, const std::string& fingerprint,
    const std::string& type, const std::filesystem::path& knownHosts) const
{
    const std::string name = address_.KnownHostsName();
    if (status == HostKeyStatus::Unknown && !connection_.acceptHostKey.empty())
        throw PublishError(PublishFault::UnknownHostKey,
            "The host key fingerprint " + connection_.acceptHostKey
                + " that was given to accept does not match the " + type + " key of " + Where()
                + ", whose fingerprint is " + fingerprint + ". Nothing was added to \"" + knownHosts.string()
                + "\".",
            fingerprint);
    if (status == HostKeyStatus::Unknown)
        throw PublishError(PublishFault::UnknownHostKey,
            "The host " + name + " of " + Where() + " is not in \"" + knownHosts.string() + "\". Its " + type
                + " key has the fingerprint " + fingerprint
                + ". If that is the server's key, accept it to add the host.",
            fingerprint);
    throw PublishError(PublishFault::ChangedHostKey,
        "The host " + name + " of " + Where() + " shows "
            + (status == HostKeyStatus::Revoked ? "a revoked " + type + " key (" + fingerprint + ")"
                                                : "another " + type + " key (" + fingerprint + ") than \""
                        + knownHosts.string() + "\" holds for it")
            + ". Someone may be in the way; if the server was reinstalled, remove its old key (ssh-keygen -R "
              "'"
            + name + "') and publish again.",
        fingerprint);
}

void SftpTransport::Authenticate()
{
    ssh_session session = session_.get();
    // The "none" method first: some servers let a user in without any credential.
    if (ssh_userauth_none(session, nullptr) == SSH_AUTH_SUCCESS)
        return;
    std::vector<std::string> tried;
    const char* agentSocket = std::getenv("SSH_AUTH_SOCK");
    // The agent is asked only when allowed and SSH_AUTH_SOCK names a socket. Either way, the key
    // files follow.
    if (connection_.useAgent && agentSocket && *agentSocket) {
        tried.push_back("the SSH agent");
        if (ssh_userauth_agent(session, nullptr) == SSH_AUTH_SUCCESS)
            return;
    }
    const std::filesystem::path folder = SshFolder(connection_);
    if (LogInWithKeyFiles(session, folder, tried))
        return;
    ThrowLoginRefused(address_.user.empty() ? LocalUserName() : address_.user, folder, tried);
}

void SftpTransport::ThrowLoginRefused(
    const std::string& user, const std::filesystem::path& folder, const std::vector<std::string>& tried) const
{
    std::string list;
    // Joins the tried methods: {A, B, C} reads "A, B and C", and {A} reads just "A".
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
    channel_.reset(ssh_channel_new(session_.get()));
    if (!channel_ || ssh_channel_open_session(channel_.get()) != SSH_OK)
        ThrowSshFailure("Cannot open a channel to");
    if (ssh_channel_request_subsystem(channel_.get(), "sftp") != SSH_OK)
        ThrowSshFailure("Cannot start SFTP on");
    // FXP_INIT carries no request id: a length of 5 (the type byte and the version word), then the
    // version 3 we speak.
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
    // The server's version number is skipped. After it come pairs of extension name and data until
    // the packet ends; only posix-rename is looked for.
    version.U32();
    posixRename_ = false;
    while (!version.AtEnd()) {
        const std::string name = version.String();
        version.String();
        if (name == "posix-rename@openssh.com")
            posixRename_ = true;
    }
}

// "~" or "~/" mean the login's starting folder, and a path under "~/" is made relative to it. A
// base of "~/www" and the path "a/b.html" give "www/a/b.html"; a base of "/srv/site/" gives
// "/srv/site/a/b.html".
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

// Only queues the packet in out_; nothing goes out until Flush. The length covers the type byte
// and the 4-byte id, so a 10-byte payload is framed with a length of 15.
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
    // ssh_channel_write may take less than it is given, so the loop goes on from the offset it
    // reached, at most 1 MiB per call.
    while (sent < out_.size()) {
        const int rc = ssh_channel_write(channel_.get(), out_.data() + sent,
            static_cast<std::uint32_t>(std::min<std::size_t>(out_.size() - sent, 1 << 20)));
        if (rc == SSH_ERROR)
            ThrowSshFailure("The connection dropped while sending to");
        sent += static_cast<std::size_t>(rc);
    }
    out_.clear();
}

std::string SftpTransport::ReadPacket()
{
    for (;;) {
        const std::size_t have = in_.size() - inPos_;
        if (have >= 4) {
            // The first 4 bytes are the length of the packet. The packet is returned without them,
            // so it starts with its type byte.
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
        // Bytes already handed out are dropped before reading more, so in_ holds only what is
        // still unread.
        in_.erase(0, inPos_);
        inPos_ = 0;
        char buffer[65536];
        const int rc = ssh_channel_read_timeout(
            channel_.get(), buffer, sizeof buffer, 0, connection_.timeoutSeconds * 1000);
        // A read of 0 bytes is either the server's end of stream or the timeout passing; SSH_AGAIN
        // just loops and reads again.
        if (rc > 0)
            in_.append(buffer, static_cast<std::size_t>(rc));
        else if (rc == 0 && ssh_channel_is_eof(channel_.get()))
            throw PublishError(PublishFault::Connection, "The server " + Where() + " closed the connection.");
        else if (rc == 0)
            throw PublishError(PublishFault::Connection,
                "The connection dropped while waiting for " + Where() + ": no answer within "
                    + std::to_string(connection_.timeoutSeconds) + " s");
        else if (rc != SSH_AGAIN)
            ThrowSshFailure("The connection dropped while waiting for");
    }
}

void SftpTransport::MakeFolders(std::span<const UploadItem> items)
{
    // Every folder from the destination's own down, shallow before deep; a folder that exists
    // already makes its request fail, which is fine. A folder that could not be made shows up
    // when its first file can't be written.
    std::vector<std::string> folders;
    auto want = [&](const std::string& folder) {
        // madeFolders_ remembers the folders of this connection, so a later Upload over it asks
        // for none twice.
        if (!folder.empty() && folder != "/" && folder != "." && madeFolders_.insert(folder).second)
            folders.push_back(folder);
    };
    const std::string base = RemotePath("");
    // Every ancestor of the base: "/srv/site" wants "/srv", then "/srv/site". The search starts at
    // index 1, so a leading '/' yields no empty folder.
    for (std::size_t slash = base.find('/', 1); slash != std::string::npos; slash = base.find('/', slash + 1))
        want(base.substr(0, slash));
    want(base);
    // Each folder of each item, shallow first: "docs/img/a.png" wants "docs" and then "docs/img",
    // both under the base.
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
    // Exactly one answer per MKDIR is read and then discarded, which keeps the stream in step for
    // the requests that follow.
    for (std::size_t i = 0; i < folders.size(); ++i)
        ReadPacket();
}

void SftpTransport::Upload(std::span<const UploadItem> items,
    const std::function<void(std::size_t)>& starting, const std::function<void(std::size_t)>& confirmed)
{
    if (!channel_)
        Connect();
    MakeFolders(items);

    Batch batch;
    // Each turn opens files up to kMaxJobs, sends everything queued, then handles exactly one
    // answer. Answers drive the next steps, so requests of many files overlap.
    while (batch.done < items.size()) {
        ThrowIfCancelled();
        OpenNextFiles(items, batch, starting);
        Flush();
        TakeAnswer(batch, confirmed);
    }
}

void SftpTransport::OpenNextFiles(
    std::span<const UploadItem> items, Batch& batch, const std::function<void(std::size_t)>& starting)
{
    while (batch.jobs.size() < kMaxJobs && batch.next < items.size()) {
        const UploadItem& item = items[batch.next];
        // starting comes before the file is read and opened; confirmed (in TakeAnswer) only once
        // its rename succeeded.
        starting(batch.next);
        // operator[] creates the job under its item index, which is also the key its requests
        // carry.
        Job& job = batch.jobs[batch.next];
        job.index = batch.next++;
        job.data = ReadSiteFile(item.source);
        job.final = RemotePath(item.path);
        // Written under the temporary name; the final name is replaced only by the rename once all
        // data is confirmed.
        job.temp = RemotePath(item.temporary);
        std::string payload;
        PutString(payload, job.temp);
        // Exclusive: a name that exists already, a planted link above all, is never written through.
        PutU32(payload, FXF_WRITE | FXF_CREAT | FXF_EXCL);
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
    // The answer is consumed even when no request is waiting for it; it goes unanswered and the
    // loop simply reads the next one.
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
    // pending counts answers still due for this file; it reaching 0 marks the end of a phase: all
    // writes and the close, or the remove and the rename.
    --job.pending;

    switch (request.kind) {
    case Request::Kind::Open:
        if (type != FXP_HANDLE)
            ThrowFileFailure(job, "create a file beside", code, message);
        job.handle = packet.String();
        // The open's answer brings the handle, so the writes can only be queued now.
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
        // With plain rename, pending is 2, so the file counts as done only after both the remove's
        // answer and the rename's.
        if (job.pending == 0) {
            confirmed(job.index);
            batch.jobs.erase(job.index);
            ++batch.done;
        }
        break;
    }
}

// A file of 70000 bytes queues three writes and one close, so pending goes from 0 to 4. An empty
// file gets only the close, and pending goes to 1.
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
    // The close is counted as a Write, so the rename waits until the server has acknowledged the
    // close too.
    batch.waiting[Send(FXP_CLOSE, payload)] = Request { Request::Kind::Write, job.index };
    ++job.pending;
}

void SftpTransport::StartRename(Batch& batch, Job& job)
{
    std::string payload;
    // posix-rename replaces the final name in one step. Plain SFTP version 3 rename does not
    // replace an existing target, so the old file is removed first and its answer is ignored.
    if (posixRename_) {
        PutString(payload, "posix-rename@openssh.com");
        PutString(payload, job.temp);
        PutString(payload, job.final);
        batch.waiting[Send(FXP_EXTENDED, payload)] = Request { Request::Kind::Rename, job.index };
        // Set rather than added: pending is 0 here, since StartRename only runs once the writes
        // and the close are all answered.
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

// Any answer that is not a status packet throws; otherwise the status code, after skipping the id.
std::uint32_t SftpTransport::StatusOf(const std::string& bytes) const
{
    PacketReader packet(bytes);
    if (packet.Byte() != FXP_STATUS)
        throw PublishError(
            PublishFault::Connection, "The SFTP server of " + Where() + " answered out of turn.");
    packet.U32();
    return packet.U32();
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
    const std::uint32_t code = StatusOf(bytes);
    // A file that is already gone counts as removed. The packet is read again only to get the
    // server's message for the error.
    if (code != FX_OK && code != FX_NO_SUCH_FILE) {
        PacketReader packet(bytes);
        packet.Byte();
        packet.U32();
        packet.U32();
        const std::string message = packet.AtEnd() ? std::string() : packet.String();
        throw PublishError(PublishFault::Server,
            "Cannot remove \"" + RemotePath(path) + "\" on " + Where() + ": " + StatusText(code, message));
    }
}

// The size in an FXP_ATTRS answer when it describes a thing of `wantType` (S_IFREG, S_IFDIR);
// nothing for a status (no such file) or another type.
std::optional<std::uint64_t> SftpTransport::SizeOfAttributes(
    const std::string& bytes, std::uint32_t wantType) const
{
    PacketReader packet(bytes);
    // A status answer (no such file, or any other code) means no size; StatusOf still throws when
    // the answer is neither kind.
    if (packet.Byte() != FXP_ATTRS) {
        StatusOf(bytes);
        return std::nullopt;
    }
    packet.U32();
    const std::uint32_t flags = packet.U32();
    // The attribute fields come in flag order: size, then uid and gid, then permissions. The type
    // sits in the S_IFMT bits of the permissions. A match whose size flag is absent gives 0.
    const std::uint64_t size = (flags & ATTR_SIZE) ? packet.U64() : 0;
    if (flags & ATTR_UIDGID) {
        packet.U32();
        packet.U32();
    }
    if (!(flags & ATTR_PERMISSIONS) || (packet.U32() & S_IFMT) != wantType)
        return std::nullopt;
    return size;
}

bool SftpTransport::FolderExists()
{
    if (!channel_)
        Connect();
    std::string payload;
    // An empty remote path is asked as ".", the login's starting folder.
    PutString(payload, RemotePath("").empty() ? "." : RemotePath(""));
    Send(FXP_STAT, payload);
    Flush();
    return SizeOfAttributes(ReadPacket(), S_IFDIR).has_value();
}

std::vector<std::optional<std::uint64_t>> SftpTransport::Sizes(std::span<const std::string> paths)
{
    if (!channel_)
        Connect();
    // Many questions in flight at once, each answer matched to its question by its id.
    std::vector<std::optional<std::uint64_t>> sizes(paths.size());
    std::map<std::uint32_t, std::size_t> waiting;
    std::size_t asked = 0;
    while (asked < paths.size() || !waiting.empty()) {
        ThrowIfCancelled();
        // At most 256 STATs are waiting at any time. Each turn tops them up, sends them, and takes
        // one answer.
        for (; asked < paths.size() && waiting.size() < 256; ++asked) {
            std::string payload;
            PutString(payload, RemotePath(paths[asked]));
            waiting[Send(FXP_STAT, payload)] = asked;
        }
        Flush();
        const std::string answer = ReadPacket();
        PacketReader packet(answer);
        packet.Byte();
        // An answer whose id is not waiting is skipped, so each slot of sizes is filled once, by
        // its own question.
        const auto found = waiting.find(packet.U32());
        if (found == waiting.end())
            continue;
        sizes[found->second] = SizeOfAttributes(answer, S_IFREG);
        waiting.erase(found);
    }
    return sizes;
}

} // namespace leafwright
