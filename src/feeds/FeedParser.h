#pragma once

#include <string>
#include <string_view>

#include "feeds/FeedItem.h"

namespace leafwright {

// Reads an RSS 2.0 (and 0.9x), RSS 1.0 (RDF) or Atom document and gives its items, latest first:
// sorted by date, newest first, when every item has one; in the document's order otherwise.
// At most kMaxFeedItems items are kept.
//
// The parser never reaches out: no network, no external entities or DTDs (nothing is loaded,
// local files included), and the internal entities a document declares are expanded only up to
// kMaxEntityText bytes per text. `encoding` (from the server's Content-Type, may be empty) is
// used only when the document cannot be read in the encoding it declares or defaults to.
// Relative item links are resolved against `address`; links that are not http or https are
// dropped and the item keeps its title.
// Throws LeafwrightError naming `address` and the parser's reason for a document that is not
// well-formed XML or not a feed.
// libxml2 is in the network module (FeedNetwork.h), which the first call loads; when it cannot
// be loaded this throws LeafwrightError saying why.
inline constexpr std::size_t kMaxFeedItems = 20;
inline constexpr std::size_t kMaxEntityText = 64 * 1024;
FeedItems ParseFeed(std::string_view document, const std::string& address, const std::string& encoding = {});

// A feed date: RFC 822 ("Tue, 15 Dec 2026 09:00:00 GMT", as RSS 2.0 writes them) or RFC 3339 /
// ISO 8601 ("2026-12-15T09:00:00+01:00", Atom and Dublin Core). Seconds since 1970 UTC, or
// nothing when the text is neither or names no real moment from 1900 to 9999 UTC: a field out
// of its range (31 April, 25 o'clock, a 60th second that is no leap second, a zone beyond
// 14 hours or with 60 minutes) makes no date rather than one the others carry into.
std::optional<std::int64_t> ParseFeedDate(std::string_view text);

// `link` made absolute against the feed's `base` address ("//host/x", "/x", "x" and "?q" forms),
// kept only when the result is http or https; empty otherwise. Blanks at both ends go, and
// spaces inside become %20.
std::string SafeLink(std::string_view link, std::string_view base);

} // namespace leafwright
