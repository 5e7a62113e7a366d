/*
 * Names upload temporaries, finds the SSH folder and picks the transport for an address. Folder
 * destinations use FolderTransport directly. Every other scheme goes through the table of the
 * leafwright_net module, which is loaded on first need and kept.
 */
#include "publish/PublishTransport.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/random.h>
#include <unistd.h>

#include "base/HexText.h"
#include "base/PrivateModule.h"
#include "publish/FolderTransport.h"
#include "publish/PublishError.h"
#include "publish/PublishNetwork.h"

namespace leafwright {

std::string UploadTemporaryName(const std::string& path)
{
    // The temporary stays in the file's own folder: "img/a.png" becomes "img/.a.png.<16 hex
    // digits>.leafwright-upload", and "index.html" becomes ".index.html.<16 hex
    // digits>.leafwright-upload".
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    std::uint64_t random = 0;
    // A short read from getrandom counts as a failure, as an error does.
    if (::getrandom(&random, sizeof random, 0) != sizeof random)
        throw PublishError(PublishFault::Local,
            std::string("Cannot make a name for a temporary file: ") + std::strerror(errno));
    return path.substr(0, start) + "." + path.substr(start) + "."
        + HexText(std::string_view(reinterpret_cast<const char*>(&random), sizeof random))
        + ".leafwright-upload";
}

std::filesystem::path SshFolder(const PublishConnection& connection)
{
    if (!connection.sshFolder.empty())
        return connection.sshFolder;
    const char* home = std::getenv("HOME");
    // An unset or empty HOME falls back to the user's password entry, and failing that to "/".
    if ((!home || !*home))
        if (const passwd* pw = ::getpwuid(::getuid()))
            home = pw->pw_dir;
    return std::filesystem::path(home ? home : "/") / ".ssh";
}

std::unique_ptr<PublishTransport> MakePublishTransport(
    const PublishAddress& address, const PublishConnection& connection, const std::atomic<bool>* cancel)
{
    // Folder destinations never load the network module.
    if (address.scheme == PublishScheme::Folder)
        return std::make_unique<FolderTransport>(address.path, cancel);
    return LoadPublishNetwork().makeTransport(address, connection, cancel);
}

const PublishNetwork& LoadPublishNetwork()
{
    try {
        // Tried again on the next call when the module could not be loaded.
        static const PublishNetwork& network
            = *static_cast<const PublishNetwork*>(ModuleSymbol("leafwright_net", kPublishNetworkSymbol));
        return network;
    } catch (const PublishError&) {
        throw;
    } catch (const LeafwrightError& e) {
        throw PublishError(PublishFault::Local, e.what());
    }
}

} // namespace leafwright
