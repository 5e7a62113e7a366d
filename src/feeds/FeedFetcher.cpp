/*
 * Downloads one feed with libcurl's easy interface and turns the outcome into a FetchAnswer.
 * DownloadFeed checks the address, builds the request headers from the cached validators, sets the
 * options and runs one blocking transfer. During that transfer OnBody and OnHeader fill a Transfer
 * that lives on DownloadFeed's stack for the whole curl_easy_perform call. A failed transfer is
 * worded by TransferError from the libcurl code, the Transfer's size flag and the limits. A
 * finished one is sorted by HTTP status into NotModified, into Body with the last answer's
 * validators and charset, or into an error.
 */
#include "feeds/FeedFetcher.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include <curl/curl.h>

#include "base/AsciiCase.h"
#include "base/PercentEncoding.h"
#include "feeds/FeedNetwork.h"

namespace leafwright {

namespace {

    // libcurl's global set-up is not thread-safe: done once, before the first transfer.
    void InitCurl()
    {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    }

    // Blanks and tabs are trimmed at the front, but CR and LF are also trimmed at the back, since
    // a header line handed to OnHeader still ends in its CRLF.
    std::string_view TrimSpace(std::string_view s)
    {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
            s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
            s.remove_suffix(1);
        return s;
    }

    // What the callbacks gather during one transfer; maxBytes is set before the transfer starts,
    // and tooLarge tells TransferError that OnBody stopped it.
    struct Transfer {
        std::string body;
        std::size_t maxBytes = 0;
        bool tooLarge = false;
        FetchValidators validators;
        std::string contentType;
    };

    std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user)
    {
        auto* t = static_cast<Transfer*>(user);
        const std::size_t n = size * count;
        // The check comes before appending, so the body never exceeds maxBytes: with 5 MB allowed
        // and 4.9 MB held, a 200 KB chunk is refused whole rather than cut.
        if (t->body.size() + n > t->maxBytes) {
            t->tooLarge = true;
            return 0; // ends the transfer with CURLE_WRITE_ERROR
        }
        t->body.append(data, n);
        return n;
    }

