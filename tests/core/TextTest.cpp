// Text in every language and encoding, through intake, cutting (both ways), totals, page names
// and keyword links.

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "base/TextDecoding.h"
#include "base/TextFold.h"
#include "base/TextLines.h"
#include "base/TextUnits.h"
#include "base/Utf8.h"
#include "builder/BuildPlan.h"
#include "content/ContentIntake.h"
#include "cut/ContentCutter.h"
#include "render/NameText.h"
#include "render/PageNavigation.h"
#include "render/SiteMetadata.h"
#include "render/TemplateMerge.h"

using namespace leafwright;

namespace fs = std::filesystem;
using V = std::vector<std::string>;

namespace {

// Builds the bytes of a UTF-16 file: the byte-order mark for the chosen order, then two bytes per
// code unit, low byte first when `little`. For example, u'м' is unit 0x043C, which gives 3C 04
// little-endian and 04 3C big-endian.
std::string Utf16(std::u16string_view text, bool little)
{
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t u : text) {
        const char hi = static_cast<char>(u >> 8);
        const char lo = static_cast<char>(u & 0xFF);
        out += little ? std::string { lo, hi } : std::string { hi, lo };
    }
    return out;
}

// One row per script or encoding, read from a file and checked through intake, totals, cutting,
// naming and keyword links.
struct TextCase {
    const char* label;
    std::string raw; // the file's bytes
    std::string text; // what they read as, in UTF-8
    std::uint64_t characters; // of the line-list text, CR and LF one each
    std::uint64_t words; // in the totals
    std::string name; // PageNameByText("", first three words)
    std::string keyword; // found in the text in another letter case
    bool note = false; // the intake says the file was not UTF-8
};

// Character counts include the CR LF that the line-list text adds at the end. Russian has 22
// visible characters, plus 2, giving 24. Hindi has 8 clusters, plus 2, giving 10. UTF-16 LE has 9
// + 2 (inner CR LF) + 4 + 2 = 17. Chinese, Japanese and Korean take each character or syllable as
// a word. Punctuation, emoji and flags each become one "_" in the names, and accents are written
// precomposed. Only the rows that were not UTF-8 expect a note.
const TextCase kCases[] = {
    { "Russian", "Привет, мир! Как дела?", "Привет, мир! Как дела?", 24, 4, "_Привет__мир__Как.html", "МИР" },
    { "Greek", "Καλημέρα κόσμος", "Καλημέρα κόσμος", 17, 2, "_Καλημέρα_κόσμος.html", "ΚΌΣΜΟΣ" },
    { "Arabic", "مرحبا بالعالم", "مرحبا بالعالم", 15, 2, "_مرحبا_بالعالم.html", "العالم" },
    // Unicode 15.0 clusters: न म स् ते, दु नि या.
    { "Hindi", "नमस्ते दुनिया", "नमस्ते दुनिया", 10, 2, "_नमस्ते_दुनिया.html", "दुनिया" },
    { "Japanese", "日本語のテキストです。", "日本語のテキストです。", 13, 10, "_日_本_語.html", "テキスト" },
    { "Chinese", "你好，世界", "你好，世界", 7, 4, "_你_好__世.html", "世界" },
    { "Korean", "안녕하세요 세계", "안녕하세요 세계", 10, 7, "_안_녕_하.html", "세계" },
    { "emoji", "Hi 👍🏽 👨‍👩‍👧 ok", "Hi 👍🏽 👨‍👩‍👧 ok", 11, 4,
        "_Hi____.html", "OK" },
    { "flags", "🇯🇵🇫🇷 Flags", "🇯🇵🇫🇷 Flags", 10, 2, "____Flags.html", "flags" },
    { "combining accent", "Cafe\u0301 cre\u0300me", "Cafe\u0301 cre\u0300me", 12, 2,
        "_Caf\u00e9_cr\u00e8me.html", "CAFE\u0301" },
    { "Windows-1252", "Caf\xE9 cr\xE8me \x80 \x93quoted\x94", "Café crème € “quoted”", 23, 4,
        "_Café_crème__.html", "CAFÉ", true },
    { "UTF-16 LE", Utf16(u"Hello мир\r\nline", true), "Hello мир\r\nline", 17, 2, "_Hello_мир__line.html",
        "МИР" },
    { "UTF-16 BE", Utf16(u"Hello мир", false), "Hello мир", 11, 2, "_Hello_мир.html", "hello" },
    { "UTF-8 with BOM", "\xEF\xBB\xBFplain text", "plain text", 12, 2, "_plain_text.html", "PLAIN" },
    { "stray byte", "na\xC3\xAFve \xFF text", "naïve ÿ text", 14, 3, "_naïve_ÿ_text.html", "NAÏVE", true },
};

