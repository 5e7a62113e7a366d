/*
 * Checks the site metadata from its parts up to whole builds. The parts are SiteBase, which turns
 * a site address into a base URL or refuses it, PageDescription, which cuts an article into a
 * description, and MetaTags and PlaceMetaTags, which write the link and meta tags and place them
 * in a page. The build tests share the SiteBuildTest fixture. Its SetUp writes a content file that
 * splits into three pages at 25 characters, a logo and an empty RSS.INI, and fills
 * ProjectSettings. Each test writes its own template and changes settings before calling Build,
 * then reads back the pages, sitemap.xml and robots.txt.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <regex>

#include "RecordingBuildReporter.h"
#include "TestSupport.h"
#include "base/LeafwrightError.h"
#include "base/TextLines.h"
#include "builder/PageBuilder.h"
#include "render/SiteMetadata.h"
#include "store/ProjectFields.h"

namespace fs = std::filesystem;
using V = std::vector<std::string>;
using namespace leafwright;

namespace {

// The value of every `attribute="..."` in `text` in order.
V Attributes(const std::string& text, const std::string& attribute)
{
    V values;
    // The capture stops at the next double quote, and entities such as &amp; come back as written,
    // so callers compare the escaped form.
    const std::regex re(attribute + "=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        values.push_back((*it)[1]);
    return values;
}

} // namespace

TEST(SiteMetadata, SiteAddressBecomesTheBaseOrIsRefusedNamingIt)
{
    // Blank or all-space input gives an empty base, meaning no site address. A missing trailing
    // slash is added, while scheme case, port and percent escapes stay as typed.
    const std::pair<std::string, std::string> good[] = {
        { "", "" },
        { "  ", "" },
        { "https://example.com/guide/", "https://example.com/guide/" },
        { "http://example.com", "http://example.com/" },
        { "HTTPS://Example.com:8080/a%20b", "HTTPS://Example.com:8080/a%20b/" },
    };
    for (const auto& [address, base] : good)
        EXPECT_EQ(SiteBase(address), base) << address;
    // Each is refused: no scheme, a scheme other than http or https, no host, a space, quote or
    // angle bracket, a query, a fragment, non-ASCII host bytes, or a leading space before a
    // non-blank address.
    for (const std::string bad :
        { "example.com", "ftp://example.com/", "https://", "https:///path", "https://exa mple.com/",
            "https://example.com/a\"b", "https://example.com/<x>", "https://example.com/?page=1",
            "https://example.com/#top", "https://caf\xc3\xa9.com/", " https://e.com/" }) {
        try {
            SiteBase(bad);
            // ADD_FAILURE rather than FAIL, so the loop goes on to check the remaining addresses.
            ADD_FAILURE() << "accepted: " << bad;
        } catch (const LeafwrightError& e) {
            // rfind from position 0 matches only at the start, so this requires the message to
            // begin with the quoted address and leaves the reason after the colon free.
            EXPECT_EQ(
                std::string(e.what()).rfind("The site address \"" + bad + "\" is not a web address: ", 0), 0u)
                << e.what();
        }
    }
}

TEST(SiteMetadata, DescriptionIsTheFirstSentenceOrAWordBoundaryWithin155Characters)
{
    // Thirty five-character words make 150 characters. Appending a ten-letter word ends it at 160,
    // so the 155 cut falls inside that word and must back up to the space at 149.
    const std::string words155 = [] {
        std::string t;
        while (t.size() < 150)
            t += "word ";
        return t; // 150 characters, ends in a space
    }();
    // The cases cover these rules. A sentence ends at the first period or question mark followed
    // by a space, but a dot inside 2.5 does not end one. Tags and line breaks become spaces that
    // collapse, and the ends are trimmed. Only &amp;, &lt;, &nbsp; and &quot; are decoded. A bare
    // < stays. With no space before 155 the cut is hard, and empty or tag-only input gives an
    // empty description.
    const std::pair<std::string, std::string> cases[] = {
        { "Compost heaps need air. Turn them weekly.", "Compost heaps need air." },
        { "  Why<br>compost?  Because it works!", "Why compost?" },
        { "Version 2.5 is out now", "Version 2.5 is out now" },
        { "<p>Tags <b>go</b>, <a href=\"x\">links</a> keep their text.</p>",
            "Tags go, links keep their text." },
        { "Fish &amp; chips &lt;3 &nbsp;&quot;yum&quot; &copy; a < b",
            "Fish & chips <3 \"yum\" &copy; a < b" },
        { "line one\r\nline two<br>\r\nthree", "line one line two three" },
        { words155 + "abcdefghij more", words155.substr(0, 149) },
        { std::string(200, 'x'), std::string(155, 'x') },
        { "", "" },
        { "<br><br>", "" },
    };
    for (const auto& [article, description] : cases)
        EXPECT_EQ(PageDescription(article), description) << article;

    // 155 characters, not bytes: a two-byte letter is never split.
    std::string accented;
    for (int i = 0; i < 100; ++i)
        accented += "\xc3\xa9";
    accented += " end";
    // In characters the input is 104 + 1 + 104, so the 155 cut lands in the second copy and backs
    // up to the joining space. Counted in bytes, it would land inside the first 200-byte run,
    // which has no space.
    EXPECT_EQ(PageDescription(accented + " " + accented), accented);

    // Nor is a letter written with a combining accent, or a family emoji of joined code points.
    const std::string combining = std::string(154, 'x') + "e\xcc\x81" + "tail";
    // With no space to back up to, the cut is hard, and the 155th character is kept whole with all
    // its code points.
    EXPECT_EQ(PageDescription(combining), std::string(154, 'x') + "e\xcc\x81");
    const std::string family = "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7";
    EXPECT_EQ(PageDescription(std::string(154, 'y') + family + "z"), std::string(154, 'y') + family);
}

TEST(SiteMetadata, TagsAreEscapedAndGoWhereTheTemplateSays)
{
    // Only previous is set, so a prev link appears and no next. The expected text fixes the order:
    // canonical, prev, description, then the og: properties. Each tag sits on its own CRLF line
    // with no break after the last. Title and description are HTML-escaped and the URLs go in as
    // given.
    PageMeta meta;
    meta.title = "Tom & \"Jerry\"";
    meta.url = "https://e.com/g/p2.html";
    meta.previous = "https://e.com/g/p1.html";
    meta.description = "a <b> & c";
    const std::string tags = MetaTags(meta);
    EXPECT_EQ(tags,
        "<link rel=\"canonical\" href=\"https://e.com/g/p2.html\">\r\n"
        "<link rel=\"prev\" href=\"https://e.com/g/p1.html\">\r\n"
        "<meta name=\"description\" content=\"a &lt;b&gt; &amp; c\">\r\n"
        "<meta property=\"og:type\" content=\"article\">\r\n"
        "<meta property=\"og:title\" content=\"Tom &amp; &quot;Jerry&quot;\">\r\n"
        "<meta property=\"og:description\" content=\"a &lt;b&gt; &amp; c\">\r\n"
        "<meta property=\"og:url\" content=\"https://e.com/g/p2.html\">");

    const std::string T = "<T>";
    // A %metatags% placeholder in any case is replaced in place. Without one, the tags go on their
    // own CRLF line before the first </head>, matched regardless of case, and a later </head> in
    // the body is untouched. A page with no </head> is left alone.
    const std::pair<std::string, std::string> pages[] = {
        { "<head>\r\n%metatags%\r\n</head>\r\n", "<head>\r\n<T>\r\n</head>\r\n" },
        { "<HEAD><title>x</title></Head><body></head></body>\r\n",
            "<HEAD><title>x</title><T>\r\n</Head><body></head></body>\r\n" },
        { "<body>no head</body>\r\n", "<body>no head</body>\r\n" },
    };
    for (const auto& [page, placed] : pages) {
        std::string p = page;
        PlaceMetaTags(p, T);
        EXPECT_EQ(p, placed) << page;
        p = page;
        // With empty tags, only the placeholder goes and nothing is inserted before </head>, which
        // matches removing %METATAGS% case-insensitively.
        PlaceMetaTags(p, "");
        EXPECT_EQ(p, ReplaceAllNoCase(page, "%METATAGS%", "")) << page;
    }
    // Letters, digits and - _ . ~ stay. Spaces, slashes and non-ASCII bytes become upper-case
    // percent escapes, so a file name stays one path segment.
    EXPECT_EQ(EncodePathSegment("a b/\xc3\xa9-_.~x.html"), "a%20b%2F%C3%A9-_.~x.html");
}

// A whole build with a site address, against the real schema and the files written.
class SiteBuildTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The logo name has a space so its Images address must show %20. The content holds & and <
        // to check escaping. PrefixType 1 with the prefix "p " gives the names "p 1.html" and
        // onwards. The site address lacks a trailing slash, which SiteBase adds.
        WriteBytes(app / "RSS.INI", "");
        WriteBytes(dir / "logo file.gif", "GIF89a");
        WriteBytes(dir / "c.txt", "First page starts here. It goes on.\r\nSecond & third page, 3 < 4.\r\n");
        s.ProjectName = "Guide & Co";
        s.ContentFile = (dir / "c.txt").string();
        s.PageTemplate = (dir / "t.html").string();
        s.OutputLocation = out.string();
        s.CharsPerPage = "25";
        s.PrefixType = 1;
        s.Prefix = "p ";
        s.HeaderLogo = (dir / "logo file.gif").string();
        s.HeaderOnPage = "2";
        s.SiteAddress = "https://example.com/guide";
    }
    // Every call builds from the same settings s, so a test changes s first. The folder argument
    // replaces OutputLocation, which lets one test build several sites side by side.
    BuildResult Build(const fs::path& folder)
    {
        s.OutputLocation = folder.string();
        return BuildPages(s, "Guide", app, reporter);
    }
    // Only the top level is listed, so the Images subfolder is a single entry. Sorting makes the
    // comparison independent of directory order.
    V Files(const fs::path& folder) const
    {
        V names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // dir must be declared before app and out, because members initialise in declaration order and
    // both paths are built from it. Its destructor removes every file the build wrote.
    TempFolder dir;
    fs::path app = dir / "app";
    fs::path out = dir / "site";
    ProjectSettings s;
    RecordingBuildReporter reporter;
};

TEST_F(SiteBuildTest, PagesCarryTheirTagsAndTheSitemapValidatesAndNamesOnlyFilesThatExist)
{
    WriteBytes(
        dir / "t.html", "<html><head><title>%JOBTITLE%</title></head><body>%ARTICLE% %PAGES%</body></html>");
    const BuildResult r = Build(out);
    // On failure the recorded warnings are printed to show why the build did not finish.
    ASSERT_EQ(r.status, BuildStatus::Built) << ::testing::PrintToString(reporter.warnings);
    ASSERT_EQ(r.pageCount, 3);
    // index.html, three numbered pages, and the sitemap and robots.txt that a site address adds.
    // The logo is copied into Images.
    EXPECT_EQ(Files(out),
        V({ "Images", "index.html", "p 1.html", "p 2.html", "p 3.html", "robots.txt", "sitemap.xml" }));

    const std::string base = "https://example.com/guide/";
    const std::string page2 = ReadBytes(out / "p 2.html");
    // Page 2 has both neighbours. With no %METATAGS% in the template, the tags go straight before
    // </head>, right after the title. The space in "p 2" is encoded as %20.
    EXPECT_NE(page2.find("<title>Guide & Co</title><link rel=\"canonical\" href=\"" + base
                  + "p%202.html\">\r\n<link rel=\"prev\" href=\"" + base
                  + "p%201.html\">\r\n<link rel=\"next\" href=\"" + base
                  + "p%203.html\">\r\n<meta name=\"description\""),
        std::string::npos)
        << page2;
    // Page 1 ends after "First page starts here. I", 25 characters (see the exact page-1 check
    // below). So page 2 starts with "t goes on.", which is its first sentence and thus the
    // description. The last value is the logo address, shown because HeaderOnPage is 2.
    EXPECT_EQ(Attributes(page2, "content"),
        V({ "t goes on.", "article", "Guide &amp; Co", "t goes on.", base + "p%202.html",
            base + "Images/logo%20file.gif" }));
    const std::string page3 = ReadBytes(out / "p 3.html");
    EXPECT_EQ(Attributes(page3, "content")[0], "d page, 3 &lt; 4.");
    // The last page has no next link.
    EXPECT_EQ(page3.find("rel=\"next\""), std::string::npos);
    const std::string index = ReadBytes(out / "index.html");
    EXPECT_NE(index.find("<link rel=\"canonical\" href=\"" + base + "index.html\">"), std::string::npos);
    // index.html is canonical to itself and takes its description from the article's opening
    // sentence.
    EXPECT_EQ(Attributes(index, "content")[0], "First page starts here.");

    // The sitemap against the sitemaps.org schema, offline.
    const std::string schema = std::string(LEAFWRIGHT_TEST_DATA) + "/sitemap/sitemap.xsd";
    // stderr goes to a file that is printed if validation fails. std::system returns 0 only when
    // xmllint exits cleanly.
    const std::string command = "xmllint --noout --nonet --schema '" + schema + "' '"
        + (out / "sitemap.xml").string() + "' 2>" + (dir / "xmllint.txt").string();
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadBytes(dir / "xmllint.txt");
    const std::string sitemap = ReadBytes(out / "sitemap.xml");
    // A loc is taken only when a UTC timestamp to the second follows it. An entry with a malformed
    // date therefore drops out and fails the list comparison.
    const std::regex loc("<loc>([^<]*)</loc><lastmod>(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ)</lastmod>");
    V locs;
    for (auto it = std::sregex_iterator(sitemap.begin(), sitemap.end(), loc); it != std::sregex_iterator();
         ++it)
        locs.push_back((*it)[1]);
    EXPECT_EQ(
        locs, V({ base + "index.html", base + "p%201.html", base + "p%202.html", base + "p%203.html" }));
    for (const auto& address : locs) {
        // The space is the only character these names need escaped. Reversing %20 maps each
        // address back to a file in the output folder.
        const std::string name = ReplaceAll(address.substr(base.size()), "%20", " ");
        EXPECT_TRUE(fs::is_regular_file(out / name)) << address;
    }
    // The first line is kRobotsMark, which later builds use to recognise the file as their own.
    // All is allowed and the sitemap is named at the base.
    EXPECT_EQ(ReadBytes(out / "robots.txt"),
        std::string(kRobotsMark) + "\nUser-agent: *\nAllow: /\n\nSitemap: " + base + "sitemap.xml\n");
}

TEST_F(SiteBuildTest, WithoutASiteAddressTheSiteIsAsBeforeAndTheTokenGoes)
{
    // The same site from a template without %METATAGS%, and from one with it.
    s.SiteAddress = "";
    // The same site is built once into out with no token and once into with-token with %MetaTags%
    // in mixed case. Equal bytes show that the token is removed and nothing takes its place.
    WriteBytes(dir / "t.html", "<head><title>%JOBTITLE%</title></head>%ARTICLE%|%PAGES%");
    ASSERT_EQ(Build(out).status, BuildStatus::Built);
    WriteBytes(dir / "t.html", "<head><title>%JOBTITLE%</title>%MetaTags%</head>%ARTICLE%|%PAGES%");
    ASSERT_EQ(Build(dir / "with-token").status, BuildStatus::Built);
    // Without a site address, neither sitemap.xml nor robots.txt is written.
    EXPECT_EQ(Files(out), V({ "Images", "index.html", "p 1.html", "p 2.html", "p 3.html" }));
    for (const auto& name : Files(out))
        if (name != "Images") {
            EXPECT_EQ(ReadBytes(dir / "with-token" / name), ReadBytes(out / name)) << name;
        }
    // Page 1 byte for byte: 25 characters of article, a pager link with an encoded space, and a
    // closing CRLF the build adds although the template has none.
    EXPECT_EQ(ReadBytes(out / "p 1.html"),
        "<head><title>Guide & Co</title></head>First page starts here. I|<a href=\"p%202.html\">Next Page "
        ">></a>\r\n");
}

// Placeholders typed into the article or a keyword link stay as typed, on the pages and on the
// whole-article page, and every page has its one set of tags.
TEST_F(SiteBuildTest, PlaceholdersInTheArticleAndItsKeywordLinksStayAsTyped)
{
    WriteBytes(dir / "c.txt", "See %METATAGS%, %pages% and %ARTICLE%. Done.\r\n");
    WriteBytes(dir / "t.html", "<head>%METATAGS%</head>{%ARTICLE%}%PAGES%");
    // 1000 characters per page keeps the whole article on one page.
    s.CharsPerPage = "1000";
    s.AllPage = 1;
    // The keyword "Done" links to d.html with link text that holds placeholders, which must also
    // stay as typed.
    s.KeywordLinks = "Done,d.html|%MetaTags%%PAGES%";
    ASSERT_EQ(Build(out).status, BuildStatus::Built);
    // The placeholders are unchanged, the keyword becomes the link, and the line break becomes
    // <br>.
    const std::string article
        = "{See %METATAGS%, %pages% and %ARTICLE%. <a href=\"d.html\">%MetaTags%%PAGES%</a>.<br>}";
    for (const char* name : { "p 1.html", "p all.html" }) {
        const std::string page = ReadBytes(out / name);
        EXPECT_NE(page.find(article), std::string::npos) << page;
        const std::size_t canonical = page.find("rel=\"canonical\"");
        EXPECT_NE(canonical, std::string::npos) << page;
        // find and rfind meeting at one position means exactly one canonical link, so the
        // %METATAGS% in the article added no second set.
        EXPECT_EQ(canonical, page.rfind("rel=\"canonical\"")) << page;
    }
}

TEST_F(SiteBuildTest, RobotsTxtOfSomeoneElseIsKeptAndABadAddressStopsTheBuild)
{
    WriteBytes(dir / "t.html", "%ARTICLE%");
    // No kRobotsMark first line, so the build treats this file as someone else's.
    WriteBytes(out / "robots.txt", "User-agent: *\nDisallow: /private/\n");
    ASSERT_EQ(Build(out).status, BuildStatus::Built);
    EXPECT_EQ(ReadBytes(out / "robots.txt"), "User-agent: *\nDisallow: /private/\n");
    EXPECT_TRUE(fs::exists(out / "sitemap.xml"));

    // One written by an earlier build is brought up to date.
    WriteBytes(out / "robots.txt", RobotsTxt("https://old.example/"));
    ASSERT_EQ(Build(out).status, BuildStatus::Built);
    EXPECT_EQ(ReadBytes(out / "robots.txt"), RobotsTxt("https://example.com/guide/"));

    // Without a scheme, the build stops before creating its output folder and reports one warning
    // that begins like SiteBase's error.
    s.SiteAddress = "example.com/guide";
    EXPECT_EQ(Build(dir / "other").status, BuildStatus::Stopped);
    ASSERT_EQ(reporter.warnings.size(), 1u);
    EXPECT_EQ(
        reporter.warnings[0].rfind("The site address \"example.com/guide\" is not a web address", 0), 0u);
    EXPECT_FALSE(fs::exists(dir / "other"));
}

// A sitemap.xml or a robots.txt of someone else's (anything but a plain file that begins as
// the ones Leafwright writes) is left as it is, by a build and by a rebuild that finds nothing
// else to write; one that Leafwright wrote is brought up to date.
TEST_F(SiteBuildTest, SitemapAndRobotsTxtOfSomeoneElseAreKept)
{
    WriteBytes(dir / "t.html", "%ARTICLE%");
    const std::string own = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<urlset>mine</urlset>\n";
    WriteBytes(dir / "linked.xml", own);
    // A plain file without the mark, and a symbolic link to a file outside the output folder. The
    // link itself must survive, neither replaced nor written through to its target.
    const struct {
        const char* label;
        std::function<void(const fs::path&)> place;
    } theirs[] = {
        { "plain file", [&](const fs::path& file) { WriteBytes(file, own); } },
        { "link", [&](const fs::path& file) { fs::create_symlink(dir / "linked.xml", file); } },
    };
    for (const char* name : { "sitemap.xml", "robots.txt" })
        for (const auto& t : theirs) {
            SCOPED_TRACE(std::string(name) + ", " + t.label);
            // Each round starts from an empty output folder so that no file from the round before
            // is seen.
            fs::remove_all(out);
            fs::create_directories(out);
            t.place(out / name);
            // symlink_status does not follow the link, so the type recorded here is the link's
            // own.
            const fs::file_type type = fs::symlink_status(out / name).type();
            ASSERT_EQ(Build(out).status, BuildStatus::Built);
            // The second build finds nothing to write. The kept file must not count as needing a
            // rewrite.
            EXPECT_TRUE(Build(out).unchanged);
            EXPECT_EQ(fs::symlink_status(out / name).type(), type);
            EXPECT_EQ(ReadBytes(out / name), own);
            EXPECT_EQ(ReadBytes(dir / "linked.xml"), own);
        }

    // SitemapXml writes the mark, so a sitemap for an old address is replaced with the current
    // pages.
    WriteBytes(out / "sitemap.xml", SitemapXml("https://old.example/", {}, "2000-01-01T00:00:00Z"));
    ASSERT_EQ(Build(out).status, BuildStatus::Built);
    EXPECT_NE(ReadBytes(out / "sitemap.xml").find("<loc>https://example.com/guide/p%201.html</loc>"),
        std::string::npos);

    // Earlier releases wrote no mark: such a sitemap of this site's own address is brought up to
    // date; the same shape for another address is someone else's.
    const std::string earlier = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<urlset xmlns=\"http://"
                                "www.sitemaps.org/schemas/sitemap/0.9\">\n<url><loc>";
    const std::string tail = "index.html</loc><lastmod>2000-01-01T00:00:00Z</lastmod></url>\n</urlset>\n";
    // An unmarked sitemap of the earlier shape is rewritten when its loc starts with this site's
    // base and kept for any other base.
    for (const auto& [base, kept] : { std::pair { "https://example.com/guide/", false },
             std::pair { "https://elsewhere.example/", true } }) {
        SCOPED_TRACE(base);
        fs::remove_all(out);
        fs::create_directories(out);
        WriteBytes(out / "sitemap.xml", earlier + base + tail);
        ASSERT_EQ(Build(out).status, BuildStatus::Built);
        EXPECT_EQ(ReadBytes(out / "sitemap.xml") == earlier + base + tail, kept);
    }
}

// The whole article on one page, cut by characters and by words.
TEST_F(SiteBuildTest, TheWholeArticlePageHoldsThePagesArticlesJoinedAndEveryPageLinksToIt)
{
    WriteBytes(dir / "t.html", "<head><title>%JOBTITLE%</title></head>[%ALLPAGE%]{%ARTICLE%}%PAGES%");
    s.SiteAddress = "";
    s.AllPage = 1;
    // A keyword link is applied both to the pages and to the whole-article page.
    s.KeywordLinks = "third,https://e.com/3|Third";
    // The prefix "guide-" gives the numbered pages and guide-all.html.
    s.Prefix = "guide-";
    // Content type 0 cuts by characters, 25 per page. Type 1 cuts by words, 4 per page, and keeps
    // a space between pages.
    const struct {
        int contentType;
        const char* perPage;
        std::string whole;
    } cases[] = {
        { 0, "25",
            "First page starts here. It goes on.<br>Second & <a href=\"https://e.com/3\">Third</a> page, 3 < "
            "4.<br>" },
        { 1, "4",
            "First page starts here. It goes on.<br> Second & <a href=\"https://e.com/3\">Third</a> page, 3 "
            "< 4.<br> \r\n" }, // the word of the file's last line break
    };
    for (const auto& c : cases) {
        s.ContentType = c.contentType;
        s.CharsPerPage = c.perPage;
        const fs::path site = dir / ("site" + std::to_string(c.contentType));
        ASSERT_EQ(Build(site).status, BuildStatus::Built);
        // Every page except guide-all.html, index included, gets this link in place of %ALLPAGE%.
        const std::string link = "[<a href=\"guide-all.html\">Read the whole article on one page</a>]";
        V articles;
        for (const auto& name : Files(site)) {
            if (name == "Images" || name == "guide-all.html")
                continue;
            const std::string page = ReadBytes(site / name);
            EXPECT_NE(page.find(link), std::string::npos) << name;
            if (name != "index.html")
                articles.push_back(page.substr(page.find('{') + 1, page.find('}') - page.find('{') - 1));
        }
        const std::string all = ReadBytes(site / "guide-all.html");
        // The whole-article page gets an empty %ALLPAGE% and one article built from the entire
        // content.
        EXPECT_EQ(all, "<head><title>Guide & Co</title></head>[]{" + c.whole + "}\r\n") << c.contentType;
        // Without the keyword link, the pages' articles joined (by words, a space between pages).
        std::string joined;
        for (const auto& a : articles)
            joined += (c.contentType != 0 && !joined.empty() ? " " : "") + a;
        EXPECT_EQ(ReplaceAll(joined, "<a href=\"https://e.com/3\">Third</a>", "third"),
            ReplaceAll(c.whole, "<a href=\"https://e.com/3\">Third</a>", "third"))
            << c.contentType;
    }

    // Off: no page, and %ALLPAGE% becomes nothing.
    s.AllPage = 0;
    ASSERT_EQ(Build(dir / "off").status, BuildStatus::Built);
    EXPECT_FALSE(fs::exists(dir / "off" / "guide-all.html"));
    // With AllPage off, "[]{" follows the head directly, so %ALLPAGE% became empty.
    EXPECT_EQ(ReadBytes(dir / "off" / "index.html").find("[]{"),
        std::string("<head><title>Guide & Co</title></head>").size());

    // Search-ready: the page names itself as canonical and stands last in the sitemap.
    s.AllPage = 1;
    s.SiteAddress = "https://example.com/guide/";
    ASSERT_EQ(Build(dir / "ready").status, BuildStatus::Built);
    const std::string all = ReadBytes(dir / "ready" / "guide-all.html");
    EXPECT_NE(all.find("<link rel=\"canonical\" href=\"https://example.com/guide/guide-all.html\">"),
        std::string::npos);
    EXPECT_EQ(all.find("rel=\"prev\""), std::string::npos);
    const std::string sitemap = ReadBytes(dir / "ready" / "sitemap.xml");
    EXPECT_NE(
        sitemap.find("<loc>https://example.com/guide/guide-all.html</loc><lastmod>"), std::string::npos);
    // 5 is the length of "<loc>". The name's first position equals the spot just after the last
    // <loc> and base, so guide-all.html is the final entry.
    EXPECT_EQ(sitemap.find("guide-all.html"),
        sitemap.rfind("<loc>") + 5 + std::string("https://example.com/guide/").size());
}
