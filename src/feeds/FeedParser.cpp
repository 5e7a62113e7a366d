#include "feeds/FeedParser.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <mutex>
#include <optional>

#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include "base/AsciiCase.h"
#include "base/LeafwrightError.h"
#include "base/PercentEncoding.h"
#include "base/TextLines.h"
#include "base/Utf8.h"
#include "feeds/FeedNetwork.h"

namespace leafwright {

namespace {

    // A title longer than this is cut (on a character boundary) and ends in an ellipsis.
    constexpr std::size_t kMaxTitleBytes = 300;
    // Entities inside entities: deeper than this is not expanded at all.
    constexpr int kMaxEntityDepth = 8;

    xmlParserInputPtr RefuseExternalEntity(const char*, const char*, xmlParserCtxtPtr)
    {
        return nullptr;
    }

    // Once per process, before any thread parses: libxml2's global set-up, and a loader that
    // refuses every external entity and DTD, local files included, whatever the options say.
    void InitXml()
    {
        static std::once_flag once;
        std::call_once(once, [] {
            xmlInitParser();
            xmlSetExternalEntityLoader(RefuseExternalEntity);
        });
    }

    struct DocFree {
        void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
    };
    struct CtxtFree {
        void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
    };
    using DocPtr = std::unique_ptr<xmlDoc, DocFree>;
    using CtxtPtr = std::unique_ptr<xmlParserCtxt, CtxtFree>;

    bool IsElement(const xmlNode* n, const char* localName)
    {
        return n->type == XML_ELEMENT_NODE
            && std::strcmp(reinterpret_cast<const char*>(n->name), localName) == 0;
    }

    const xmlNode* FirstChild(const xmlNode* parent, const char* localName)
    {
        for (const xmlNode* c = parent->children; c; c = c->next)
            if (IsElement(c, localName))
                return c;
        return nullptr;
    }

    std::string Attribute(const xmlNode* n, const char* name)
    {
        xmlChar* value = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
        if (!value)
            return {};
        std::string out(reinterpret_cast<const char*>(value));
        xmlFree(value);
        return out;
    }

    // The text of `node` and its descendants. Entity references are followed into the entities the
    // document declares itself, never into external ones, and no text grows past `budget` bytes:
    // a document whose entities multiply (the "billion laughs") gives a cut text, not a full memory.
    void CollectText(const xmlNode* node, std::string& out, std::size_t& budget, int depth)
    {
        for (const xmlNode* c = node->children; c && budget > 0; c = c->next) {
            switch (c->type) {
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
                if (c->content) {
                    const std::size_t n
                        = std::min(budget, std::strlen(reinterpret_cast<const char*>(c->content)));
                    out.append(reinterpret_cast<const char*>(c->content), n);
                    budget -= n;
                }
                break;
            case XML_ELEMENT_NODE:
                CollectText(c, out, budget, depth);
                break;
            case XML_ENTITY_REF_NODE: {
                if (depth >= kMaxEntityDepth)
                    break;
                const xmlEntity* entity = xmlGetDocEntity(c->doc, c->name);
                if (entity && entity->etype == XML_INTERNAL_GENERAL_ENTITY)
                    CollectText(reinterpret_cast<const xmlNode*>(entity), out, budget, depth + 1);
                break;
            }
            default:
                break;
            }
        }
    }

    // White space folded to single spaces and other control characters dropped, both ends trimmed.
    std::string FoldSpace(std::string_view text)
    {
        std::string out;
        out.reserve(text.size());
        bool space = false;
        for (const char c : text) {
            const auto u = static_cast<unsigned char>(c);
            if (u == ' ' || u == '\t' || u == '\r' || u == '\n') {
                space = !out.empty();
            } else if (u >= 0x20 && u != 0x7F) {
                if (space)
                    out.push_back(' ');
                space = false;
                out.push_back(c);
            }
        }
        return out;
    }

    std::string TextOf(const xmlNode* node)
    {
        if (!node)
            return {};
        std::string raw;
        std::size_t budget = kMaxEntityText;
        CollectText(node, raw, budget, 0);
        return FoldSpace(raw);
    }

