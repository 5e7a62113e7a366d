#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/TextUnits.h"
#include "base/Utf8.h"
#include "cut/ContentCutter.h"
#include "cut/ParagraphCut.h"

using namespace leafwright;

// The rule as first written: one pass from the page's start to its end, keeping the last cut
// of each kind. The cutter looks for the cuts from the end backwards; both must agree.
namespace model {

using enum PauseUnit::Kind;

// The classes of characters are the cutter's own; the scanning is the model's.
PauseUnit UnitAt(std::string_view text, std::size_t i)
{
    return PauseUnitAt(text, i);
}

std::size_t ReferencePageEnd(std::string_view text, std::size_t start, std::uint64_t perPage)
{
    const std::size_t n = text.size();
    perPage = std::max<std::uint64_t>(perPage, 1);
    const std::size_t half = leafwright::StepCharacters(text, start, perPage / 2).end;
    const std::size_t limit = leafwright::StepCharacters(text, half, perPage - perPage / 2).end;

    // The last cut of each kind seen so far; 0 for none (no cut lies at the page's start).
    std::size_t paragraph = 0;
    std::size_t sentence = 0;
    std::size_t space = 0;
    std::size_t textEnd = start; // where the last character that is no white space ends
    bool afterMark = false; // only closing quotes or brackets since a sentence's mark
    bool afterFullWidthMark = false; // ... and that mark needs no white space after it
    std::size_t i = start;
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Plain ASCII letters and digits, the bulk of most texts, in a tight loop.
        if (c < 0x80 && UnitAt(text, i).kind == kOther) {
            if (afterFullWidthMark)
                sentence = i;
            if (i >= limit)
                break;
            afterMark = afterFullWidthMark = false;
            ++i;
            while (i < limit && static_cast<unsigned char>(text[i]) < 0x80 && UnitAt(text, i).kind == kOther)
                ++i;
            textEnd = i;
            continue;
        }
        const PauseUnit u = UnitAt(text, i);
        if (u.kind == kWhite) {
            // A run of white space: a cut may fall at its start. Its line breaks (counted
            // past the page's end, when the run goes on beyond it) tell a paragraph's end.
            const std::size_t run = i;
            int lineFeeds = 0;
            while (i < n) {
                const PauseUnit w = UnitAt(text, i);
                if (w.kind != kWhite)
                    break;
                if (text[i] == '\n' && ++lineFeeds == 2 && i >= limit)
                    break;
                i += w.length;
            }
            space = run;
            if (afterMark)
                sentence = run;
            if (lineFeeds >= 2)
                paragraph = run;
            afterMark = afterFullWidthMark = false;
            if (i >= limit)
                break;
            continue;
        }
        if (afterFullWidthMark && u.kind != kClosing)
            sentence = i; // the next sentence starts right after the mark
        if (i >= limit)
            break;
        if (u.kind == kMark) {
            afterMark = true;
            afterFullWidthMark = u.fullWidthMark;
        } else if (u.kind != kClosing) {
            afterMark = afterFullWidthMark = false;
        }
        i += u.length;
        textEnd = i;
    }

    if (limit == n)
        return textEnd;
    if (paragraph > half)
        return paragraph;
    if (sentence > half)
        return sentence;
    if (space > start)
        return space;
    return limit;
}

} // namespace model

namespace {

using Pages = std::vector<std::string>;

Pages CutByParagraphs(std::string_view text, std::uint64_t perPage, std::string* whole = nullptr)
{
    ContentCutter cutter(text, ContentCutter::Mode::Paragraphs, perPage, leafwright::CountCharacters(text));
    Pages pages;
    while (!cutter.AtEnd()) {
        pages.push_back(cutter.NextPage());
        if (whole)
            whole->append(pages.size() > 1 ? cutter.Joint() : "").append(pages.back());
    }
    return pages;
}

} // namespace

