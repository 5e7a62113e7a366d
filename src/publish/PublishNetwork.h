#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "publish/PublishTransport.h"

namespace leafwright {

// A SHA-256 in progress (see Sha256Stream).
class Sha256Engine {
public:
    virtual ~Sha256Engine() = default;
    virtual void Add(const void* data, std::size_t size) = 0;
    // The 32 raw bytes of everything added since the start or the last Finish; starts again.
    virtual std::string Finish() = 0;
};

// What the network module (leafwright_net, see net/NetModule.cpp) does for publishing: FTP and
// FTPS through libcurl, SFTP through libssh, SHA-256 through libcrypto. The core reaches them
// through MakePublishTransport and Sha256Stream, which load the module the first time they are
// used, so a program that never publishes never loads those libraries.
struct PublishNetwork {
    std::unique_ptr<PublishTransport> (*makeTransport)(
        const PublishAddress& address, const PublishConnection& connection, const std::atomic<bool>* cancel);
    std::unique_ptr<Sha256Engine> (*newSha256)();
};
inline constexpr const char* kPublishNetworkSymbol = "LeafwrightPublishNetwork";

// The module's side.
std::unique_ptr<PublishTransport> MakeNetworkTransport(
    const PublishAddress& address, const PublishConnection& connection, const std::atomic<bool>* cancel);
std::unique_ptr<Sha256Engine> NewSha256Engine();
// The HMAC-SHA1 of `bytes` under `key`: 20 raw bytes (the hash of a hashed known_hosts name).
std::string HmacSha1(std::string_view key, std::string_view bytes);

// The module's table, loaded on first use. Throws PublishError (PublishFault::Local) naming the
// module and the loader's reason when it cannot be loaded.
const PublishNetwork& LoadPublishNetwork();

} // namespace leafwright
