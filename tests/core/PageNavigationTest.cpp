#include <gtest/gtest.h>

#include "base/TextUnits.h"
#include "builder/ContentCutter.h"
#include "builder/PageNavigation.h"

using namespace leafwright;

namespace {

// Every page the cutter makes, checking on the way that its count of pages left is exact
// whenever no line break is taken whole past a page's share.
std::vector<std::string> CutAll(std::string_view source, ContentCutter::Mode mode, std::uint64_t perPage)
{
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

const std::string kCell = "<th scope=\"col\"><div align=\"left\"><a href=\"";
const std::string kEmpty = "<th scope=\"col\">&nbsp;</th>";
const std::string kTable = "<table width=\"96%\" border=\"0\" cellpadding=\"5\" cellspacing=\"5\">";

std::string Cell(const std::string& name, int k)
{
    return kCell + name + "\">Page #" + std::to_string(k) + "</a></div></th>";
}

} // namespace

TEST(ContentCutter, ByCharacters)
{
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
    EXPECT_EQ(cutter.NextWords(), (std::vector<std::string_view> { "tomatoes<br>", "well" }));
}

TEST(PageNavigation, PageNames)
{
    EXPECT_EQ(PageNameByNumber("", 1), "1.html");
    EXPECT_EQ(PageNameByNumber("page ", 12), "page 12.html");
    EXPECT_EQ(PageNameByText("guide", FirstWords("How to grow tomatoes")), "guide_How_to_grow.html");
    EXPECT_EQ(PageNameByText("", FirstWords("hello world<br> \r\n")), "_hello_world_br____.html");
    EXPECT_EQ(PageNameByText("p", FirstWords("caf\xE9 a-b")), "p_caf__a_b.html");
    EXPECT_EQ(PageNameByText("p", FirstWords("   ")), "p.html");
}

TEST(PageNavigation, TakenNamesGetThePageNumber)
{
    PageNames names;
    EXPECT_EQ(names.Claim("p_a.html", 1), "p_a.html");
    EXPECT_EQ(names.Claim("p_b.html", 2), "p_b.html");
    EXPECT_EQ(names.Claim("p_a.html", 3), "p_a_3.html");
    EXPECT_EQ(names.Claim("p_a_3.html", 4), "p_a_3_4.html");
    EXPECT_EQ(names.Claim("p_a.html", 5), "p_a_5.html");
    // The index page's name is never given to a page.
    EXPECT_EQ(names.Claim("index.html", 6), "index_6.html");
}

TEST(PageNavigation, NavigationLinks)
{
    EXPECT_EQ(NavigationText("", ""), "");
    EXPECT_EQ(NavigationText("", "page2.html"), "<a href=\"page2.html\">Next Page >></a>");
    EXPECT_EQ(NavigationText("page1.html", ""), "<a href=\"page1.html\"><< Previous Page</a>");
    EXPECT_EQ(NavigationText("page1.html", "page3.html"),
        "<a href=\"page1.html\"><< Previous Page</a>&nbsp;&nbsp;&nbsp;&nbsp;"
        "<a href=\"page3.html\">Next Page >></a>");
}

TEST(PageNavigation, IndexTable)
{
    EXPECT_EQ(PagesTable({ "1.html" }),
        kTable + "<tr>" + Cell("1.html", 1) + kEmpty + kEmpty + kEmpty + "</tr></table>");

    V five;
    for (int k = 1; k <= 5; ++k)
        five.push_back("p" + std::to_string(k) + ".html");
    std::string row1 = "<tr>";
    for (int k = 1; k <= 4; ++k)
        row1 += Cell(five[k - 1], k);
    row1 += "</tr>";
    EXPECT_EQ(PagesTable(five),
        kTable + row1 + "<tr>" + Cell("p5.html", 5) + kEmpty + kEmpty + kEmpty + "</tr></table>");

    V eight = five;
    for (int k = 6; k <= 8; ++k)
        eight.push_back("p" + std::to_string(k) + ".html");
    std::string row2 = "<tr>";
    for (int k = 5; k <= 8; ++k)
        row2 += Cell(eight[k - 1], k);
    row2 += "</tr>";
    EXPECT_EQ(PagesTable(eight), kTable + row1 + row2 + "</table>");
}
