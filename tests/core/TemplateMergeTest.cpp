#include <gtest/gtest.h>

#include "TestSupport.h"
#include "base/LeafwrightError.h"
#include "base/ProjectSettings.h"
#include "content/HtmlCharset.h"
#include "render/SitePages.h"
#include "render/TemplateMerge.h"

using namespace leafwright;

TEST(TemplateMerge, PlaceholdersAreFilledInOrderInEitherCase)
{
    ProjectSettings s;
    s.ProjectName = "Job %ARTICLE%"; // a later token in a value is replaced by the later step
    s.HeaderTitle = "Head";
    s.HeaderSlogan = "Slogan %JOBTITLE%"; // an earlier token stays as typed
    s.AffiliateCodes = "aff1\r\naff2";
    s.FormCode = "";
    s.BottomLinks = "bottom";
    std::string page = "<t>%jobtitle%</t>%Rss%|%HEADERIMAGE%|%header%|%slogan%\r\n"
                       "%AFFILIATEFIRST%|%formcode%|%BottomLinks%|%article%|%PAGES%\r\n";
    MergeTemplate(page, s, "feed %HEADER%", "Images/logo.png");
    EXPECT_EQ(page,
        "<t>Job %ARTICLE%</t>feed Head|Images/logo.png|Head|Slogan %JOBTITLE%\r\n"
        "aff1\r\naff2||bottom|%article%|%PAGES%\r\n");
    ReplacePlaceholder(page, "%ARTICLE%", "text");
    EXPECT_EQ(page,
        "<t>Job text</t>feed Head|Images/logo.png|Head|Slogan %JOBTITLE%\r\n"
        "aff1\r\naff2||bottom|text|%PAGES%\r\n");
}

TEST(TemplateMerge, LoneLineBreaksInAValueBecomeCrLf)
{
    struct Case {
        std::string page, value, out;
    };
    const Case cases[] = {
        { "a%X%b\r\n", "1\n2\r3\r\n4", "a1\r\n2\r\n3\r\n4b\r\n" },
        { "%X%\r\n", "end\r", "end\r\n\r\n" },
        { "%x%%X%\r\n", "", "\r\n" },
        { "no token\r\n", "\n", "no token\r\n" },
    };
    for (const auto& c : cases) {
        std::string page = c.page;
        ReplacePlaceholder(page, "%X%", c.value);
        EXPECT_EQ(page, c.out) << c.page;
    }
}

// The placeholders filled after the article (%PAGES%, %METATAGS%) are looked for in the
// template only: whatever the article holds goes in as it stands.
TEST(TemplateMerge, TheArticleIsNeverSearchedForPlaceholders)
{
    struct Case {
        std::string page, article, out;
    };
    const Case cases[] = {
        { "<head>%METATAGS%</head>%ARTICLE%|%Pages%\r\n", "a %METATAGS% b %pages% c %ARTICLE% d",
            "<head><T></head>a %METATAGS% b %pages% c %ARTICLE% d|<N>\r\n" },
        // Without the placeholder the tags go before the template's </head>, never the article's.
        { "<body>%ARTICLE%</body>\r\n</head>\r\n", "x</head>",
            "<body>x</head></body>\r\n<T>\r\n</head>\r\n" },
        { "<body>%ARTICLE%</body>\r\n", "x</head>", "<body>x</head></body>\r\n" },
        // A token that the article's place splits is none.
        { "%PAG%ARTICLE%ES%\r\n", "", "%PAGES%\r\n" },
        // Every place gets the article, its lone line breaks made CR LF as the page's are.
        { "%ARTICLE%|%article%\r\n", "a\rb\n", "a\r\nb\r\n|a\r\nb\r\n\r\n" },
        { "%PAGES%%ARTICLE%\r\n", "", "<N>\r\n" },
    };
    for (const auto& c : cases) {
        PageFrame frame(c.page);
        EXPECT_EQ(FinishPage(frame, "<N>", "<T>", c.article), c.out) << c.page;
    }
    // A line break in a value put into the template's text: the same line list as a whole page.
    PageFrame frame("a%X%%ARTICLE%%X%b\r\n");
    EXPECT_TRUE(frame.Replace("%X%", "1\n2\r"));
    EXPECT_EQ(frame.Fill("z"), "a1\r\n2\r\nz1\r\n2\r\nb\r\n");
}

