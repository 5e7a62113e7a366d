/*
 * Checks the names given to generated pages, how a taken name is made unique, the previous and
 * next links, and the index table of page links. Each check is against the exact text expected, so
 * any change to the markup or the naming shows up here.
 */
#include <gtest/gtest.h>

#include "render/PageNavigation.h"

using namespace leafwright;

namespace {

using V = std::vector<std::string>;

// The opening of one index cell, up to the link's target; Cell adds the target, the label and the
// closing tags.
const std::string kCell = "<th scope=\"col\"><div align=\"left\"><a href=\"";
// A blank cell that fills the unused places of the last row.
const std::string kEmpty = "<th scope=\"col\">&nbsp;</th>";
const std::string kTable = "<table width=\"96%\" border=\"0\" cellpadding=\"5\" cellspacing=\"5\">";

// One index cell linking to `name`, labelled with the 1-based page number `k`.
std::string Cell(const std::string& name, int k)
{
    return kCell + name + "\">Page #" + std::to_string(k) + "</a></div></th>";
}

} // namespace

TEST(PageNavigation, PageNames)
{
    // With an empty prefix the name is only the number: page 1 gives "1.html".
    EXPECT_EQ(PageNameByNumber("", 1), "1.html");
    EXPECT_EQ(PageNameByNumber("page ", 12), "page 12.html");
    EXPECT_EQ(PageNameByText("guide", FirstWords("How to grow tomatoes")), "guide_How_to_grow.html");
    // Every character that is not an ASCII letter or digit becomes an underscore: '<', '>', the
    // space, CR and LF each give one. An empty prefix still leaves the joining underscore first.
    EXPECT_EQ(PageNameByText("", FirstWords("hello world<br> \r\n")), "_hello_world_br____.html");
    // A byte outside ASCII gives one underscore, as the hyphen does.
    EXPECT_EQ(PageNameByText("p", FirstWords("caf\xE9 a-b")), "p_caf__a_b.html");
    // Text of white space alone adds nothing, not even the joining underscore.
    EXPECT_EQ(PageNameByText("p", FirstWords("   ")), "p.html");
}

TEST(PageNavigation, TakenNamesGetThePageNumber)
{
    // The set of claimed names lives in this object, so the order of the calls below decides each
    // result.
    PageNames names;
    EXPECT_EQ(names.Claim("p_a.html", 1), "p_a.html");
    EXPECT_EQ(names.Claim("p_b.html", 2), "p_b.html");
    // A taken name gets "_" and the page number before ".html". The result is claimed in turn, so
    // page 4 asking for "p_a_3.html" gets "p_a_3_4.html".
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
    // One page fills the first of four cells, and three blank cells end the row.
    EXPECT_EQ(PagesTable({ "1.html" }),
        kTable + "<tr>" + Cell("1.html", 1) + kEmpty + kEmpty + kEmpty + "</tr></table>");

    V five;
    for (int k = 1; k <= 5; ++k)
        five.push_back("p" + std::to_string(k) + ".html");
    std::string row1 = "<tr>";
    for (int k = 1; k <= 4; ++k)
        row1 += Cell(five[k - 1], k);
    row1 += "</tr>";
    // Five pages give a full row of four, then page 5 and three blanks.
    EXPECT_EQ(PagesTable(five),
        kTable + row1 + "<tr>" + Cell("p5.html", 5) + kEmpty + kEmpty + kEmpty + "</tr></table>");

    V eight = five;
    for (int k = 6; k <= 8; ++k)
        eight.push_back("p" + std::to_string(k) + ".html");
    std::string row2 = "<tr>";
    for (int k = 5; k <= 8; ++k)
        row2 += Cell(eight[k - 1], k);
    row2 += "</tr>";
    // Eight pages fill two rows exactly, so no blank cell is added.
    EXPECT_EQ(PagesTable(eight), kTable + row1 + row2 + "</table>");
}
