/*
 * Builds what a site with an address shows to search engines: the tags in each page's head,
 * sitemap.xml and robots.txt. PageTags turns a page's file name, its neighbours and its article
 * into absolute addresses under the site base and a description, hands them to MetaTags as a
 * PageMeta, and PlaceMetaTags puts the resulting text into a page. PageDescription reduces the
 * article with PlainText and then cuts it at a sentence end or a word boundary. Each address is
 * built as base plus EncodePathSegment of a file name, and in the sitemap it is also XML-escaped.
 */
#include "render/SiteMetadata.h"

#include "base/PercentEncoding.h"
#include "base/TextLines.h"
#include "base/TextUnits.h"
#include "render/TemplateMerge.h"

namespace leafwright {

namespace {

    // Compares ASCII-uppercased copies, so "&AMP;" matches "&amp;". A text shorter than the prefix
    // fails before substr is reached.
    bool StartsWithNoCase(std::string_view text, std::string_view start)
    {
        if (text.size() < start.size())
            return false;
        return ToUpperAscii(text.substr(0, start.size())) == ToUpperAscii(start);
    }

    bool IsAsciiLetter(char c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    }

    bool IsSpace(char c)
    {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    }

    // Whether the tag whose text (between "<" and ">") is `tag` stands inside a line of text
    // (<b>, </a>, ...) rather than breaking it (<br>, <p>, ...).
    bool IsInlineTag(std::string_view tag)
    {
        // A closing tag names its element after the slash, so </b> is judged as b.
        if (!tag.empty() && tag[0] == '/')
            tag.remove_prefix(1);
        std::size_t n = 0;
        // The name is the leading run of letters and digits. A comment ("!--") gives an empty
        // name, which matches no inline name, so a comment counts as a break. "h1" keeps its digit
        // and is not inline.
        while (n < tag.size() && (IsAsciiLetter(tag[n]) || (tag[n] >= '0' && tag[n] <= '9')))
            ++n;
        const std::string name = ToUpperAscii(tag.substr(0, n));
        for (const char* inlineName : { "A", "ABBR", "B", "BIG", "CITE", "CODE", "EM", "FONT", "I", "KBD",
                 "MARK", "Q", "S", "SMALL", "SPAN", "STRONG", "SUB", "SUP", "TT", "U" })
            if (name == inlineName)
                return true;
        return false;
    }

    // The article as plain text on one line: tags dropped, breaks and runs of white space as one
    // space, the common entities decoded, no space at either end.
    std::string PlainText(std::string_view article)
    {
        // At each "&" these are tried in order, letters in either case. An entity not listed here,
        // such as &copy;, is kept as its characters.
        static constexpr std::pair<std::string_view, std::string_view> entities[] = {
            { "&amp;", "&" },
            { "&lt;", "<" },
            { "&gt;", ">" },
            { "&quot;", "\"" },
            { "&#39;", "'" },
            { "&apos;", "'" },
            { "&nbsp;", " " },
        };
        std::string out;
        out.reserve(article.size());
        // A pending separator: it is set only once something has been written and becomes one " "
        // only before the next visible character, so leading and trailing white space vanish and
        // runs collapse.
        bool space = false;
        // Every visible byte goes through put, decoded entity values too, so a decoded &nbsp; is
        // folded like any other space.
        auto put = [&](std::string_view piece) {
            for (const char c : piece) {
                if (IsSpace(c)) {
                    space = !out.empty();
                    continue;
                }
                if (space)
                    out.push_back(' ');
                space = false;
                out.push_back(c);
            }
        };
        for (std::size_t i = 0; i < article.size();) {
            const char c = article[i];
            // Only "<" followed by a letter, "/" or "!" opens a tag, so "a < b" and "<3" stay as
            // text.
            if (c == '<' && i + 1 < article.size()
                && (IsAsciiLetter(article[i + 1]) || article[i + 1] == '/' || article[i + 1] == '!')) {
                const std::size_t end = article.find('>', i);
                // The text passed excludes "<" and ">"; for an unclosed tag it is everything after
                // "<". Inline tags join their neighbours, so "x<b>y</b>" gives "xy" while "x<br>y"
                // gives "x y".
                if (!IsInlineTag(article.substr(i + 1, end == std::string_view::npos ? end : end - i - 1)))
                    space = !out.empty(); // <br>, <p> and their kind part words
                // An unclosed tag swallows the rest of the article.
                i = end == std::string_view::npos ? article.size() : end + 1;
                continue;
            }
            if (c == '&') {
                bool decoded = false;
                for (const auto& [entity, value] : entities) {
                    // A lone "&" or an unknown entity matches nothing, falls through and is copied
                    // as one byte.
                    if (StartsWithNoCase(article.substr(i), entity)) {
                        put(value);
                        i += entity.size();
                        decoded = true;
                        break;
                    }
                }
                if (decoded)
                    continue;
            }
            // Bytes are copied one by one, so UTF-8 sequences pass through unchanged.
            put(article.substr(i, 1));
            ++i;
        }
        return out;
    }

