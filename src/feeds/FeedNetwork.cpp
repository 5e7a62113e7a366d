#include "feeds/FeedNetwork.h"

#include <algorithm>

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
    const auto startsWith = [&address](std::string_view scheme) {
        return address.size() > scheme.size()
            && std::equal(scheme.begin(), scheme.end(), address.begin(), [](char s, char a) {
                   return s == (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a);
               });
    };
    const std::size_t hostAt = startsWith("http://") ? 7 : startsWith("https://") ? 8 : 0;
    return hostAt != 0 && address[hostAt] != '/';
}

FetchAnswer FetchFeed(
    const std::string& address, const FetchValidators& validators, const FetchLimits& limits)
{
    const FeedNetwork* network = nullptr;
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
    return Network().parse(document, address, encoding);
}

} // namespace leafwright
