/*
 * Tests for reading news feeds: parsing RSS, RDF and Atom text into items, reading dates, making
 * links safe, filling the %RSSITEMS% token with HTML, downloading feeds from a local test server,
 * and keeping copies in a cache folder. Parser tests read fixture files through Fixture and
 * compare items through ExpectItems, which turns each date into UTC text with Iso. Download tests
 * share one FeedServer for the whole suite, while each test gets its own cache folder. The server
 * keeps request counts for the whole run, so download tests compare counts with earlier ones or
 * use query strings of their own.
 */
#include <gtest/gtest.h>

#include <regex>

#include "TestSupport.h"
#include "base/LeafwrightError.h"
#include "feeds/FeedCache.h"
#include "feeds/FeedFetcher.h"
#include "feeds/FeedItemsHtml.h"
#include "feeds/FeedParser.h"
#include "feeds/FeedReader.h"

using namespace leafwright;
namespace fs = std::filesystem;

namespace {

// Folder of the test data, taken from the LEAFWRIGHT_TEST_DATA macro; Fixture looks under its
// feeds subfolder.
const std::string kData = LEAFWRIGHT_TEST_DATA;

// A fixture as the server sends it from port 8000.
std::string Fixture(const std::string& name)
{
    return std::regex_replace(ReadBytes(kData + "/feeds/" + name), std::regex("@PORT@"), "8000");
}

// Gives one text per date so the tables can hold plain strings: "-" when there is no date,
// otherwise the UTC time to the second, for example 1797327000 as 2026-12-15T09:30:00Z.
std::string Iso(std::optional<std::int64_t> seconds)
{
    if (!seconds)
        return "-";
    const std::time_t t = static_cast<std::time_t>(*seconds);
    std::tm utc {};
    // gmtime_r converts in UTC, so the local time zone of the machine running the tests cannot
    // change the result.
    gmtime_r(&t, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buffer;
}

struct Expected {
    std::string title;
    std::string link;
    std::string date;
};

// Compares title, link and date item by item, in order; SCOPED_TRACE names the index of any item
// that fails.
void ExpectItems(const FeedItems& items, const std::vector<Expected>& expected)
{
    // ASSERT_EQ returns from the helper when the counts differ, so the loop never indexes past
    // either vector.
    ASSERT_EQ(items.size(), expected.size());
    for (std::size_t k = 0; k < items.size(); ++k) {
        SCOPED_TRACE("item " + std::to_string(k));
        EXPECT_EQ(items[k].title, expected[k].title);
        EXPECT_EQ(items[k].link, expected[k].link);
        EXPECT_EQ(Iso(items[k].date), expected[k].date);
    }
}

} // namespace

// Items come out newest first, whatever their order in the file. A javascript: or data: link
// leaves the item in place with an empty link. Titles keep their raw text, markup and %ARTICLE%
// included, and relative links are resolved against the feed's own address.
TEST(FeedParser, Rss2LatestFirstWithUnsafeLinksDropped)
{
    const std::string base = "http://127.0.0.1:8000/feeds/rss2.xml";
    ExpectItems(ParseFeed(Fixture("rss2.xml"), base),
        {
            { "<b>Bold</b> & <script>alert(1)</script>", "http://127.0.0.1:8000/news/bold.html?a=1&b=%222%22",
                "2026-12-15T08:30:00Z" },
            { "Script link", "", "2026-12-13T10:00:00Z" },
            { "Data link", "", "2026-12-12T10:00:00Z" },
            { "A %ARTICLE% in the title", "http://127.0.0.1:8000/news/relative.html",
                "2026-12-11T10:00:00Z" },
            { "Worm bins on balconies", "http://127.0.0.1:8000/news/worms.html", "2026-12-10T15:00:00Z" },
            { "Older: autumn leaves", "http://127.0.0.1:8000/news/leaves.html", "2026-12-07T08:00:00Z" },
            { "Oldest of all", "https://example.org/oldest", "2026-12-01T00:00:00Z" },
        });
}

TEST(FeedParser, RdfAndAtom)
{
    // The RDF and Atom fixtures give items in the same shape as RSS 2, again newest first.
    ExpectItems(ParseFeed(Fixture("rdf.xml"), "http://127.0.0.1:8000/feeds/rdf.xml"),
        {
            { "Mulching fruit bushes", "http://127.0.0.1:8000/almanac/mulch.html", "2026-03-01T06:00:00Z" },
            { "Sowing under glass", "http://127.0.0.1:8000/almanac/feb.html", "2026-02-01T08:00:00Z" },
        });
    ExpectItems(ParseFeed(Fixture("atom.xml"), "http://127.0.0.1:8000/feeds/atom.xml"),
        {
            { "Sowing under glass", "http://127.0.0.1:8000/almanac/feb.html", "2026-01-03T15:00:00Z" },
            { "Pruning roses & more", "http://127.0.0.1:8000/almanac/roses.html", "2026-01-02T10:00:00Z" },
        });
}

// Output text is always UTF-8, so é comes back as the bytes C3 A9. Latin-1 is understood from the
// XML declaration, or from the charset passed as the third argument.
TEST(FeedParser, Iso88591ByDeclarationOrByTheServersCharset)
{
    const auto declared = ParseFeed(Fixture("latin1.xml"), "http://h/f");
    ASSERT_EQ(declared.size(), 1u);
    EXPECT_EQ(declared[0].title, "Caf\xC3\xA9 cr\xC3\xA8me \xC2\xBD price");

    const std::string undeclared = Fixture("latin1-latin1header.xml");
    // With no declaration and no charset given, the Latin-1 bytes are refused with an error rather
    // than read wrongly.
    EXPECT_THROW(ParseFeed(undeclared, "http://h/f"), LeafwrightError);
    const auto byHeader = ParseFeed(undeclared, "http://h/f", "iso-8859-1");
    ASSERT_EQ(byHeader.size(), 1u);
    EXPECT_EQ(byHeader[0].title, "Na\xC3\xAFve gardener");
}

// Each case is wrapped in brackets so a reference that is dropped still shows as "[]". Decimal and
// hex references with x or X and leading zeros are read, and the code point U+1F33F becomes four
// UTF-8 bytes. A reference past U+10FFFF is removed, and a malformed one stays as its literal
// text.
TEST(FeedParser, HtmlTitlesReadCharacterReferencesOfDigitsAlone)
{
    // The title's text is HTML escaped once for the XML around it: &amp;#65; is &#65; in the HTML.
    const struct {
        const char* reference;
        const char* shown;
    } cases[] = {
        { "&amp;#65;", "A" },
        { "&amp;#x41;", "A" },
        { "&amp;#X6c;", "l" },
        { "&amp;#0065;", "A" },
        { "&amp;#x1F33F;", "\xF0\x9F\x8C\xBF" },
        { "&amp;#x110000;", "" }, // past Unicode: dropped
        { "&amp;#;", "&#;" },
        { "&amp;#x;", "&#x;" },
        { "&amp;# 65;", "&# 65;" },
        { "&amp;#+65;", "&#+65;" },
        { "&amp;#-65;", "&#-65;" },
        { "&amp;#x0x41;", "&#x0x41;" },
        { "&amp;#65a;", "&#65a;" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        // The smallest Atom document with one entry, whose title is marked as HTML so the
        // reference is decoded a second time.
        const std::string document = std::string("<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry>")
            + "<title type=\"html\">[" + c.reference + "]</title></entry></feed>";
        const auto items = ParseFeed(document, "http://h/f");
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].title, std::string("[") + c.shown + "]");
    }
}

