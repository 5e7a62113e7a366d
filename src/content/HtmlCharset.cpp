/*
 * Rewrites the character set named in HTML meta tags to "UTF-8" and leaves all other text as it
 * is. DeclareUtf8 searches a lower-cased copy so that matching ignores case, then uses the offsets
 * it finds there to cut and copy the original text.
 */
#include "content/HtmlCharset.h"

#include "base/AsciiCase.h"

namespace leafwright {

namespace {

    bool IsSpace(char c)
    {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
    }

    // The character set named after the "charset" at `at` of `lower` (the tag's text in lower
    // case): where its value starts and how long it is; a length of 0 when no "=" and value follow.
    struct Span {
        std::size_t start = 0;
        std::size_t length = 0;
    };
    // Skips blanks on both sides of "=" and one opening quote. The value then ends at a blank, a
    // quote, ';', '>' or '/'. For example, `charset = "iso-8859-1">` gives the span of iso-8859-1,
    // with a length of 10.
    Span CharsetValue(std::string_view lower, std::size_t at)
    {
        std::size_t i = at + std::string_view("charset").size();
        while (i < lower.size() && IsSpace(lower[i]))
            ++i;
        if (i >= lower.size() || lower[i] != '=')
            return {};
        ++i;
        while (i < lower.size() && IsSpace(lower[i]))
            ++i;
        if (i < lower.size() && (lower[i] == '"' || lower[i] == '\''))
            ++i;
        std::size_t end = i;
        while (end < lower.size() && !IsSpace(lower[end]) && lower[end] != '"' && lower[end] != '\''
            && lower[end] != ';' && lower[end] != '>' && lower[end] != '/')
            ++end;
        return { i, end - i };
    }

} // namespace

std::string DeclareUtf8(std::string_view html)
{
    const std::string lower = ToLowerAscii(html);
    std::string out;
    std::size_t copied = 0;
    for (std::size_t tag = lower.find("<meta"); tag != std::string::npos;
         tag = lower.find("<meta", tag + 1)) {
        const std::size_t after = tag + std::string_view("<meta").size();
        // A tag name that goes on with other characters is passed over. "<meta" at the very end of
        // the text is still taken as a tag.
        if (after < lower.size() && !IsSpace(lower[after]) && lower[after] != '/' && lower[after] != '>')
            continue; // <metadata> and its kind
        const std::size_t close = lower.find('>', tag);
        // Stopping at the tag's '>' keeps a "charset" in the page's later text from matching. A
        // tag with no '>' runs to the end of the text.
        const std::string_view text
            = std::string_view(lower).substr(0, close == std::string::npos ? lower.size() : close);
        for (std::size_t at = text.find("charset", tag); at != std::string_view::npos;
             at = text.find("charset", at + 1)) {
            const Span value = CharsetValue(text, at);
            const std::string_view name = text.substr(value.start, value.length);
            // A value before `copied` is skipped so that copying only moves forward. A value that
            // already names UTF-8 is left unchanged.
            if (value.length == 0 || value.start < copied || name == "utf-8" || name == "utf8")
                continue;
            out.append(html.substr(copied, value.start - copied)).append("UTF-8");
            copied = value.start + value.length;
        }
    }
    // When nothing was replaced, the original is returned unchanged.
    if (copied == 0)
        return std::string(html);
    out.append(html.substr(copied));
    return out;
}

} // namespace leafwright
