#pragma once

#include <string>
#include <vector>

namespace leafwright {

// One project: every value the four wizard steps collect and a build needs.
// Text is bytes in the locale's encoding. The four memo fields hold their text as typed,
// lines separated by CR LF, with a CR LF after the last line only where the user typed one.
// Fields stand in the order in which Projects.ini stores them.
struct ProjectSettings {
    std::string ProjectName;
    std::string ContentFile; // one path, or several joined by "|"
    std::string PageTemplate;
    std::string OutputLocation; // with or without a trailing slash
    std::string CharsPerPage; // text holding a decimal whole number
    int ContentType = 0; // 0 cut by characters, 2 by paragraphs, any other value by words; -1 none chosen
    // The marker of compulsory page breaks: where this exact text stands in the content, a page
    // ends (content/ContentIntake.h, cut/ContentCutter.h); blank for none.
    std::string PageBreak;
    std::vector<std::string> FeedsList;
    std::string AffiliateCodes;
    std::string FormCode;
    std::string BottomLinks;
    std::string KeywordLinks; // lines of keyword "," address "|" link text
    std::string HeaderTitle;
    std::string HeaderSlogan;
    std::string Prefix;
    int PrefixType = 0; // 0 names by text; any other value by numbers; -1 none chosen
    std::string HeaderLogo;
    std::string HeaderOnPage = "1"; // text holding a decimal whole number, as typed
    // Where the built site is published: sftp://, ftps://, ftp:// address or a folder; empty
    // for none. Never a password.
    std::string PublishTo;
    // The public address of the built site (http or https); empty: the site has relative links
    // only and no sitemap.
    std::string SiteAddress;
    // 1: the build also writes the whole article on one page, Prefix + "all.html"; 0: not.
    int AllPage = 0;

    bool operator==(const ProjectSettings&) const = default;
};

} // namespace leafwright