// The pages of a text as the builder cuts them.
V CutAll(const Content& content, bool byWords, std::uint64_t perPage)
{
    // Words mode cuts the words text by the word count; characters mode cuts the lines text by the
    // character count. NextPage is called until AtEnd, so every page is collected.
    ContentCutter cutter(byWords ? std::string_view(content.words) : std::string_view(content.lines),
        byWords ? ContentCutter::Mode::Words : ContentCutter::Mode::Characters, perPage,
        byWords ? content.wordCount : content.characterCount);
    V pages;
    while (!cutter.AtEnd())
        pages.push_back(cutter.NextPage());
    return pages;
}

// `text` without its word separators.
std::string WithoutSeparators(std::string_view text)
{
    // Takes NextWord spans, each one starting from where the previous span ended, and stops when a
    // span starts at or past the end. Joining the spans drops whatever separates the words, so two
    // texts that differ only in their separators compare equal.
    std::string out;
    for (leafwright::WordSpan w = leafwright::NextWord(text, 0); w.start < text.size();
         w = leafwright::NextWord(text, w.end))
        out.append(text.substr(w.start, w.end - w.start));
    return out;
}

} // namespace

// Every case is written to the same file name, read for characters and then for words, and checked
// against the expected counts, pages, page name and keyword link.
TEST(Text, EveryLanguageAndEncoding)
{
    TempFolder dir;
    for (const TextCase& c : kCases) {
        SCOPED_TRACE(c.label);
        const fs::path file = dir / "content.txt";
        WriteBytes(file, c.raw);
        ProjectSettings s;
        s.ContentFile = file.string();

        const Content chars = ReadContent(ContentSourceOf(s), dir / "app");
        EXPECT_EQ(chars.lines, ToLinesText(c.text));
        EXPECT_EQ(chars.characterCount, c.characters);
        EXPECT_EQ(chars.notes.size(), c.note ? 1u : 0u);
        if (c.note) {
            EXPECT_EQ(chars.notes.at(0), file.string() + ": not UTF-8, read as Windows-1252");
        }
        // The totals are read from the file path directly, and their character count must match
        // what intake counted.
        const ContentTotals totals = CountContentTotals(file.string());
        EXPECT_EQ(totals.characters, c.characters);
        EXPECT_EQ(totals.words, c.words);

        // Page sizes from 1 to 7 include sizes smaller than one word, so cuts fall inside words
        // and next to multi-byte clusters. Every page must still be valid UTF-8.
        for (std::uint64_t perPage = 1; perPage <= 7; ++perPage) {
            std::string joined;
            for (const std::string& page : CutAll(chars, false, perPage)) {
                EXPECT_TRUE(leafwright::IsValidUtf8(page)) << page;
                // A page holds its share, and the LF of a line break its last character opens.
                EXPECT_LE(leafwright::CountCharacters(ReplaceAll(page, "<br>", "\r\n")), perPage + 1) << page;
                joined += page;
            }
            // Joining the pages and turning "<br>" back into CR LF must give the whole line-list
            // text again, with nothing lost or doubled.
            EXPECT_EQ(ReplaceAll(joined, "<br>", "\r\n"), chars.lines) << perPage;
        }

        // ContentType 1 makes intake fill the words text and word count that CutAll uses in words
        // mode.
        s.ContentType = 1;
        const Content words = ReadContent(ContentSourceOf(s), dir / "app");
        for (std::uint64_t perPage = 1; perPage <= 4; ++perPage) {
            std::string joined;
            for (const std::string& page : CutAll(words, true, perPage)) {
                EXPECT_TRUE(leafwright::IsValidUtf8(page)) << page;
                joined += page;
            }
            // Only the words are compared, because the separators at the page joins may differ
            // from those in the source.
            EXPECT_EQ(WithoutSeparators(joined), WithoutSeparators(words.words)) << perPage;
        }

        EXPECT_EQ(PageNameByText("", FirstWords(c.text)), c.name);
        // The rule string gives the keyword, then the link address after ",", then the label after
        // "|". The keyword is written in another letter case, so the link appears only if matching
        // ignores case.
        const std::string linked = ApplyKeywordLinks(c.text, c.keyword + ",u|L");
        EXPECT_NE(linked.find("<a href=\"u\">L</a>"), std::string::npos) << linked;
    }
}

