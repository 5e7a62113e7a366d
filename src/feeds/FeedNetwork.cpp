/*
 * Forms the core's side of the feed functions: it finds the network module's FeedNetwork table on
 * first use and forwards FetchFeed and ParseFeed to its function pointers, while it checks
 * addresses itself without loading anything.
 */
#include "feeds/FeedNetwork.h"

#include "base/AsciiCase.h"
#include "base/LeafwrightError.h"
#include "base/PrivateModule.h"
#include "feeds/FeedParser.h"

namespace leafwright {

namespace {

    const FeedNetwork& Network()
    {
        // Tried again on the next call when the module could not be loaded.
        static const FeedNetwork& network
            = *static_cast<const FeedNetwork*>(ModuleSymbol("leafwright_net", kFeedNetworkSymbol));
        return network;
    }

} // namespace

bool IsHttpAddress(const std::string& address)
{
    const std::string lower = ToLowerAscii(address.substr(0, 8));
    const std::size_t hostAt = lower.rfind("http://", 0) == 0 ? 7 : lower.rfind("https://", 0) == 0 ? 8 : 0;
    return hostAt != 0 && address.size() > hostAt && address[hostAt] != '/';
}

FetchAnswer FetchFeed(
    const std::string& address, const FetchValidators& validators, const FetchLimits& limits)
{
    const FeedNetwork* network = nullptr;
    // Only a LeafwrightError from loading becomes a Failed answer carrying its message; the
    // download reports its own failures through the answer.
    try {
        network = &Network();
    } catch (const LeafwrightError& e) {
        FetchAnswer failed;
        failed.error = e.what();
        return failed;
    }
    return network->download(address, validators, limits);
}

FeedItems ParseFeed(std::string_view document, const std::string& address, const std::string& encoding)
{
    // Unlike FetchFeed, a failure to load the module is not caught here and reaches the caller.
    return Network().parse(document, address, encoding);
}

} // namespace leafwright