    // The text an Atom title of type "html" shows: tags left out, character references and the
    // common named ones read; any other reference stays as written.
    std::string HtmlToText(std::string_view html)
    {
        static const struct {
            std::string_view name;
            const char* text;
        } named[] = { { "lt", "<" }, { "gt", ">" }, { "amp", "&" }, { "quot", "\"" }, { "apos", "'" },
            { "nbsp", " " } };
        std::string out;
        for (std::size_t i = 0; i < html.size(); ++i) {
            const char c = html[i];
            if (c == '<') {
                const std::size_t end = html.find('>', i);
                if (end == std::string_view::npos)
                    break;
                i = end;
                continue;
            }
            const std::size_t semi = c == '&' ? html.find(';', i) : std::string_view::npos;
            if (semi == std::string_view::npos || semi - i > 10) {
                out.push_back(c);
                continue;
            }
            const std::string_view ref = html.substr(i + 1, semi - i - 1);
            bool known = false;
            if (ref.size() > 1 && ref[0] == '#') {
                const bool hexadecimal = ref[1] == 'x' || ref[1] == 'X';
                // Digits alone: a blank, sign or second "0x" is not a reference. At most eight
                // digits fit between '&' and ';', so the value never overflows.
                const std::string_view digits = ref.substr(hexadecimal ? 2 : 1);
                unsigned long cp = 0;
                const char* last = digits.data() + digits.size();
                const auto [end, error] = std::from_chars(digits.data(), last, cp, hexadecimal ? 16 : 10);
                if (error == std::errc() && end == last) {
                    // A reference to no character (NUL, a surrogate, past U+10FFFF) shows nothing.
                    if (cp != 0 && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF))
                        AppendUtf8(out, static_cast<std::int32_t>(cp));
                    known = true;
                }
            } else {
                for (const auto& n : named)
                    if (ref == n.name) {
                        out += n.text;
                        known = true;
                    }
            }
            if (known)
                i = semi;
            else
                out.push_back(c);
        }
        return out;
    }

    // At most kMaxTitleBytes, cut before a UTF-8 continuation byte so no character is split.
    std::string CutTitle(std::string title)
    {
        if (title.size() <= kMaxTitleBytes)
            return title;
        std::size_t cut = kMaxTitleBytes;
        while (cut > 0 && (static_cast<unsigned char>(title[cut]) & 0xC0) == 0x80)
            --cut;
        title.resize(cut);
        return title + "\xE2\x80\xA6";
    }

    std::string AtomLink(const xmlNode* entry)
    {
        for (const xmlNode* c = entry->children; c; c = c->next) {
            if (!IsElement(c, "link"))
                continue;
            const std::string rel = Attribute(c, "rel");
            if (rel.empty() || rel == "alternate")
                return Attribute(c, "href");
        }
        return {};
    }

    std::string RssLink(const xmlNode* item)
    {
        std::string link = TextOf(FirstChild(item, "link"));
        if (!link.empty())
            return link;
        if (const xmlNode* guid = FirstChild(item, "guid"); guid && Attribute(guid, "isPermaLink") != "false")
            return TextOf(guid);
        return Attribute(item, "about"); // rdf:about of an RSS 1.0 item
    }

    std::optional<std::int64_t> FirstDate(const xmlNode* item, std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            if (const xmlNode* d = FirstChild(item, name))
                if (auto date = ParseFeedDate(TextOf(d)))
                    return date;
        return std::nullopt;
    }

    DocPtr ReadXml(
        std::string_view document, const std::string& address, const char* encoding, std::string& error)
    {
        CtxtPtr ctxt(xmlNewParserCtxt());
        if (!ctxt)
            throw LeafwrightError("Feed \"" + address + "\": out of memory for the XML parser");
        // No NOENT (entities stay references, expanded by CollectText within its budget), no
        // DTDLOAD or DTDVALID (no external subset), no HUGE (libxml2's own limits stay on).
        const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
        DocPtr doc(xmlCtxtReadMemory(ctxt.get(), document.data(), static_cast<int>(document.size()),
            address.c_str(), encoding, options));
        if (doc && ctxt->wellFormed)
            return doc;
        const xmlError& e = ctxt->lastError;
        std::string message = e.message ? FoldSpace(e.message) : std::string("not well-formed XML");
        if (e.line > 0)
            message += " (line " + std::to_string(e.line) + ")";
        error = "not a readable feed: " + message;
        return nullptr;
    }

} // namespace

namespace {

    // The parsed document: as it says it is encoded, else as the server said; checked to be
    // neither too large nor blank first.
    DocPtr ReadFeedXml(std::string_view document, const std::string& address, const std::string& encoding)
    {
        if (document.size() > static_cast<std::size_t>(INT_MAX))
            throw LeafwrightError("Feed \"" + address + "\": the document is too large to read");
        if (IsBlank(document))
            throw LeafwrightError("Feed \"" + address + "\": the document is empty");
        std::string error;
        DocPtr doc = ReadXml(document, address, nullptr, error);
        if (!doc && !encoding.empty()) {
            std::string ignored;
            doc = ReadXml(document, address, encoding.c_str(), ignored);
        }
        if (!doc)
            throw LeafwrightError("Feed \"" + address + "\": " + error);
        return doc;
    }