TEST(Text, DecodingBadInput)
{
    struct Case {
        const char* label;
        std::string raw;
        std::string text;
        std::string note;
    };
    // An empty note means the input decoded cleanly, including a bare BOM, which gives empty text.
    // Bad UTF-16 units each become U+FFFD. Any invalid UTF-8 makes the whole input read as
    // Windows-1252, so bytes that Windows-1252 leaves unassigned still come out as one character
    // each instead of U+FFFD.
    const Case cases[] = {
        { "only a BOM", "\xEF\xBB\xBF", "", "" },
        { "only a UTF-16 BOM", "\xFF\xFE", "", "" },
        { "UTF-16 with an odd byte",
            std::string("\xFF\xFE"
                        "a\0b",
                5),
            "a\xEF\xBF\xBD", "units that encode no character, read as U+FFFD" },
        { "unpaired surrogates", std::string("\xFF\xFE\x00\xD8x\0\x00\xDC", 8), "\xEF\xBF\xBDx\xEF\xBF\xBD",
            "units that encode no character, read as U+FFFD" },
        { "UTF-32 BE", std::string("\x00\x00\xFE\xFF\x00\x01\xF6\x00", 8), "\xF0\x9F\x98\x80", "" },
        { "overlong slash", "a\xC0\xAF", "a\xC3\x80\xC2\xAF", "not UTF-8, read as Windows-1252" },
        { "encoded surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC",
            "not UTF-8, read as Windows-1252" },
        { "cut sequence at the end", "ab\xE6\x97", "ab\xC3\xA6\xE2\x80\x94",
            "not UTF-8, read as Windows-1252" },
        { "unassigned Windows-1252 bytes", "\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D",
            "not UTF-8, read as Windows-1252" },
    };
    for (const Case& c : cases) {
        // Whole, and one byte at a time: pieces never change the result.
        for (const std::size_t piece : { c.raw.size() + 1, std::size_t { 1 } }) {
            SCOPED_TRACE(std::string(c.label) + " in pieces of " + std::to_string(piece));
            leafwright::TextDecoder decoder;
            std::string out;
            // Each chunk the decoder emits must be valid UTF-8 on its own, so it never passes on
            // half a character, even when fed one byte at a time.
            const auto sink = [&](std::string_view s) {
                EXPECT_TRUE(leafwright::IsValidUtf8(s));
                out.append(s);
            };
            for (std::size_t i = 0; i < c.raw.size(); i += piece)
                decoder.Feed(std::string_view(c.raw).substr(i, piece), sink);
            // Finish emits what the decoder held back, such as the odd trailing byte of the UTF-16
            // case, which becomes U+FFFD.
            decoder.Finish(sink);
            EXPECT_EQ(out, c.text);
            EXPECT_EQ(decoder.Note(), c.note);
        }
    }
    // A stored value is no file: its first bytes are text, never a byte-order mark.
    const leafwright::DecodedText value
        = leafwright::DecodeText("\xFF\xFE\xC0 la carte", leafwright::TextDecoder::Encoding::Utf8);
    EXPECT_EQ(value.text, "\xC3\xBF\xC3\xBE\xC3\x80 la carte");
    EXPECT_EQ(value.note, "not UTF-8, read as Windows-1252");
    // Called without an encoding, the leading FF FE is taken as a UTF-16 little-endian mark, and
    // the unit 'a' 00 gives "a".
    EXPECT_EQ(leafwright::DecodeText(std::string_view("\xFF\xFE"
                                                      "a\0",
                                         4))
                  .text,
        "a"); // a file's: UTF-16
}

