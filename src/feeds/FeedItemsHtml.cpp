/*
 * Turns parsed feed items into a static HTML list and puts that list wherever a page snippet holds
 * an RSSITEMS placeholder. FillFeedItems scans the snippet for '%', lets TokenAt recognise a
 * placeholder and its item count, and splices in what FeedItemsHtml builds. FeedItemsHtml escapes
 * every title and link through EscapeFeedText and adds a time element through AppendDate when an
 * item has a date.
 */
#include "feeds/FeedItemsHtml.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "base/AsciiCase.h"

namespace leafwright {

namespace {

    constexpr std::string_view kToken = "%RSSITEMS";

    // Needs at <= text.size(); callers pass a position returned by find, so the subtraction cannot
    // wrap.
    bool StartsNoCase(std::string_view text, std::size_t at, std::string_view prefix)
    {
        return text.size() - at >= prefix.size() && SameAscii(text.substr(at, prefix.size()), prefix);
    }

    // The length of a token at `at` ("%RSSITEMS%" or "%RSSITEMS:N%") and its count, or 0.
    std::size_t TokenAt(std::string_view text, std::size_t at, std::size_t& count)
    {
        if (!StartsNoCase(text, at, kToken))
            return 0;
        std::size_t i = at + kToken.size();
        if (i < text.size() && text[i] == '%') {
            count = kDefaultFeedItems;
            return i + 1 - at;
        }
        if (i >= text.size() || text[i] != ':')
            return 0;
        ++i;
        std::size_t n = 0, digits = 0;
        // At most three digits are read, so %RSSITEMS:1234% fails on the '4' where '%' is expected
        // and stays as text; %RSSITEMS:007% gives 7, and %RSSITEMS:0% is raised to 1.
        while (i < text.size() && digits < 3 && text[i] >= '0' && text[i] <= '9') {
            n = n * 10 + static_cast<std::size_t>(text[i++] - '0');
            ++digits;
        }
        if (digits == 0 || i >= text.size() || text[i] != '%')
            return 0;
        count = std::clamp<std::size_t>(n, 1, kMaxFeedItemsShown);
        return i + 1 - at;
    }

    void AppendDate(std::string& out, std::int64_t seconds)
    {
        const std::time_t t = static_cast<std::time_t>(seconds);
        std::tm utc {};
        // A time that gmtime_r cannot convert adds no time element, leaving the item shown without
        // a date.
        if (!gmtime_r(&t, &utc))
            return;
        static const char* const months[]
            = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
        char buffer[96];
        // Seconds 0 give <time datetime="1970-01-01T00:00:00Z">1 Jan 1970</time>, with a leading
        // space that separates it from the title.
        std::snprintf(buffer, sizeof buffer,
            " <time datetime=\"%04d-%02d-%02dT%02d:%02d:%02dZ\">%d %s %04d</time>", utc.tm_year + 1900,
            utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, utc.tm_mday, months[utc.tm_mon],
            utc.tm_year + 1900);
        out += buffer;
    }

} // namespace

std::string EscapeFeedText(std::string_view text)
{
    std::string out;
    // One extra byte per eight input bytes is reserved for the growth of escaped characters; the
    // string still grows further when needed.
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        case '%':
            out += "&#37;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

std::string FeedItemsHtml(const FeedItems& items, std::size_t count)
{
    // When fewer items exist than were asked for, all of them are shown; zero items give an empty
    // string, so a placeholder over an empty feed vanishes without leaving an empty list.
    count = std::min(count, items.size());
    if (count == 0)
        return {};
    std::string out = "<ul class=\"lw-feed-items\">";
    for (std::size_t k = 0; k < count; ++k) {
        const FeedItem& item = items[k];
        out += "<li>";
        if (!item.link.empty())
            out += "<a href=\"" + EscapeFeedText(item.link) + "\" rel=\"nofollow noopener\">"
                + EscapeFeedText(item.title) + "</a>";
        else
            out += "<span>" + EscapeFeedText(item.title) + "</span>";
        if (item.date)
            AppendDate(out, *item.date);
        out += "</li>";
    }
    out += "</ul>";
    return out;
}

std::string FillFeedItems(std::string_view snippet, const FeedItems& items)
{
    std::string out;
    std::size_t copied = 0;
    for (std::size_t at = snippet.find('%'); at != std::string_view::npos; at = snippet.find('%', at)) {
        std::size_t count = 0;
        const std::size_t length = TokenAt(snippet, at, count);
        // Not a placeholder: the search resumes one past this '%', so in %%RSSITEMS% the second
        // '%' still starts a token.
        if (length == 0) {
            ++at;
            continue;
        }
        // For "A %rssitems:3% B" the text before the token, "A ", is copied here, then the
        // three-item list, and " B" after the loop.
        out.append(snippet.substr(copied, at - copied));
        out += FeedItemsHtml(items, count);
        at += length;
        copied = at;
    }
    // copied stays 0 only when nothing was replaced, since a token at position 0 still moves it
    // past the token; the snippet is then returned unchanged.
    if (copied == 0)
        return std::string(snippet);
    out.append(snippet.substr(copied));
    return out;
}

} // namespace leafwright
