// The template merge and the keyword links on arbitrary templates, values and keyword lines.
// Checked against a model written here: each placeholder in its order replaced by a plain
// scan (code points compared by their case folding, a match beginning and ending on character
// boundaries found by stepping over the whole text, left to right, what is put in not searched
// again by the same step), the page put back into its line list after each step; keyword lines
// parsed and applied one after another the same way. No crash, no hang.

#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include <set>

#include "FuzzSupport.h"
#include "base/TextFold.h"
#include "base/TextUnits.h"
#include "base/Utf8.h"
#include "render/TemplateMerge.h"

using namespace leafwright;

namespace {

struct Unit {
    std::size_t start;
    std::size_t length;
    std::int32_t folded; // a byte outside UTF-8 as 0x110000 + its value
};

std::vector<Unit> Units(std::string_view s)
{
    std::vector<Unit> units;
    for (std::size_t i = 0; i < s.size();) {
        const leafwright::CodePoint c = leafwright::DecodeUtf8(s, i);
        const std::int32_t v
            = c.value < 0 ? 0x110000 + static_cast<unsigned char>(s[i]) : leafwright::FoldCase(c.value);
        units.push_back({ i, c.length, v });
        i += c.length;
    }
    return units;
}

std::string ReplaceFolded(std::string_view text, std::string_view from, std::string_view to)
{
    if (from.empty())
        return std::string(text);
    const std::vector<Unit> t = Units(text);
    const std::vector<Unit> f = Units(from);
    std::set<std::size_t> boundaries { text.size() };
    for (std::size_t i = 0; i < text.size(); i = leafwright::NextCharacter(text, i))
        boundaries.insert(i);
    std::string out;
    std::size_t u = 0;
    while (u < t.size()) {
        bool match = boundaries.count(t[u].start) && u + f.size() <= t.size();
        for (std::size_t k = 0; match && k < f.size(); ++k)
            match = t[u + k].folded == f[k].folded;
        if (match) {
            const Unit& last = t[u + f.size() - 1];
            match = boundaries.count(last.start + last.length) != 0;
        }
        if (match) {
            out += to;
            u += f.size();
        } else {
            out.append(text.substr(t[u].start, t[u].length));
            ++u;
        }
    }
    return out;
}

bool Blank(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) > 32)
            return false;
    return true;
}

struct Link {
    std::string keyword, html;
};

std::vector<Link> ReferenceLinks(std::string_view lines)
{
    std::vector<Link> links;
    std::size_t start = 0;
    while (start < lines.size()) {
        std::size_t end = lines.find("\r\n", start);
        if (end == std::string_view::npos)
            end = lines.size();
        const std::string_view line = lines.substr(start, end - start);
        start = end + 2;
        const std::size_t comma = line.find(',');
        if (comma == std::string_view::npos)
            continue;
        const std::size_t bar = line.find('|', comma + 1);
        if (bar == std::string_view::npos)
            continue;
        const std::string_view keyword = line.substr(0, comma);
        const std::string_view address = line.substr(comma + 1, bar - comma - 1);
        const std::string_view text = line.substr(bar + 1);
        if (Blank(keyword) || Blank(address) || Blank(text))
            continue;
        links.push_back({ std::string(keyword),
            "<a href=\"" + std::string(address) + "\">" + std::string(text) + "</a>" });
    }
    return links;
}

// Whether applying `links` to an article of `size` bytes stays small. Every line may multiply
// the article (a keyword found inside the links that earlier lines put in), so a handful of
// lines can make it grow without bound; those inputs are left out here.
bool StaysSmall(std::size_t size, const std::vector<Link>& links)
{
    double bound = static_cast<double>(size);
    for (const auto& l : links) {
        const double factor = static_cast<double>(l.html.size()) / static_cast<double>(l.keyword.size());
        if (factor > 1)
            bound *= factor;
        if (bound > 4e6)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    ProjectSettings s;
    s.ProjectName = in.ConsumeRandomLengthString(32);
    s.HeaderTitle = in.ConsumeRandomLengthString(32);
    s.HeaderSlogan = in.ConsumeRandomLengthString(32);
    s.AffiliateCodes = in.ConsumeRandomLengthString(64);
    s.FormCode = in.ConsumeRandomLengthString(64);
    s.BottomLinks = in.ConsumeRandomLengthString(64);
    const std::string feed = in.ConsumeRandomLengthString(64);
    const std::string headerImage = in.ConsumeRandomLengthString(16);
    const std::string keywordLines = in.ConsumeRandomLengthString(256);
    const std::string article = in.ConsumeRandomLengthString(512);
    const std::string templateText = in.ConsumeRemainingBytesAsString();

    // The page as a build holds it: the template's line-list text.
    std::string page = fuzz::LinesText(templateText);
    std::string expected = page;
    MergeTemplate(page, s, feed, headerImage);
    const std::pair<const char*, const std::string*> steps[] = {
        { "%JOBTITLE%", &s.ProjectName },
        { "%RSS%", &feed },
        { "%HEADERIMAGE%", &headerImage },
        { "%HEADER%", &s.HeaderTitle },
        { "%SLOGAN%", &s.HeaderSlogan },
        { "%AFFILIATEFIRST%", &s.AffiliateCodes },
        { "%FORMCODE%", &s.FormCode },
        { "%BOTTOMLINKS%", &s.BottomLinks },
    };
    for (const auto& [token, value] : steps)
        expected = fuzz::LinesText(ReplaceFolded(expected, token, *value));
    if (page != expected) {
        std::fprintf(stderr, "merged:   %s\nexpected: %s\n", fuzz::Printable(page).c_str(),
            fuzz::Printable(expected).c_str());
        FUZZ_CHECK(false, "MergeTemplate follows the placeholder rules");
    }
    FUZZ_CHECK(page.empty() || (page.size() >= 2 && page.compare(page.size() - 2, 2, "\r\n") == 0),
        "the page ends in CR LF");

    const std::vector<Link> links = ReferenceLinks(keywordLines);
    const std::vector<KeywordLink> parsed = ParseKeywordLinks(keywordLines);
    FUZZ_CHECK(parsed.size() == links.size(), "usable keyword lines");
    for (std::size_t i = 0; i < links.size(); ++i)
        FUZZ_CHECK(
            parsed[i].keyword == links[i].keyword && parsed[i].link == links[i].html, "keyword line parsed");
    if (!StaysSmall(article.size(), links))
        return 0;

    std::string linked = article;
    for (const auto& l : links)
        linked = ReplaceFolded(linked, l.keyword, l.html);
    const std::string got = ApplyKeywordLinks(article, keywordLines);
    if (got != linked) {
        std::fprintf(stderr, "linked:   %s\nexpected: %s\n", fuzz::Printable(got).c_str(),
            fuzz::Printable(linked).c_str());
        FUZZ_CHECK(false, "ApplyKeywordLinks follows the keyword rules");
    }
    return 0;
}