    // EscapeHtml has already turned "&" into "&amp;", so the "&apos;" added afterwards is not
    // escaped a second time.
    std::string XmlEscape(std::string_view text)
    {
        std::string out = EscapeHtml(text);
        return ReplaceAll(out, "'", "&apos;");
    }

} // namespace

std::string EncodePathSegment(std::string_view name)
{
    return PercentEncode(name, [](unsigned char u) {
        // Bytes of 128 and above fail every test and are encoded, so a UTF-8 file name comes out
        // as %XX sequences, and a "/" or a space becomes an escape rather than a path level.
        const char c = static_cast<char>(u);
        return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    });
}

// The single quote is left as it is; every attribute MetaTags writes is double-quoted.
std::string EscapeHtml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out.append("&amp;");
            break;
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        case '"':
            out.append("&quot;");
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

std::string PageDescription(std::string_view article)
{
    const std::string text = PlainText(article);
    // Byte offset of the end of the first kDescriptionLength characters, as a reader counts
    // them: a letter with its accents or an emoji with its joiners is never split.
    const std::size_t limit = StepCharacters(text, 0, kDescriptionLength).end;
    // The first sentence end within the limit wins: ".", "!" or "?" followed by a space or the end
    // of the text. "3.5" does not end a sentence. Because PlainText leaves single spaces only, one
    // look at the next byte is enough; "Hi there. More." gives "Hi there.".
    for (std::size_t i = 0; i < limit; ++i) {
        const char c = text[i];
        if ((c == '.' || c == '!' || c == '?') && (i + 1 == text.size() || text[i + 1] == ' '))
            return text.substr(0, i + 1);
    }
    // Text up to kDescriptionLength characters long with no sentence end is returned whole.
    if (limit == text.size())
        return text;
    // Here limit is below text.size(). When the cut falls just before a space, the words are whole
    // and the space is left off.
    if (text[limit] == ' ')
        return text.substr(0, limit);
    // The cut is inside a word, so back up to the last space before it. With the limit at byte 155
    // and that space at byte 150, the description is bytes 0 to 149. With no space at all, a
    // single long word is cut at the limit.
    const std::size_t space = text.rfind(' ', limit);
    return text.substr(0, space == std::string::npos || space == 0 ? limit : space);
}

// Each tag is written only when its value is non-empty, and og:type "article" only when the page
// has a canonical address. Lines are joined by CR LF with nothing after the last one, so an
// all-empty PageMeta gives an empty string.
std::string MetaTags(const PageMeta& meta)
{
    std::vector<std::string> lines;
    // Only href and content are escaped; rel and the property names are fixed strings given by
    // this function.
    auto link = [&](std::string_view rel, const std::string& href) {
        if (!href.empty())
            lines.push_back("<link rel=\"" + std::string(rel) + "\" href=\"" + EscapeHtml(href) + "\">");
    };
    auto property = [&](std::string_view name, const std::string& content) {
        if (!content.empty())
            lines.push_back(
                "<meta property=\"" + std::string(name) + "\" content=\"" + EscapeHtml(content) + "\">");
    };
    link("canonical", meta.url);
    link("prev", meta.previous);
    link("next", meta.next);
    if (!meta.description.empty())
        lines.push_back("<meta name=\"description\" content=\"" + EscapeHtml(meta.description) + "\">");
    property("og:type", meta.url.empty() ? std::string() : std::string("article"));
    property("og:title", meta.title);
    property("og:description", meta.description);
    property("og:url", meta.url);
    property("og:image", meta.image);
    std::string out;
    for (const auto& line : lines) {
        if (!out.empty())
            out.append("\r\n");
        out.append(line);
    }
    return out;
}

std::string PageTags(const SiteTags& site, std::string_view name, std::string_view previous,
    std::string_view next, std::string_view article)
{
    // Without a base there are no tags, and PlaceMetaTags then only clears the placeholders.
    if (site.base.empty())
        return {};
    auto address = [&](std::string_view page) {
        return page.empty() ? std::string() : site.base + EncodePathSegment(page);
    };
    PageMeta meta;
    meta.title = site.title;
    meta.url = address(name);
    meta.previous = address(previous);
    meta.next = address(next);
    meta.description = PageDescription(article);
    meta.image = site.image;
    return MetaTags(meta);
}

SiteTags MakeSiteTags(std::string base, std::string title, const std::filesystem::path& logo)
{
    SiteTags site { std::move(base), std::move(title), {} };
    // Only the logo's file name is used, never its folder; with no base or no logo, image stays
    // empty.
    if (!site.base.empty() && !logo.empty())
        site.image = site.base + "Images/" + EncodePathSegment(logo.filename().string());
    return site;
}

void PlaceMetaTags(PageFrame& page, std::string_view tags)
{
    // The placeholders are tried first. Only when Replace reports none, and there are tags to put
    // in, do the tags go before "</head>", followed by CR LF so that the closing tag begins its
    // own line.
    if (page.Replace("%METATAGS%", tags) || tags.empty())
        return;
    std::string placed(tags);
    placed.append("\r\n");
    page.InsertBefore("</head>", placed);
}

void PlaceMetaTags(std::string& page, std::string_view tags)
{
    // The string form wraps the page in a PageFrame, places the tags through it, and writes the
    // filled frame back into `page`.
    PageFrame frame(page, {});
    PlaceMetaTags(frame, tags);
    page = frame.Fill({});
}

std::string SitemapTime(std::time_t time)
{
    std::tm utc {};
    // gmtime_r fills UTC fields without touching shared state. For a four-digit year, strftime
    // writes 20 characters, and its count is the length that is copied.
    gmtime_r(&time, &utc);
    char buffer[32];
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return std::string(buffer, n);
}

std::string UnmarkedSitemapStart(std::string_view base)
{
    // The result ends at "</loc>", before any lastmod, so it holds nothing that depends on a
    // build's time. "index.html" needs no encoding, so it is only escaped.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<urlset xmlns=\"http://www.sitemaps.org/schemas/"
           "sitemap/0.9\">\n<url><loc>"
        + XmlEscape(std::string(base) + "index.html") + "</loc>";
}

std::string SitemapXml(
    std::string_view base, const std::vector<std::string>& pageNames, std::string_view lastmod)
{
    // kSitemapMark already carries the XML declaration, so only the urlset follows it.
    std::string out(kSitemapMark);
    out.append("\n<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n");
    // Every entry gets the same lastmod, inserted as given.
    auto url = [&](std::string_view name) {
        out.append("<url><loc>")
            .append(XmlEscape(std::string(base) + EncodePathSegment(name)))
            .append("</loc><lastmod>")
            .append(lastmod)
            .append("</lastmod></url>\n");
    };
    // index.html comes first, then pageNames in their order; a name that appears twice is written
    // twice.
    url("index.html");
    for (const auto& name : pageNames)
        url(name);
    out.append("</urlset>\n");
    return out;
}

std::string RobotsTxt(std::string_view base)
{
    // The base is used as given, followed by "sitemap.xml". A base ending in "/", as SiteBase
    // returns it, joins the two into one address.
    return std::string(kRobotsMark) + "\nUser-agent: *\nAllow: /\n\nSitemap: " + std::string(base)
        + "sitemap.xml\n";
}

} // namespace leafwright