// A template in another character set is converted to UTF-8; its declaration follows.
TEST(TemplateMerge, CharsetDeclarationsBecomeUtf8)
{
    const std::pair<std::string, std::string> cases[] = {
        { "<meta charset=\"windows-1252\">", "<meta charset=\"UTF-8\">" },
        { "<META CHARSET=iso-8859-1>", "<META CHARSET=UTF-8>" },
        { "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\" />",
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />" },
        { "<meta\r\n  charset = 'latin1' ><p>charset=x</p>",
            "<meta\r\n  charset = 'UTF-8' ><p>charset=x</p>" },
        // Left as they are: UTF-8 in any spelling, text outside <meta>, other tags.
        { "<meta charset=\"utf-8\"><meta charset=UTF8>", "<meta charset=\"utf-8\"><meta charset=UTF8>" },
        { "<metadata charset=\"x\"><p>charset=latin1</p>", "<metadata charset=\"x\"><p>charset=latin1</p>" },
        { "<meta name=\"charset\">", "<meta name=\"charset\">" },
    };
    for (const auto& [html, out] : cases)
        EXPECT_EQ(DeclareUtf8(html), out) << html;
}

TEST(TemplateMerge, FeedsRotateOverThePages)
{
    const std::vector<std::string> feeds = { "a", "b", "c" };
    const std::size_t expected[] = { 0, 1, 2, 0, 1, 2, 0 };
    for (std::uint64_t h = 1; h <= 7; ++h)
        EXPECT_EQ(FeedNumber(h, feeds.size()), expected[h - 1]) << h;
    EXPECT_EQ(FeedNumber(5, 0), 0u);

    const std::string rss = "<a href=\"%RSSURL%\">%rssurl%</a>\r\n";
    EXPECT_EQ(FeedSnippet(rss, feeds, 1), "<a href=\"b\">b</a>\r\n");
    EXPECT_EQ(FeedSnippet(rss, {}, 0), "<a href=\"\"></a>\r\n");
}

TEST(TemplateMerge, FeedAddressesAreEncoded)
{
    EXPECT_EQ(EncodeFeedAddress("feeds/news.rss?id=1 2"), "feeds%2Fnews%2Erss%3Fid%3D1%202");
    EXPECT_EQ(EncodeFeedAddress("http://x.org/AZaz09"), "http%3A%2F%2Fx%2Eorg%2FAZaz09");
    EXPECT_EQ(EncodeFeedAddress("\xE9-_~"), "%E9%2D%5F%7E");
}

TEST(TemplateMerge, HeaderImageOnEveryNthPage)
{
    std::vector<std::uint64_t> shown;
    for (std::uint64_t h = 1; h <= 10; ++h)
        if (HeaderFlag(h, 3))
            shown.push_back(h);
    EXPECT_EQ(shown, (std::vector<std::uint64_t> { 3, 6, 9 }));
    for (std::uint64_t h = 1; h <= 10; ++h) {
        EXPECT_TRUE(HeaderFlag(h, 1));
        EXPECT_FALSE(HeaderFlag(h, 0)); // 0: no page shows it
    }
}

TEST(TemplateMerge, HeaderImageNeedsAnExistingLogo)
{
    TempFolder dir;
    WriteBytes(dir / "art/my logo.png", "png");
    ProjectSettings s;
    s.HeaderLogo = (dir / "art/my logo.png").string();
    EXPECT_EQ(HeaderImageValue(s), "Images/my%20logo.png");
    // No character of the name can leave the src="..." attribute it stands in.
    WriteBytes(dir / "art/x\" onerror=\"alert(1).png", "png");
    s.HeaderLogo = (dir / "art/x\" onerror=\"alert(1).png").string();
    EXPECT_EQ(HeaderImageValue(s), "Images/x%22%20onerror%3D%22alert%281%29.png");
    s.HeaderLogo = (dir / "art/missing.png").string();
    EXPECT_EQ(HeaderImageValue(s), "");
    s.HeaderLogo = (dir / "art").string(); // a folder is no logo
    EXPECT_EQ(HeaderImageValue(s), "");
    s.HeaderLogo = "  ";
    EXPECT_EQ(HeaderImageValue(s), "");
}

TEST(TemplateMerge, KeywordLinks)
{
    struct Case {
        std::string article, links, out;
    };
    const Case cases[] = {
        { "A widget, a Widget, WIDGETS.", "widget,shop/widgets.html|Best widgets",
            "A <a href=\"shop/widgets.html\">Best widgets</a>, a <a href=\"shop/widgets.html\">Best "
            "widgets</a>, "
            "<a href=\"shop/widgets.html\">Best widgets</a>S." },
        // Malformed lines change nothing.
        { "a widget", "widget shop.html|x", "a widget" },
        { "a widget", "widget,shop.html", "a widget" },
        { "a widget", " ,shop.html|x\r\nwidget, |x\r\nwidget,a| \r\n\r\n", "a widget" },
        // Inside words and inside the <br> markers.
        { "concatenate<br>", "cat,c.html|C\r\nbr,b.html|B",
            "con<a href=\"c.html\">C</a>enate<<a href=\"b.html\">B</a>>" },
        // Later lines find what earlier ones put in; a link is not searched again for its own keyword.
        { "dog", "dog,dog.html|dog\r\nhtml,h|H", "<a href=\"dog.<a href=\"h\">H</a>\">dog</a>" },
        // Keyword, address and text as they stand, spaces included; the address ends at the first "|".
        { "x big cat y", " big cat, a b|c|d ", "x<a href=\" a b\">c|d </a> y" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ApplyKeywordLinks(c.article, c.links), c.out) << c.links;
}

TEST(TemplateMerge, KeywordsThatMultiplyInsideTheirOwnLinksStopWithAMessage)
{
    // Each line replaces "a" also inside the links the lines before it put in: 2^30 growth.
    std::string lines;
    for (int i = 0; i < 30; ++i)
        lines += "a,x|a a\r\n";
    try {
        ApplyKeywordLinks(std::string_view("a banana"), lines);
        FAIL() << "the article grew without end";
    } catch (const LeafwrightError& e) {
        EXPECT_NE(std::string(e.what()).find("at the keyword \"a\""), std::string::npos) << e.what();
    }
    // Growth that real keyword links give stays allowed.
    EXPECT_EQ(
        ApplyKeywordLinks(std::string_view("a cat"), "cat,c.html|cat\r\n"), "a <a href=\"c.html\">cat</a>");
}