TEST(ParagraphCut, PagesEndWhereAReaderPauses)
{
    struct Case {
        const char* what;
        std::string text; // the text of a line list: CR LF after every line
        std::uint64_t perPage;
        Pages pages;
    };
    const Case cases[] = {
        { "shorter than T: one page, without the white space around it", "  Short text.\r\n\r\n", 100,
            { "Short text." } },
        { "a paragraph's end past T/2 wins over a later sentence end",
            "First part here.\r\n\r\nSecond. More words follow", 30,
            { "First part here.", "Second. More words follow" } },
        { "an empty line of spaces ends a paragraph too", "One two three.\r\n  \r\nFour five six", 20,
            { "One two three.", "Four five six" } },
        { "a paragraph's end before T/2 gives way to a sentence end", "Hi.\r\n\r\nA long one. And more text",
            20, { "Hi.<br><br>A long one.", "And more text" } },
        { "sentence ends with closing quotes and brackets",
            "He said \"Stop!\" and left (at once.) Then slept", 40,
            { "He said \"Stop!\" and left (at once.)", "Then slept" } },
        { "typographic quotes and the ellipsis", "She wrote \u201cwait\u2026\u201d twice here and ran", 30,
            { "She wrote \u201cwait\u2026\u201d", "twice here and ran" } },
        { "an abbreviation counts as a sentence end", "Ask Dr. Smith about the dose", 12,
            { "Ask Dr.", "Smith about", "the dose" } },
        { "a decimal point is no sentence end", "Pi is 3.14159 or so I think", 16,
            { "Pi is 3.14159 or", "so I think" } },
        { "no sentence end: the last white space", "alpha beta gamma delta", 12,
            { "alpha beta", "gamma delta" } },
        { "white space right after the T characters is a cut", "abcd efgh", 4, { "abcd", "efgh" } },
        { "one word longer than T is cut at T", "abcdefghij kl", 4, { "abcd", "efgh", "ij", "kl" } },
        { "Japanese sentences end at their marks without a space",
            "\u732b\u304c\u3044\u308b\u3002\u72ac\u3082\u3044\u308b\u3002\u9ce5\u3082", 6,
            { "\u732b\u304c\u3044\u308b\u3002", "\u72ac\u3082\u3044\u308b\u3002", "\u9ce5\u3082" } },
        { "a closing bracket after a Japanese mark stays on the page",
            "\u300c\u306f\u3044\u3002\u300d\u3068\u8a00\u3063\u305f", 7,
            { "\u300c\u306f\u3044\u3002\u300d", "\u3068\u8a00\u3063\u305f" } },
        { "Japanese without marks is cut at T", "\u3042\u3044\u3046\u3048\u304a", 2,
            { "\u3042\u3044", "\u3046\u3048", "\u304a" } },
        { "full-width ! and ? end sentences", "\u306f\u3044\uff01\u3044\u3044\u3048\uff1f\u3046\u3093", 5,
            { "\u306f\u3044\uff01", "\u3044\u3044\u3048\uff1f", "\u3046\u3093" } },
        { "line breaks inside a page stay <br>", "Line one\r\nline two\r\nline three\r\n", 100,
            { "Line one<br>line two<br>line three" } },
        { "a combining accent is one character", "cafe\u0301s ok", 5, { "cafe\u0301s", "ok" } },
        { "T of 1", "a b", 1, { "a", "b" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CutByParagraphs(c.text, c.perPage), c.pages) << c.what;
}

TEST(ParagraphCut, TheJointsGiveBackTheWholeText)
{
    std::string whole;
    CutByParagraphs("Intro.\r\n\r\nA first point. A second point.\r\nLast words here\r\n", 20, &whole);
    EXPECT_EQ(whole, "Intro.<br><br>A first point. A second point.<br>Last words here");
}

TEST(ParagraphCut, PageWordsAreThoseCuttingByWordsShows)
{
    const std::string text = "Hello  there\r\n\r\nworld\r\nnext";
    using W = std::vector<std::string>;
    EXPECT_EQ(
        leafwright::PageWordsAsCutByWords(text, 0, text.size(), 3), (W { "Hello", "there<br>", "<br>" }));
    EXPECT_EQ(leafwright::PageWordsAsCutByWords(text, 16, 21, 3), (W { "world<br>" }));
    EXPECT_EQ(leafwright::PageWordsAsCutByWords(text, 16, 19, 3), (W { "wor" }));
}

TEST(ParagraphCut, LookingBackwardsFindsTheCutsOnePassForwardFinds)
{
    // Pieces that make every kind of cut, the characters around them, and broken UTF-8.
    const char* const pieces[] = { "a", "bb", "word", " ", "  ", "\r\n", "\t", ".", "!", "?", "\"", ")", "'",
        "\u2026", "\u201d", "\u3002", "\uff01", "\u300d", "\u3000", "\u2003", "\u00a0", "\u732b", "e\u0301",
        "\xe3\x80", "\x80", "\xff", "3.5" };
    std::mt19937 random(7);
    int compared = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int count = 1 + static_cast<int>(random() % 60);
        for (int i = 0; i < count; ++i)
            text += pieces[random() % std::size(pieces)];
        const std::uint64_t perPage = 1 + random() % 24;
        for (std::size_t at = leafwright::SkipWhiteSpace(text, 0); at < text.size();) {
            const std::size_t end = leafwright::ParagraphPageEnd(text, at, perPage);
            ASSERT_EQ(end, model::ReferencePageEnd(text, at, perPage))
                << ::testing::PrintToString(text) << " from " << at << ", " << perPage << " a page";
            ASSERT_GT(end, at);
            at = leafwright::SkipWhiteSpace(text, end);
            ++compared;
        }
    }
    EXPECT_GT(compared, 3000);
}
