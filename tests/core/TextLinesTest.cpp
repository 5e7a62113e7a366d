/*
 * Unit tests of the line-list text helpers: every kind of line break becomes CR LF, blank checks
 * and trimming treat codes 32 and below as white space, replacing works with or without letter
 * case, and memo text converts between LF and CR LF.
 */
#include <gtest/gtest.h>

#include "base/TextLines.h"

using namespace leafwright;

using namespace std::string_literals;

TEST(TextLines, LineBreaksOfEveryKindBecomeCrLf)
{
    struct Case {
        std::string in, out;
    };
    // A NUL byte ends the text, so nothing after it is kept; a lone CR directly before a CR LF
    // still counts as its own break; non-empty text always ends with CR LF.
    const Case cases[] = {
        { "", "" },
        { "a", "a\r\n" },
        { "a\r\nb", "a\r\nb\r\n" },
        { "a\rb\nc\r\n", "a\r\nb\r\nc\r\n" },
        { "\n\n", "\r\n\r\n" },
        { "\r\r\n", "\r\n\r\n" },
        { "ab\0cd\r\nef"s, "ab\r\n" },
        { "\0abc"s, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToLinesText(c.in), c.out) << "input: " << c.in;
}

TEST(TextLines, BlankAndTrimUseCode32AndBelow)
{
    EXPECT_TRUE(IsBlank(""));
    EXPECT_TRUE(IsBlank(" \t\r\n\x01"));
    EXPECT_FALSE(IsBlank(" x "));
    EXPECT_EQ(Trim("\t a b \r\n"), "a b");
}

TEST(TextLines, ReplaceAllNoCaseMatchesLettersInEitherCase)
{
    EXPECT_EQ(ReplaceAllNoCase("<%Header%|%HEADER%|%header>", "%HEADER%", "H"), "<H|H|%header>");
    // What is put in is not searched again by the same step.
    EXPECT_EQ(ReplaceAllNoCase("%A%", "%a%", "%A%%A%"), "%A%%A%");
    EXPECT_EQ(ReplaceAll("x~$~y", "~$~", "\r\n"), "x\r\ny");
}

TEST(TextLines, MemoTextConvertsBetweenLfAndCrLf)
{
    EXPECT_EQ(LfToCrLf("a\nb\r\nc\n"), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(CrLfToLf("a\r\nb\rc"), "a\nb\rc");
}
