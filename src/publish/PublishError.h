#pragma once

#include <string>

#include "base/LeafwrightError.h"

namespace leafwright {

enum class PublishFault {
    Connection, // the connection failed or dropped: worth another try
    Login, // the server refused the user, the password or every key
    Handshake, // the SSH server and we share no key exchange, cipher or host key method
    UnknownHostKey, // the SSH host is not in known_hosts; fingerprint() is its key's
    ChangedHostKey, // the SSH host shows another key than known_hosts holds: never go on
    Server, // the server refused a file (no space, no permission, ...)
    Local, // a file or folder on this machine
    Cancelled, // the user stopped the publish
    SharedDestination, // another project publishes to this destination; the user must agree
};

// A failure of publishing. The text names the address, file or host at fault and the server's
// or the system's reason; it never holds a password.
class PublishError : public LeafwrightError {
public:
    PublishError(PublishFault fault, const std::string& message, std::string fingerprint = {})
        : LeafwrightError(message)
        , fault_(fault)
        , fingerprint_(std::move(fingerprint))
    {
    }

    PublishFault fault() const noexcept { return fault_; }
    bool Retryable() const noexcept { return fault_ == PublishFault::Connection; }
    // The server's host key fingerprint ("SHA256:..."), set for UnknownHostKey and ChangedHostKey.
    const std::string& fingerprint() const noexcept { return fingerprint_; }

private:
    PublishFault fault_;
    std::string fingerprint_;
};

} // namespace leafwright