    // The children of `parent` named `name`.
    void AddChildren(const xmlNode* parent, const char* name, std::vector<const xmlNode*>& entries)
    {
        for (const xmlNode* c = parent->children; c; c = c->next)
            if (IsElement(c, name))
                entries.push_back(c);
    }

    // The items of an RSS 2, RSS 1 (RDF) or Atom feed, in document order; `atom` says which.
    std::vector<const xmlNode*> FeedEntries(const xmlNode* root, const std::string& address, bool& atom)
    {
        std::vector<const xmlNode*> entries;
        atom = false;
        if (root && IsElement(root, "rss")) {
            if (const xmlNode* channel = FirstChild(root, "channel"))
                AddChildren(channel, "item", entries);
        } else if (root && IsElement(root, "RDF")) {
            AddChildren(root, "item", entries);
        } else if (root && IsElement(root, "feed")) {
            atom = true;
            AddChildren(root, "entry", entries);
        } else {
            const std::string name = root ? reinterpret_cast<const char*>(root->name) : "";
            throw LeafwrightError(
                "Feed \"" + address + "\": not an RSS or Atom feed (its root element is <" + name + ">)");
        }
        return entries;
    }

    // The entry as an item; nothing when its title is empty.
    std::optional<FeedItem> ReadEntry(const xmlNode* entry, bool atom, const std::string& address)
    {
        FeedItem item;
        const xmlNode* title = FirstChild(entry, "title");
        item.title = TextOf(title);
        if (atom && title && Attribute(title, "type") == "html")
            item.title = FoldSpace(HtmlToText(item.title));
        item.title = CutTitle(std::move(item.title));
        if (item.title.empty())
            return std::nullopt;
        item.link = SafeLink(atom ? AtomLink(entry) : RssLink(entry), address);
        item.date = atom ? FirstDate(entry, { "updated", "published", "issued", "modified" })
                         : FirstDate(entry, { "pubDate", "date" });
        return item;
    }

} // namespace

FeedItems ParseFeedDocument(
    std::string_view document, const std::string& address, const std::string& encoding)
{
    InitXml();
    const DocPtr doc = ReadFeedXml(document, address, encoding);
    bool atom = false;
    const std::vector<const xmlNode*> entries = FeedEntries(xmlDocGetRootElement(doc.get()), address, atom);
    FeedItems items;
    for (const xmlNode* entry : entries)
        if (std::optional<FeedItem> item = ReadEntry(entry, atom, address))
            items.push_back(std::move(*item));
    const bool allDated
        = std::all_of(items.begin(), items.end(), [](const FeedItem& i) { return i.date.has_value(); });
    if (allDated)
        std::stable_sort(items.begin(), items.end(),
            [](const FeedItem& a, const FeedItem& b) { return *a.date > *b.date; });
    if (items.size() > kMaxFeedItems)
        items.resize(kMaxFeedItems);
    return items;
}

// ---- dates

namespace {

    // Days from 1970-01-01 to the proleptic Gregorian date y-m-d.
    std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
    {
        y -= m <= 2;
        const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
        const auto yoe = static_cast<unsigned>(y - era * 400);
        const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
    }

    // A small cursor over a date text.
    struct Scan {
        std::string_view s;
        std::size_t i = 0;

        bool End() const { return i >= s.size(); }
        char Peek() const { return End() ? '\0' : s[i]; }
        void Spaces()
        {
            while (!End() && (s[i] == ' ' || s[i] == '\t' || s[i] == ','))
                ++i;
        }
        bool Take(char c)
        {
            if (Peek() != c)
                return false;
            ++i;
            return true;
        }
        // Exactly `min`..`max` digits.
        std::optional<int> Number(int min, int max)
        {
            int value = 0, n = 0;
            while (n < max && !End() && s[i] >= '0' && s[i] <= '9') {
                value = value * 10 + (s[i++] - '0');
                ++n;
            }
            if (n < min)
                return std::nullopt;
            return value;
        }
        std::string_view Word()
        {
            const std::size_t start = i;
            while (!End() && ((s[i] >= 'A' && s[i] <= 'Z') || (s[i] >= 'a' && s[i] <= 'z')))
                ++i;
            return s.substr(start, i - start);
        }
    };

    bool LeapYear(int y)
    {
        return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
    }

    int DaysInMonth(int y, int m)
    {
        static constexpr int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
        return m == 2 && LeapYear(y) ? 29 : days[m - 1];
    }