    // Headers of every answer pass here, redirects included: a status line starts a new answer,
    // so what is kept at the end is the final answer's.
    std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user)
    {
        auto* t = static_cast<Transfer*>(user);
        const std::size_t n = size * count;
        const std::string_view line(data, n);
        if (line.substr(0, 5) == "HTTP/") {
            t->validators = {};
            t->contentType.clear();
            return n;
        }
        // Lines without a colon, such as the blank line that ends the headers, are passed over;
        // returning n in every case keeps libcurl going, since any other count ends the transfer.
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return n;
        // The name is lowercased so ETag, etag and ETAG all match; the value keeps its case,
        // because it is sent back as it came.
        const std::string name = ToLowerAscii(TrimSpace(line.substr(0, colon)));
        const std::string_view value = TrimSpace(line.substr(colon + 1));
        if (name == "etag")
            t->validators.etag = value;
        else if (name == "last-modified")
            t->validators.lastModified = value;
        else if (name == "content-type")
            t->contentType = value;
        return n;
    }

    // The charset parameter, lowercased and unquoted: text/xml; Charset="UTF-8" gives utf-8, and a
    // type without a charset gives an empty string.
    std::string CharsetOf(const std::string& contentType)
    {
        const std::string lower = ToLowerAscii(contentType);
        const std::size_t at = lower.find("charset=");
        if (at == std::string::npos)
            return {};
        std::string_view value = std::string_view(lower).substr(at + 8);
        value = value.substr(0, value.find(';'));
        value = TrimSpace(value);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        return std::string(value);
    }

    struct CurlFree {
        void operator()(CURL* c) const { curl_easy_cleanup(c); }
    };
    struct SlistFree {
        void operator()(curl_slist* l) const { curl_slist_free_all(l); }
    };

    // Whole mebibytes, rounded down: the default 5 << 20 gives "5 MB", while a limit of 1.5 MB
    // would show as "1 MB".
    std::string MegaBytes(std::size_t bytes)
    {
        return std::to_string(bytes >> 20) + " MB";
    }

    // Bytes a URL may not hold as they stand (blanks, controls, non-ASCII) written as %XX, as a
    // browser does with what a user typed.
    std::string EscapeForUrl(std::string_view address)
    {
        return leafwright::PercentEncode(address,
            [](unsigned char u) { return u > 0x20 && u < 0x7F && u != '"' && u != '<' && u != '>'; });
    }

    // Whole seconds when the time divides evenly, else milliseconds: 10000 gives "10 s" and 2500
    // gives "2500 ms".
    std::string Duration(std::chrono::milliseconds time)
    {
        if (time.count() % 1000 == 0)
            return std::to_string(time.count() / 1000) + " s";
        return std::to_string(time.count()) + " ms";
    }

    // The request's own headers: the validators of the copy at hand, when there is one, and the
    // feed types asked for.
    std::unique_ptr<curl_slist, SlistFree> RequestHeaders(const FetchValidators& validators)
    {
        std::unique_ptr<curl_slist, SlistFree> headers;
        // curl_slist_append returns the list's head, which is the old head unless the list was
        // empty; releasing before reset keeps the unique_ptr from freeing the list it still points
        // into. A NULL return leaves the list as it was, and that one header is simply not sent.
        auto addHeader = [&headers](const std::string& line) {
            curl_slist* l = curl_slist_append(headers.get(), line.c_str());
            if (l) {
                (void)headers.release();
                headers.reset(l);
            }
        };
        if (!validators.etag.empty())
            addHeader("If-None-Match: " + validators.etag);
        if (!validators.lastModified.empty())
            addHeader("If-Modified-Since: " + validators.lastModified);
        addHeader(
            "Accept: application/rss+xml, application/atom+xml, application/rdf+xml, application/xml;q=0.9, "
            "text/xml;q=0.9, */*;q=0.5");
        return headers;
    }

    // http and https only, redirects included, within the limits; the answer's body and headers
    // go into `t`, libcurl's own words for a failure into `errorBuffer`.
    void SetOptions(CURL* c, const std::string& url, const FetchLimits& limits, curl_slist* headers,
        Transfer& t, char* errorBuffer)
    {
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(c, CURLOPT_MAXREDIRS, limits.maxRedirects);
        // One limit serves both settings; the total timeout already covers connecting and every
        // redirect.
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.timeout.count()));
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.timeout.count()));
        // This lets libcurl refuse a body whose announced size is already over the limit, as
        // CURLE_FILESIZE_EXCEEDED; OnBody enforces the same limit on the bytes actually received.
        curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L); // no SIGALRM for the resolver in threads
        curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, ""); // every encoding libcurl can undo
        curl_easy_setopt(c, CURLOPT_USERAGENT, "Leafwright/1.0 (site builder; feed box)");
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
        curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    }

    // Why a transfer that did not finish failed, in the words the feed box shows.
    std::string TransferError(
        CURLcode rc, const Transfer& t, const FetchLimits& limits, const char* errorBuffer)
    {
        // tooLarge is checked first because OnBody's refusal surfaces as CURLE_WRITE_ERROR, which
        // would otherwise fall through to libcurl's generic wording.
        if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
            return "the feed is larger than " + MegaBytes(limits.maxBytes);
        if (rc == CURLE_OPERATION_TIMEDOUT)
            return "no answer within " + Duration(limits.timeout);
        if (rc == CURLE_TOO_MANY_REDIRECTS)
            return "more than " + std::to_string(limits.maxRedirects) + " redirects";
        // The starting address already passed IsHttpAddress, so this code is read as a redirect to
        // another scheme, which the redirect protocol list refuses.
        if (rc == CURLE_UNSUPPORTED_PROTOCOL)
            return "redirected to an address that is not http or https";
        // The error buffer starts zeroed, so an empty first byte means libcurl left no message of
        // its own.
        return errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(rc));
    }

} // namespace

FetchAnswer DownloadFeed(
    const std::string& address, const FetchValidators& validators, const FetchLimits& limits)
{
    FetchAnswer answer;
    if (!IsHttpAddress(address)) {
        answer.error = "not an http or https address";
        return answer;
    }
    InitCurl();
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl) {
        answer.error = "the download library could not start";
        return answer;
    }
    // t, errorBuffer and the header list reach libcurl only by pointer and must outlive
    // curl_easy_perform, which they do as locals of this call.
    Transfer t;
    t.maxBytes = limits.maxBytes;
    const std::unique_ptr<curl_slist, SlistFree> headers = RequestHeaders(validators);

    const std::string url = EscapeForUrl(address);
    CURL* c = curl.get();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    SetOptions(c, url, limits, headers.get(), t, errorBuffer);

    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        answer.error = TransferError(rc, t, limits, errorBuffer);
        return answer;
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // A 304 counts as NotModified only when validators were sent; without them the server had
    // nothing to compare, and the answer falls to the error below as HTTP 304.
    if (status == 304 && (!validators.etag.empty() || !validators.lastModified.empty())) {
        answer.kind = FetchAnswer::Kind::NotModified;
        return answer;
    }
    // libcurl has already followed the redirects, so this is the final status; any code but 200,
    // other 2xx codes included, is a failure.
    if (status != 200) {
        answer.error = "the server answered HTTP " + std::to_string(status);
        return answer;
    }
    // Validators and charset are only filled for a Body answer, and they come from the final
    // answer's headers alone.
    answer.kind = FetchAnswer::Kind::Body;
    answer.body = std::move(t.body);
    answer.validators = std::move(t.validators);
    answer.charset = CharsetOf(t.contentType);
    return answer;
}

} // namespace leafwright
