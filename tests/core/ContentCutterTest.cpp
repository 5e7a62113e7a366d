/*
 * Checks that ContentCutter splits text into pages of a set number of characters or words, that
 * line breaks come out as "<br>" and are never split, and that NextWords looks at the words still
 * ahead. Each test builds a cutter over a string and, through CutAll, takes pages until AtEnd.
 */
#include <gtest/gtest.h>

#include "base/TextUnits.h"
#include "cut/ContentCutter.h"

using namespace leafwright;

namespace {

// Every page the cutter makes of `source`, in order.
std::vector<std::string> CutAll(std::string_view source, ContentCutter::Mode mode, std::uint64_t perPage)
{
    // The cutter is given the total count of units up front, counted the same way as the mode it
    // cuts by.
    const std::uint64_t units = mode == ContentCutter::Mode::Characters ? leafwright::CountCharacters(source)
                                                                        : leafwright::CountWords(source);
    ContentCutter cutter(source, mode, perPage, units);
    std::vector<std::string> pages;
    while (!cutter.AtEnd())
        pages.push_back(cutter.NextPage());
    return pages;
}

using V = std::vector<std::string>;
constexpr auto kChars = ContentCutter::Mode::Characters;
constexpr auto kWords = ContentCutter::Mode::Words;

} // namespace

TEST(ContentCutter, ByCharacters)
{
    // At 4 the eight letters fill two pages and the line break alone makes a third; at 5 it fits
    // beside "fgh".
    EXPECT_EQ(CutAll("abcdefgh\r\n", kChars, 4), (V { "abcd", "efgh", "<br>" }));
    EXPECT_EQ(CutAll("abcdefgh\r\n", kChars, 5), (V { "abcde", "fgh<br>" }));
    EXPECT_EQ(CutAll("ab\r\ncd\r\n", kChars, 100), (V { "ab<br>cd<br>" }));
    EXPECT_EQ(CutAll("", kChars, 3), V {});
}

TEST(ContentCutter, ALineBreakIsNeverSplitAndNoTextIsLost)
{
    struct Case {
        std::string text;
        std::uint64_t perPage;
        V pages;
    };
    // With three breaks at 3 per page, the third unit is the second CR, whose LF comes along, so
    // one break is left for a second page.
    const Case cases[] = {
        // A cut after the CR takes the LF along: the page ends with the whole line break.
        { "abc\r\nde\r\n", 4, { "abc<br>", "de<br>" } },
        { "abc\r\nd\r\n", 4, { "abc<br>", "d<br>" } },
        { "\r\n", 1, { "<br>" } },
        { "ab\r\ncd\r\n", 1, { "a", "b", "<br>", "c", "d", "<br>" } },
        { "x\r\nx\r\nx\r\nEND\r\n", 2, { "x<br>", "x<br>", "x<br>", "EN", "D<br>" } },
        { "\r\n\r\n\r\n", 3, { "<br><br>", "<br>" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CutAll(c.text, kChars, c.perPage), c.pages) << c.text << " at " << c.perPage;
}

TEST(ContentCutter, ByWords)
{
    // The words of "one two" and "three" in two files.
    const std::string words = "one two<br> \r\n three<br> \r\n";
    EXPECT_EQ(CutAll(words, kWords, 2), (V { "one two<br>", "\r\n three<br>", "\r\n" }));
    // Runs of spaces collapse to one between words and are dropped at both ends.
    EXPECT_EQ(CutAll("  a   b  ", kWords, 5), (V { "a b" }));
    EXPECT_EQ(CutAll("1 2 3 4 5 6 7", kWords, 7).size(), 1u);
    EXPECT_EQ(CutAll("1 2 3 4 5 6 7 8", kWords, 7), (V { "1 2 3 4 5 6 7", "8" }));
}

TEST(ContentCutter, NextWordsAreTheFrontOfWhatRemains)
{
    ContentCutter cutter("How to grow tomatoes<br> well", kWords, 1, 5);
    EXPECT_EQ(cutter.NextWords(), (std::vector<std::string_view> { "How", "to", "grow" }));
    cutter.NextPage();
    cutter.NextPage();
    cutter.NextPage();
    // The "<br>" stays joined to the word before it rather than standing as a word of its own.
    EXPECT_EQ(cutter.NextWords(), (std::vector<std::string_view> { "tomatoes<br>", "well" }));
}
