// Reading a downloaded feed, which anyone can write: arbitrary bytes as the document. No crash,
// no hang, and whatever the document holds, the HTML made from its items opens no tag of its
// own, forms no placeholder and links only to http or https addresses.

#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "base/LeafwrightError.h"
#include "feeds/FeedItemsHtml.h"
#include "feeds/FeedNetwork.h"
#include "feeds/FeedParser.h"

using namespace leafwright;

namespace {

// The text between `open` and `close` in `html`, for each occurrence.
void CheckBetween(const std::string& html, const std::string& open, const std::string& close, bool link)
{
    for (std::size_t at = html.find(open); at != std::string::npos; at = html.find(open, at + 1)) {
        const std::size_t start = at + open.size();
        const std::size_t end = html.find(close, start);
        FUZZ_CHECK(end != std::string::npos, "an item's element is not closed");
        const std::string inner = html.substr(start, end - start);
        FUZZ_CHECK(inner.find_first_of("<>\"%") == std::string::npos, "unescaped text in an item");
        if (link)
            FUZZ_CHECK(
                inner.rfind("http://", 0) == 0 || inner.rfind("https://", 0) == 0, "a link that is not http");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string document(reinterpret_cast<const char*>(data), size);
    leafwright::FeedItems items;
    try {
        items = leafwright::ParseFeedDocument(document, "http://fuzz.example/feeds/a.xml", "iso-8859-1");
    } catch (const LeafwrightError&) {
        return 0;
    }
    FUZZ_CHECK(items.size() <= leafwright::kMaxFeedItems, "too many items");
    for (const auto& item : items) {
        FUZZ_CHECK(!item.title.empty(), "an item without a title");
        FUZZ_CHECK(
            item.link.empty() || item.link.rfind("http://", 0) == 0 || item.link.rfind("https://", 0) == 0,
            "an unsafe link kept");
        // 1900-01-01 to 9999-12-31 UTC: a page never shows a five-digit year.
        FUZZ_CHECK(!item.date || (*item.date >= -2208988800 && *item.date <= 253402300799),
            "a date outside the years a page shows");
    }
    const std::string html = leafwright::FeedItemsHtml(items, leafwright::kMaxFeedItemsShown);
    CheckBetween(html, "<a href=\"", "\" rel=", true);
    CheckBetween(html, "rel=\"nofollow noopener\">", "</a>", false);
    CheckBetween(html, "<span>", "</span>", false);
    return 0;
}