    // The first second of 1900 and the last of 9999, UTC: the dates a page can show.
    constexpr std::int64_t kEarliestDate = -2208988800;
    constexpr std::int64_t kLatestDate = 253402300799;

    std::int64_t Seconds(int y, int m, int d, int hh, int mm, int ss, int offsetMinutes)
    {
        return DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) * 86400 + hh * 3600
            + mm * 60 + ss - offsetMinutes * 60;
    }

    constexpr int kMaxOffsetMinutes = 14 * 60;

    // "+hh:mm", "+hhmm", "-hh", "Z", "GMT", "UT", the US zones; nothing at all means UTC. An
    // offset beyond 14 hours, or with 60 minutes or more, is none.
    std::optional<int> Zone(Scan& sc)
    {
        sc.Spaces();
        if (sc.End())
            return 0;
        const char sign = sc.Peek();
        if (sign == '+' || sign == '-') {
            ++sc.i;
            const auto h = sc.Number(2, 2);
            if (!h)
                return std::nullopt;
            const bool colon = sc.Take(':');
            const std::optional<int> m = sc.Number(2, 2);
            if (colon && !m)
                return std::nullopt;
            // No zone lies further than 14 hours from UTC.
            const int minutes = *h * 60 + m.value_or(0);
            if (m.value_or(0) > 59 || minutes > kMaxOffsetMinutes)
                return std::nullopt;
            return sign == '-' ? -minutes : minutes;
        }
        const std::string_view word = sc.Word();
        static const struct {
            const char* name;
            int hours;
        } zones[] = { { "Z", 0 }, { "GMT", 0 }, { "UT", 0 }, { "UTC", 0 }, { "EST", -5 }, { "EDT", -4 },
            { "CST", -6 }, { "CDT", -5 }, { "MST", -7 }, { "MDT", -6 }, { "PST", -8 }, { "PDT", -7 } };
        for (const auto& z : zones)
            if (SameAscii(word, z.name))
                return z.hours * 60;
        return std::nullopt;
    }

    struct TimeOfDay {
        int hh = 0, mm = 0, ss = 0;
    };

    // Whether the fields name a real moment: a day the month has, hours 0 to 23 (24:00:00 as
    // the end of a day), and a 60th second only where a leap second goes, 23:59:60 UTC on the
    // last day of a month. `offsetMinutes` is the zone's, already checked.
    bool ValidDate(int y, int m, int d, const TimeOfDay& t, int offsetMinutes)
    {
        if (y < 1900 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m))
            return false;
        if (t.hh == 24)
            return t.mm == 0 && t.ss == 0;
        if (t.hh > 23 || t.mm > 59 || t.ss > 60)
            return false;
        if (t.ss < 60)
            return true;
        // East of UTC the leap second may fall on the local 1st, as 23:59 UTC of the day before.
        const int utcMinute = t.hh * 60 + t.mm - offsetMinutes;
        if (utcMinute == 23 * 60 + 59)
            return d == DaysInMonth(y, m);
        return utcMinute == -1 && d == 1;
    }

    // ":MM", then ":SS" when there, after the hours `h`; nothing when the minutes are missing.
    std::optional<TimeOfDay> MinutesAndSeconds(Scan& sc, int h)
    {
        if (!sc.Take(':'))
            return std::nullopt;
        const auto mi = sc.Number(2, 2);
        if (!mi)
            return std::nullopt;
        TimeOfDay t { h, *mi, 0 };
        if (sc.Take(':'))
            t.ss = sc.Number(2, 2).value_or(0);
        return t;
    }

    // The zone and the end of a date whose other parts are read: its seconds since 1970, or
    // nothing when it is not a valid date.
    std::optional<std::int64_t> EndOfDate(Scan& sc, int y, int m, int d, const TimeOfDay& t)
    {
        const auto zone = Zone(sc);
        sc.Spaces();
        if (!zone || !sc.End() || !ValidDate(y, m, d, t, *zone))
            return std::nullopt;
        // A leap second counts as the last second of its minute: the day shown stays its own.
        const std::int64_t seconds = Seconds(y, m, d, t.hh, t.mm, std::min(t.ss, 59), *zone);
        if (seconds < kEarliestDate || seconds > kLatestDate)
            return std::nullopt;
        return seconds;
    }

    std::optional<std::int64_t> ParseIsoDate(std::string_view text)
    {
        Scan sc { text };
        const auto y = sc.Number(4, 4);
        if (!y || !sc.Take('-'))
            return std::nullopt;
        const auto m = sc.Number(2, 2);
        if (!m || !sc.Take('-'))
            return std::nullopt;
        const auto d = sc.Number(2, 2);
        if (!d)
            return std::nullopt;
        TimeOfDay t;
        if (sc.Take('T') || sc.Take('t') || sc.Take(' ')) {
            const auto h = sc.Number(2, 2);
            const auto clock = h ? MinutesAndSeconds(sc, *h) : std::nullopt;
            if (!clock)
                return std::nullopt;
            t = *clock;
            if (sc.Take('.'))
                sc.Number(1, 9);
        }
        return EndOfDate(sc, *y, *m, *d, t);
    }

    std::optional<std::int64_t> ParseRfc822Date(std::string_view text)
    {
        static const char* const months[]
            = { "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec" };
        Scan sc { text };
        sc.Spaces();
        if (!sc.Word().empty()) // the day of the week
            sc.Spaces();
        const auto d = sc.Number(1, 2);
        if (!d)
            return std::nullopt;
        sc.Spaces();
        const std::string_view monthName = sc.Word();
        int m = 0;
        for (int k = 0; k < 12 && monthName.size() >= 3; ++k)
            if (SameAscii(monthName.substr(0, 3), months[k]))
                m = k + 1;
        if (m == 0)
            return std::nullopt;
        sc.Spaces();
        const std::size_t yearStart = sc.i;
        auto y = sc.Number(2, 4);
        if (!y)
            return std::nullopt;
        if (sc.i - yearStart == 2)
            *y += *y < 50 ? 2000 : 1900;
        sc.Spaces();
        TimeOfDay t;
        if (const auto h = sc.Number(1, 2)) {
            const auto clock = MinutesAndSeconds(sc, *h);
            if (!clock)
                return std::nullopt;
            t = *clock;
        }
        return EndOfDate(sc, *y, m, *d, t);
    }

} // namespace

