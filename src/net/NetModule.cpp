// The network module, leafwright_net.so: everything that needs libcurl, libxml2, libssh or
// libcrypto, loaded by the core the first time a feed is read or a site published (see
// base/PrivateModule.h). Its two tables are all it offers; their types are the core's.
#include "feeds/FeedNetwork.h"
#include "publish/FtpTransport.h"
#include "publish/PublishNetwork.h"
#include "publish/SftpTransport.h"

namespace leafwright {

std::unique_ptr<PublishTransport> MakeNetworkTransport(
    const PublishAddress& address, const PublishConnection& connection, const std::atomic<bool>* cancel)
{
    if (address.scheme == PublishScheme::Sftp)
        return std::make_unique<SftpTransport>(address, connection, cancel);
    return std::make_unique<FtpTransport>(address, connection, cancel);
}

} // namespace leafwright

extern "C" {

__attribute__((visibility("default"))) extern const leafwright::FeedNetwork LeafwrightFeedNetwork;
const leafwright::FeedNetwork LeafwrightFeedNetwork { &leafwright::DownloadFeed,
    &leafwright::ParseFeedDocument };

__attribute__((visibility("default"))) extern const leafwright::PublishNetwork LeafwrightPublishNetwork;
const leafwright::PublishNetwork LeafwrightPublishNetwork { &leafwright::MakeNetworkTransport,
    &leafwright::NewSha256Engine };

} // extern "C"