// Every refusal is a LeafwrightError whose message holds the feed's address in quotes and the
// reason. Text of whitespace alone counts as empty, and a well-formed document with a root that is
// neither RSS nor Atom names that root.
TEST(FeedParser, RefusesWhatIsNotAFeedNamingTheAddress)
{
    const struct {
        const char* document;
        const char* reason;
    } cases[] = {
        { "", "empty" },
        { "  \n", "empty" },
        { "<rss><channel><item><title>x</item></channel></rss>", "not a readable feed" },
        { "<html><body>Not found</body></html>", "not an RSS or Atom feed (its root element is <html>)" },
        { "\xFF\xFE<\0r\0s\0s\0", "not a readable feed" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        try {
            ParseFeed(c.document, "http://feeds.example/x.rss");
            // Reached only when ParseFeed returns without an exception.
            ADD_FAILURE() << "no error";
        } catch (const LeafwrightError& e) {
            EXPECT_NE(std::string(e.what()).find("Feed \"http://feeds.example/x.rss\""), std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

// Both parts accept either outcome, an exception or items; what they check is only the items that
// do come back.
TEST(FeedParser, EntitiesNeitherMultiplyNorReachOut)
{
    // The billion laughs: refused by the parser, or cut to the expansion budget.
    try {
        const auto items = ParseFeed(Fixture("bomb.xml"), "http://h/bomb");
        // kMaxEntityText bounds each title however far the nested entities would expand.
        for (const auto& item : items)
            EXPECT_LE(item.title.size(), kMaxEntityText);
    } catch (const LeafwrightError&) {
    }
    // External entities: a file's content never shows up, whatever the parser decides.
    try {
        // A title containing "root:" would mean the contents of a local file had been pulled in
        // through an entity.
        for (const auto& item : ParseFeed(Fixture("xxe.xml"), "http://h/xxe"))
            EXPECT_EQ(item.title.find("root:"), std::string::npos) << item.title;
    } catch (const LeafwrightError&) {
    }
}

// Dates are read in the RSS style (day, month name, time, zone) and in the ISO style. Offsets are
// subtracted to give UTC: 09:30 at +0130 is 08:00, and 09:30 PDT (−7 h) is 16:30. Fields must each
// be in range: the offset within ±14:00, a real calendar day, years 1900 to 9999 after conversion.
// Hour 24 is read only as 24:00:00, which means midnight of the next day. Second 60 is read only
// when it falls at 23:59:59 UTC on a month's last day, and it becomes 23:59:59.
TEST(FeedParser, Dates)
{
    const struct {
        const char* text;
        const char* iso;
    } cases[] = {
        { "Tue, 15 Dec 2026 09:30:00 GMT", "2026-12-15T09:30:00Z" },
        { "15 Dec 2026 09:30 +0130", "2026-12-15T08:00:00Z" },
        { "Tue, 5 Dec 26 09:30:00 PDT", "2026-12-05T16:30:00Z" },
        { " Thu, 01 January 2026 00:00:00 Z ", "2026-01-01T00:00:00Z" },
        { "2026-12-15T09:30:00Z", "2026-12-15T09:30:00Z" },
        { "2026-12-15T09:30:00.123-02:00", "2026-12-15T11:30:00Z" },
        { "2026-12-15", "2026-12-15T00:00:00Z" },
        { "2026-12-15 09:30", "2026-12-15T09:30:00Z" },
        { "1970-01-01T00:00:00+0100", "-" }, // before 1970 UTC: still read
        { "yesterday", "-" },
        { "2026-13-01", "-" },
        { "Tue, 15 Foo 2026", "-" },
        { "2026-12-15T09:30:00 Mars", "-" },
        { "", "-" },
        // Fields out of their range make no date, whatever they would add up to.
        { "Fri, 31 Dec 9999 23:59:60 -9959", "-" },
        { "Fri, 31 Dec 9999 23:00:00 -0500", "-" }, // 10000 in UTC
        { "10000-01-05T00:00:00Z", "-" },
        { "2026-12-15T09:30:00+14:01", "-" },
        { "2026-12-15T09:30:00-15", "-" },
        { "2026-12-15T09:30:00+01:60", "-" },
        { "2026-12-15T09:30:00+01:", "-" },
        { "2026-02-29", "-" },
        { "31 Apr 2026 10:00 GMT", "-" },
        { "2026-12-15T25:00:00Z", "-" },
        { "2026-12-15T24:30:00Z", "-" },
        { "2026-12-15T09:60:00Z", "-" },
        { "2026-12-15T09:30:60Z", "-" },
        { "1899-12-31T23:59:59Z", "-" },
        { "2028-02-29", "2028-02-29T00:00:00Z" },
        { "2026-12-15T24:00:00Z", "2026-12-16T00:00:00Z" },
        { "2026-12-15T09:30:00-14:00", "2026-12-15T23:30:00Z" },
        // A leap second is the last second of a month's last day in UTC.
        { "2016-12-31T23:59:60Z", "2016-12-31T23:59:59Z" },
        { "Sat, 31 Dec 2016 18:59:60 EST", "2016-12-31T23:59:59Z" },
        { "2017-01-01T00:59:60+01:00", "2016-12-31T23:59:59Z" },
        { "2016-12-30T23:59:60Z", "-" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto seconds = ParseFeedDate(c.text);
        // The 1970 case comes out at −3600 seconds (one hour before the epoch), which is checked
        // as a number; the "-" in the table is not used for it.
        if (std::string(c.text).rfind("1970", 0) == 0)
            EXPECT_EQ(seconds, std::optional<std::int64_t>(-3600));
        else
            EXPECT_EQ(Iso(seconds), c.iso);
    }
}

// Links are trimmed, the scheme is lowercased, and characters such as space, quote and angle
// brackets are percent-encoded. Only http and https are kept; any other scheme, or a malformed
// http address, gives "". Relative forms resolve against the base: "//" takes its scheme, "/" its
// host, "?" replaces its query, and "#" keeps its query.
TEST(FeedParser, SafeLinks)
{
    const std::string base = "https://news.example/feeds/all.rss?x=1#top";
    const struct {
        const char* link;
        const char* safe;
    } cases[] = {
        { "http://a.example/x", "http://a.example/x" },
        { "  HTTPS://a.example/x y  ", "https://a.example/x%20y" },
        { "//cdn.example/p", "https://cdn.example/p" },
        { "/p?q=1", "https://news.example/p?q=1" },
        { "story.html", "https://news.example/feeds/story.html" },
        { "?page=2", "https://news.example/feeds/all.rss?page=2" },
        { "#s", "https://news.example/feeds/all.rss?x=1#s" },
        { "http://a.example/\"><script>", "http://a.example/%22%3E%3Cscript%3E" },
        { "javascript:alert(1)", "" },
        { " JavaScript:alert(1)", "" },
        { "data:text/html,<script>", "" },
        { "vbscript:x", "" },
        { "file:///etc/passwd", "" },
        { "http:/x", "" },
        { "http:///x", "" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafeLink(c.link, base), c.safe) << c.link;
    // A base with no path still resolves relative links from the root, "/".
    EXPECT_EQ(SafeLink("x.html", "http://h.example"), "http://h.example/x.html");
    // When the base itself is not an absolute http address, a relative link cannot be resolved and
    // gives "".
    EXPECT_EQ(SafeLink("x.html", "feeds/local.rss"), "");
}

// %RSSITEMS% becomes a list of the first five items, and %RSSITEMS:n% a list of the first n items.
// The token is matched without regard to case. A count of 0 gives one item, a count larger than
// the list gives all of them, and a leading zero is allowed. A count of four digits, letters, or
// an unclosed token is left as plain text. Other tokens such as %RSSURL% are left alone.
TEST(FeedItemsHtml, EscapedItemsForEachToken)
{
    const FeedItems items = {
        { "<b>Bold</b> & <script>alert('1')</script>", "http://a.example/?a=1&b=%22", 1797327000 },
        { "Plain 100%", "", std::nullopt },
        { "Third", "http://a.example/3", std::nullopt },
    };
    // Titles and addresses are HTML-escaped, with % written as &#37; so a title cannot form a
    // token afterwards. An item with a link becomes an anchor with rel="nofollow noopener", an
    // item without one becomes a span, and a dated item adds a time element.
    const std::string first
        = "<li><a href=\"http://a.example/?a=1&amp;b=&#37;22\" rel=\"nofollow noopener\">"
          "&lt;b&gt;Bold&lt;/b&gt; &amp; &lt;script&gt;alert(&#39;1&#39;)&lt;/script&gt;</a>"
          " <time datetime=\"2026-12-15T09:30:00Z\">15 Dec 2026</time></li>";
    const std::string second = "<li><span>Plain 100&#37;</span></li>";
    const std::string third = "<li><a href=\"http://a.example/3\" rel=\"nofollow noopener\">Third</a></li>";
    const std::string all = "<ul class=\"lw-feed-items\">" + first + second + third + "</ul>";
    const std::string one = "<ul class=\"lw-feed-items\">" + first + "</ul>";
    const std::string two = "<ul class=\"lw-feed-items\">" + first + second + "</ul>";

    const struct {
        const char* snippet;
        std::string filled;
    } cases[] = {
        { "<div>%RSSITEMS%</div>", "<div>" + all + "</div>" },
        { "%rssItems:2%|%RSSITEMS:1%", two + "|" + one },
        { "%RSSITEMS:0%", one },
        { "%RSSITEMS:999%", all },
        { "%RSSITEMS:01%%RSSURL%", one + "%RSSURL%" },
        { "%RSSITEMS:x% %RSSITEMS:1234% %RSSITEMS %RSSITEMS:",
            "%RSSITEMS:x% %RSSITEMS:1234% %RSSITEMS %RSSITEMS:" },
        { "no token", "no token" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FillFeedItems(c.snippet, items), c.filled) << c.snippet;
    // With no items the token disappears entirely; no empty list element is written.
    EXPECT_EQ(FillFeedItems("<div>%RSSITEMS%</div>", {}), "<div></div>");

    // Twenty-five identical undated items show the default of five and an explicit count of 20.
    FeedItems many(25, FeedItem { "t", "", std::nullopt });
    const std::string li = "<li><span>t</span></li>";
    std::string five, twenty;
    // The first five copies go into five and the next fifteen into twenty, so five + twenty holds
    // twenty items.
    for (int k = 0; k < 20; ++k)
        (k < 5 ? five : twenty) += li;
    EXPECT_EQ(FillFeedItems("%RSSITEMS%", many), "<ul class=\"lw-feed-items\">" + five + "</ul>");
    EXPECT_EQ(FillFeedItems("%RSSITEMS:20%", many), "<ul class=\"lw-feed-items\">" + five + twenty + "</ul>");
}

// ---- downloads, against the local feed server

class FeedDownload : public ::testing::Test {
protected:
    // One server serves the whole suite; it is created before the first test and deleted after the
    // last, so its counts keep growing across tests.
    static void SetUpTestSuite() { server_ = new FeedServer; }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }

    // Each test's cache lives in its own TempFolder, so one test's cached copies cannot affect
    // another.
    FeedOptions Options() const
    {
        FeedOptions options;
        options.cacheFolder = cache_.path() / "cache";
        return options;
    }

    // How often the server was asked for `key` ("/feeds/x.xml", or "304 /feeds/x.xml").
    static int Count(const std::string& key)
    {
        // Reads the counts page and looks for "key": followed by a number. atoi takes the digits
        // after the label, and a key that was never requested counts as 0.
        const FetchAnswer a = FetchFeed(server_->Url("/counts"), {}, {});
        EXPECT_EQ(a.kind, FetchAnswer::Kind::Body) << a.error;
        const std::string label = "\"" + key + "\": ";
        const std::size_t at = a.body.find(label);
        return at == std::string::npos ? 0 : std::atoi(a.body.c_str() + at + label.size());
    }

    static FeedServer* server_;
    TempFolder cache_;
};

FeedServer* FeedDownload::server_ = nullptr;

// Each failure gives no items and exactly one warning. The warning starts with the trimmed address
// in quotes, gives the reason, and ends by saying the box shows only the heading link. Addresses
// are passed padded with spaces to show that they are trimmed first. The closed-port case has an
// empty reason, which matches any message.
TEST_F(FeedDownload, EachFailureIsOneWarningNamingTheFeedAndTheReason)
{
    FeedOptions options = Options();
    // The short timeout keeps the /slow case brief; the expected reason quotes the same 1500 ms.
    options.limits.timeout = std::chrono::milliseconds(1500);
    const struct {
        std::string address;
        const char* reason;
    } cases[] = {
        { server_->Url("/missing"), "the server answered HTTP 404" },
        { server_->Url("/loop"), "more than 5 redirects" },
        { server_->Url("/hops/6"), "more than 5 redirects" }, // six redirects
        { server_->Url("/to-file"), "not http or https" }, { server_->Url("/huge"), "larger than 5 MB" },
        { server_->Url("/huge-unsized"), "larger than 5 MB" },
        { server_->Url("/slow"), "no answer within 1500 ms" },
        { server_->Url("/feeds/malformed.xml"), "not a readable feed" },
        { server_->Url("/feeds/empty.xml"), "the document is empty" },
        { "ftp://127.0.0.1/feed.rss", "not an http or https address" },
        { "feeds/news.rss", "not an http or https address" },
        { "http://127.0.0.1:1/closed.rss", "" }, // whatever libcurl says about a closed port
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const FeedRead read = ReadFeed(" " + c.address + " ", options);
        EXPECT_TRUE(read.items.empty());
        EXPECT_EQ(read.warning.rfind("Feed \"" + c.address + "\": ", 0), 0u) << read.warning;
        EXPECT_NE(read.warning.find(c.reason), std::string::npos) << read.warning;
        EXPECT_NE(read.warning.find("its box shows the heading link only."), std::string::npos)
            << read.warning;
    }
    // Five redirects are still followed, so the limit falls between five and six.
    const FeedRead fiveHops = ReadFeed(server_->Url("/hops/5"), options); // five
    EXPECT_EQ(fiveHops.warning, "");
    EXPECT_EQ(fiveHops.items.size(), 7u);
}

// The entity references in the title expand to nothing, and the probe counts of zero show that the
// parser made no request for the DTD, the entity, or the parameter entity.
TEST_F(FeedDownload, ExternalEntitiesAreNeverFetched)
{
    const FeedRead read = ReadFeed(server_->Url("/feeds/xxe.xml"), Options());
    ASSERT_EQ(read.items.size(), 1u) << read.warning;
    EXPECT_EQ(read.items[0].title, "Friendly [] []");
    EXPECT_EQ(Count("/probe/dtd"), 0);
    EXPECT_EQ(Count("/probe/entity"), 0);
    EXPECT_EQ(Count("/probe/parameter"), 0);
}

TEST_F(FeedDownload, CacheReusedForAnHourThenRevalidated)
{
    const std::string address = server_->Url("/feeds/rdf.xml?cache");
    const std::string path = "/feeds/rdf.xml?cache";
    // The count from before the test is the baseline, since the shared server may already have
    // been asked for this address.
    const int before = Count(path);
    FeedOptions options = Options();

    const FeedRead first = ReadFeed(address, options);
    EXPECT_EQ(first.warning, "");
    ASSERT_EQ(first.items.size(), 2u);
    EXPECT_EQ(Count(path), before + 1);

    // Fresh: no request at all.
    EXPECT_EQ(ReadFeed(address, options).items, first.items);
    EXPECT_EQ(Count(path), before + 1);

    // Stale: one conditional request, answered 304, and the cached items.
    options.freshFor = std::chrono::seconds(0);
    const int notModified = Count("304 /feeds/rdf.xml?cache");
    EXPECT_EQ(ReadFeed(address, options).items, first.items);
    EXPECT_EQ(Count(path), before + 2);
    // The 304 answer is counted under the path and under "304 path", which is why both counts rise
    // by one.
    EXPECT_EQ(Count("304 /feeds/rdf.xml?cache"), notModified + 1);

    // Offline: the cache only, whatever its age, and no request.
    options.offline = true;
    EXPECT_EQ(ReadFeed(address, options).items, first.items);
    EXPECT_EQ(Count(path), before + 2);
    // Offline with no cached copy gives no items and no request, only the warning.
    const FeedRead never = ReadFeed(server_->Url("/feeds/atom.xml?never-fetched"), options);
    EXPECT_TRUE(never.items.empty());
    EXPECT_NE(never.warning.find("offline, and the cache holds no copy of it"), std::string::npos)
        << never.warning;
    EXPECT_EQ(Count("/feeds/atom.xml?never-fetched"), 0);
}

TEST_F(FeedDownload, AFeedThatFailsShowsItsCachedItems)
{
    FeedOptions options = Options();
    const std::string address = server_->Url("/missing?was-there");
    // The fields are address, fetch time, validators, charset and body. A fetch time of 0 makes
    // the copy stale, so ReadFeed still asks the server and gets the 404.
    FeedCache(options.cacheFolder).Store({ address, 0, {}, "", Fixture("atom.xml") });
    const FeedRead read = ReadFeed(address, options);
    EXPECT_EQ(read.items.size(), 2u);
    // When a download fails but a cached copy exists, the warning says how many kept items the box
    // shows instead of the heading link.
    EXPECT_EQ(read.warning,
        "Feed \"" + address
            + "\": the server answered HTTP 404; its box shows the 2 items kept from an earlier download.");
}

TEST_F(FeedDownload, Iso88591FromTheServer)
{
    const FeedRead declared = ReadFeed(server_->Url("/feeds/latin1.xml"), Options());
    ASSERT_EQ(declared.items.size(), 1u) << declared.warning;
    EXPECT_EQ(declared.items[0].title, "Caf\xC3\xA9 cr\xC3\xA8me \xC2\xBD price");
    // The header's charset is kept with the cached copy, which is read again the same way.
    for (int round = 0; round < 2; ++round) {
        const FeedRead byHeader = ReadFeed(server_->Url("/feeds/latin1-latin1header.xml"), Options());
        ASSERT_EQ(byHeader.items.size(), 1u) << byHeader.warning;
        EXPECT_EQ(byHeader.items[0].title, "Na\xC3\xAFve gardener");
    }
}

// ReadFeeds gives one box per list entry, in list order. Addresses equal after trimming are
// downloaded once and share their items. Warnings come in list order, one per distinct failing
// feed. The callback passed in runs while the calling thread waits.
TEST_F(FeedDownload, EachDistinctFeedOncePerBuildInListOrder)
{
    const std::string rss = server_->Url("/feeds/rss2.xml?build");
    const std::string atom = server_->Url("/feeds/atom.xml?build");
    const std::string missing = server_->Url("/missing?build");
    const std::string slow = server_->Url("/slow?build");
    FeedOptions options = Options();
    options.limits.timeout = std::chrono::milliseconds(500);
    int idles = 0;
    const FeedBoxes boxes
        = ReadFeeds({ rss, atom, " " + rss, missing, slow, atom + " " }, options, [&idles] { ++idles; });

    ASSERT_EQ(boxes.items.size(), 6u);
    EXPECT_EQ(boxes.items[0].size(), 7u);
    EXPECT_EQ(boxes.items[1].size(), 2u);
    EXPECT_EQ(boxes.items[2], boxes.items[0]);
    EXPECT_TRUE(boxes.items[3].empty());
    EXPECT_TRUE(boxes.items[4].empty());
    EXPECT_EQ(boxes.items[5], boxes.items[1]);
    ASSERT_EQ(boxes.warnings.size(), 2u);
    EXPECT_EQ(boxes.warnings[0].rfind("Feed \"" + missing + "\"", 0), 0u);
    EXPECT_EQ(boxes.warnings[1].rfind("Feed \"" + slow + "\"", 0), 0u);
    // At least one call to the idle callback shows it ran while the slow feed was pending.
    EXPECT_GT(idles, 0); // the waiting thread was given back while the slow feed ran
    EXPECT_EQ(Count("/feeds/rss2.xml?build"), 1);
    EXPECT_EQ(Count("/feeds/atom.xml?build"), 1);
}

// A stored copy reads back with every field intact, and an address that was never stored reads as
// no copy.
TEST(FeedCache, DamagedOrForeignFilesReadAsNoCopy)
{
    TempFolder folder;
    const FeedCache cache(folder.path());
    const CachedFeed feed { "http://a.example/f", 1797327000, { "\"e1\"", "Tue, 15 Dec 2026 08:50:00 GMT" },
        "utf-8", "<rss>\n\nbody</rss>" };
    cache.Store(feed);
    const auto back = cache.Load(feed.address);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->fetchedAt, feed.fetchedAt);
    EXPECT_EQ(back->validators.etag, feed.validators.etag);
    EXPECT_EQ(back->validators.lastModified, feed.validators.lastModified);
    EXPECT_EQ(back->charset, feed.charset);
    EXPECT_EQ(back->body, feed.body);
    EXPECT_FALSE(cache.Load("http://a.example/other"));

    // Each cache file is cut just before its "fetched" line, after which the copy must read as
    // absent rather than as half a copy.
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        const std::string text = ReadBytes(entry.path());
        WriteBytes(entry.path(), text.substr(0, text.find("fetched")));
    }
    EXPECT_FALSE(cache.Load(feed.address));
    // A cache with an empty folder path stores nothing and finds nothing, without throwing.
    EXPECT_FALSE(FeedCache({}).Load(feed.address));
    EXPECT_NO_THROW(FeedCache({}).Store(feed));

    // A cache folder that cannot be made: the error names it.
    WriteBytes(folder / "file", "x");
    try {
        // A folder that has to be made beneath a regular file cannot be created, so Store throws
        // an error naming that path.
        FeedCache(folder / "file" / "sub").Store(feed);
        ADD_FAILURE() << "no error";
    } catch (const LeafwrightError& e) {
        EXPECT_NE(std::string(e.what()).find((folder / "file" / "sub").string()), std::string::npos)
            << e.what();
    }
}

// The stored fetch time is read as a signed 64-bit whole number. A leading space and one sign are
// accepted. Overflow, empty text, trailing characters, two signs, or a space after the sign make
// the whole copy unusable.
TEST(FeedCache, FetchedTimeReadsAsAWholeNumberOrTheCopyIsUnusable)
{
    TempFolder folder;
    const FeedCache cache(folder.path());
    const CachedFeed feed { "http://a.example/f", 1797327000, {}, "utf-8", "<rss/>" };
    const struct {
        const char* stored;
        std::optional<std::int64_t> read;
    } cases[] = {
        { "1797327000", 1797327000 },
        { " 1797327000", 1797327000 },
        { "+5", 5 },
        { "-5", -5 },
        { "9223372036854775807", INT64_MAX },
        { "9223372036854775808", std::nullopt }, // past 64 bits: not a wrong time
        { "", std::nullopt },
        { "12x", std::nullopt },
        { "+-5", std::nullopt },
        { "- 5", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Storing again each round restores the line "fetched 1797327000", so the edit below
        // always finds it.
        cache.Store(feed);
        for (const auto& entry : fs::directory_iterator(folder.path())) {
            const std::string text = ReadBytes(entry.path());
            const std::string line = "fetched 1797327000\n";
            const std::size_t at = text.find(line);
            ASSERT_NE(at, std::string::npos);
            WriteBytes(entry.path(),
                text.substr(0, at) + "fetched " + c.stored + "\n" + text.substr(at + line.size()));
        }
        const auto back = cache.Load(feed.address);
        // The copy loads exactly when the case expects a time, and then holds that time.
        ASSERT_EQ(back.has_value(), c.read.has_value());
        if (back) {
            EXPECT_EQ(back->fetchedAt, *c.read);
        }
    }
}