TEST(Text, CaseFoldingAndCharacterBoundaries)
{
    EXPECT_EQ(ReplaceAllNoCase("Été, ÉTÉ, été", "été", "x"), "x, x, x");
    // The final sigma and the ordinary sigma fold to the same letter, so "ΟΔΟΣ" matches "οδοσ".
    EXPECT_EQ(ReplaceAllNoCase("ΟΔΟΣ οδος", "οδοσ", "x"), "x x"); // final sigma
    EXPECT_EQ(ReplaceAllNoCase("%Header% %HEADER% %hEaDeR%", "%header%", "H"), "H H H");
    // A match never ends inside a character, nor begins inside one.
    EXPECT_EQ(ReplaceAllNoCase("Cafe\u0301 cafe", "cafe", "x"), "Cafe\u0301 x");
    // The search text starts with a combining accent, which would begin inside the cluster
    // a+accent, so nothing is replaced.
    EXPECT_EQ(ReplaceAllNoCase("a\u0301b", "\u0301b", "x"), "a\u0301b");
    // Simple folding: "ß" is no "ss", and bytes outside UTF-8 match only themselves.
    EXPECT_EQ(ReplaceAllNoCase("Straße STRASSE", "strasse", "x"), "Straße x");
    // Each byte that is not valid UTF-8 is a unit of its own: both FF bytes are replaced, and FE
    // is left alone.
    EXPECT_EQ(ReplaceAllNoCase("\xFF\xFE \xFF", "\xFF", "x"), "x\xFE x");
    // Flags are pairs of regional indicators, counted from the start of the sequence.
    EXPECT_EQ(ReplaceAllNoCase("🇯🇵🇫🇷", "🇫🇷", "x"), "🇯🇵x");
    // "🇵🇫" would span the boundary between the two flags, so it is not a match.
    EXPECT_EQ(ReplaceAllNoCase("🇯🇵🇫🇷", "🇵🇫", "x"), "🇯🇵🇫🇷");
    EXPECT_EQ(leafwright::FoldCase(0x212A), 'k'); // Kelvin sign
    EXPECT_EQ(ReplaceAllNoCase("\u212Aelvin", "kelvin", "x"), "x");
}

TEST(Text, NamesAndLinksOfEveryScript)
{
    // Each byte of a non-ASCII character and each reserved ASCII sign is written as %XX in
    // upper-case hex, while letters, "_" and "." stay as they are.
    EXPECT_EQ(leafwright::EncodePathSegment("p_мир.html"), "p_%D0%BC%D0%B8%D1%80.html");
    EXPECT_EQ(
        leafwright::EncodePathSegment("a b\"<>&%#?:/'.html"), "a%20b%22%3C%3E%26%25%23%3F%3A%2F%27.html");
    EXPECT_EQ(NavigationText("", "_мир.html"), "<a href=\"_%D0%BC%D0%B8%D1%80.html\">Next Page >></a>");
    // A name is cut to 255 bytes at a character boundary, and a taken name still gets its number.
    const std::string longWord(300, 'x');
    // The result is "_" + 249 + ".html" = 255 bytes, so 51 of the 300 x's are dropped.
    EXPECT_EQ(PageNameByText("", { longWord }), "_" + std::string(249, 'x') + ".html");
    std::string alphas;
    for (int i = 0; i < 200; ++i)
        alphas += "α";
    const std::string cut = PageNameByText("a", { alphas });
    // Each α takes 2 bytes. "a_" (2) + 248 + ".html" (5) = 255, and 248 is even, so the cut ends
    // after a whole α.
    EXPECT_EQ(cut, "a_" + alphas.substr(0, 248) + ".html");
    PageNames names;
    // The first claim keeps the name. The second claim of the same name gets "_2" from its number,
    // and its body drops to 247 x's so that 1 + 247 + 2 + 5 is still 255 bytes.
    const std::string first = names.Claim(PageNameByText("", { longWord }), 1);
    const std::string second = names.Claim(PageNameByText("", { longWord }), 2);
    EXPECT_EQ(second, "_" + std::string(247, 'x') + "_2.html");
    EXPECT_NE(first, second);
}