std::optional<std::int64_t> ParseFeedDate(std::string_view text)
{
    text = Trim(text);
    if (auto iso = ParseIsoDate(text))
        return iso;
    return ParseRfc822Date(text);
}

// ---- links

namespace {

    // "http" or "https" when `address` starts with one of them and "://" and a host.
    std::string HttpScheme(std::string_view address)
    {
        for (const char* scheme : { "http", "https" }) {
            const std::size_t n = std::strlen(scheme);
            if (address.size() > n + 3 && SameAscii(address.substr(0, n), scheme)
                && address.substr(n, 3) == "://" && address[n + 3] != '/')
                return scheme;
        }
        return {};
    }

    // Blanks, quotes and angle brackets written as %XX; other bytes (UTF-8 included) kept.
    std::string EncodeUnsafe(std::string_view link)
    {
        return leafwright::PercentEncode(link, [](unsigned char u) {
            return u > 0x20 && u != 0x7F && u != '"' && u != '<' && u != '>' && u != '\\' && u != '`';
        });
    }

} // namespace

std::string SafeLink(std::string_view link, std::string_view base)
{
    link = Trim(link);
    if (link.empty())
        return {};
    const std::size_t colon = link.find(':');
    const std::size_t stop = link.find_first_of("/?#");
    std::string absolute;
    if (colon != std::string_view::npos && (stop == std::string_view::npos || colon < stop)) {
        const std::string scheme = HttpScheme(link);
        if (scheme.empty())
            return {};
        absolute = scheme + std::string(link.substr(scheme.size()));
    } else {
        base = Trim(base);
        const std::string baseScheme = HttpScheme(base);
        if (baseScheme.empty())
            return {};
        const std::size_t hostStart = baseScheme.size() + 3;
        std::size_t pathStart = base.find_first_of("/?#", hostStart);
        if (pathStart == std::string_view::npos)
            pathStart = base.size();
        const std::string_view origin = base.substr(0, pathStart);
        std::string_view path = base.substr(pathStart);
        path = path.substr(0, path.find('#'));
        if (link.substr(0, 2) == "//")
            absolute = baseScheme + ":" + std::string(link);
        else if (link[0] == '/')
            absolute = std::string(origin) + std::string(link);
        else if (link[0] == '#')
            absolute = std::string(origin) + std::string(path) + std::string(link);
        else if (link[0] == '?')
            absolute = std::string(origin) + std::string(path.substr(0, path.find('?'))) + std::string(link);
        else {
            const std::string_view dir = path.substr(0, path.substr(0, path.find('?')).rfind('/') + 1);
            absolute = std::string(origin) + (dir.empty() ? std::string("/") : std::string(dir))
                + std::string(link);
        }
        if (HttpScheme(absolute).empty())
            return {};
    }
    return EncodeUnsafe(absolute);
}

} // namespace leafwright
