#include "builder/PageBuilder.h"

#include <atomic>
#include <climits>
#include <ctime>
#include <optional>
#include <system_error>
#include <vector>

#include "base/FileIo.h"
#include "base/LeafwrightError.h"
#include "base/TextLines.h"
#include "builder/ContentCutter.h"
#include "builder/ContentIntake.h"
#include "builder/PageNavigation.h"
#include "builder/ShellOps.h"
#include "builder/SiteMetadata.h"
#include "builder/TemplateMerge.h"
#include "store/ProjectStore.h"

namespace fs = std::filesystem;

namespace {

std::atomic<bool> g_buildRunning { false };

// Marks a build as running for as long as it lives; a second one refuses to start.
class BuildGuard {
public:
    BuildGuard()
    {
        if (g_buildRunning.exchange(true))
            throw LeafwrightError(kBuildRunningMessage);
    }
    ~BuildGuard() { g_buildRunning = false; }
    BuildGuard(const BuildGuard&) = delete;
    BuildGuard& operator=(const BuildGuard&) = delete;
};

bool FileExists(const std::string& path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    return fs::is_regular_file(fs::path(path), ec);
}

// The template or RSS.INI read afresh, as the text of its line list.
std::string ReadLinesText(const fs::path& file)
{
    return ToLinesText(leafwright::ReadFileBytes(file));
}

// The numbers of the settings, once the checks have passed.
struct CheckedNumbers {
    long long perPage = 0;
    long long headerOnPage = 0;
    std::string siteAddressFault; // why SiteAddress is no web address; empty when it is one
};

// The four checks that stop a build before anything is stamped or written. The first that
// fails is reported as a warning and gives nothing; otherwise the numbers.
std::optional<CheckedNumbers> CheckSettings(const ProjectSettings& settings, BuildReporter& reporter)
{
    CheckedNumbers numbers;
    const char* failed = nullptr;
    if (!ParseWholeNumber(settings.CharsPerPage, numbers.perPage) || numbers.perPage < 1)
        failed = kCharsPerPageMessage;
    else if (!ParseWholeNumber(settings.HeaderOnPage, numbers.headerOnPage) || numbers.headerOnPage < 0)
        failed = kHeaderOnPageMessage;
    else if (!FileExists(settings.PageTemplate))
        failed = kTemplateMessage;
    else if (IsBlank(settings.OutputLocation))
        failed = kOutputNotSetMessage;
    if (!failed) {
        try {
            leafwright::SiteBase(settings.SiteAddress);
        } catch (const LeafwrightError& e) {
            numbers.siteAddressFault = e.what();
            failed = numbers.siteAddressFault.c_str();
        }
    }
    if (failed) {
        reporter.Warning(failed);
        return std::nullopt;
    }
    return numbers;
}

void StampLastRun(const fs::path& appFolder, const std::string& projectName, BuildReporter& reporter)
{
    ProjectStore(appFolder, [&reporter](const std::string& text) {
        reporter.Warning(text);
    }).WriteValue(projectName, "LastRun", LastRunStamp());
}

// The output folder and its Images folder made, and the header logo copied into Images when
// the pages show it (`headerImage` not empty).
void PrepareOutputFolder(
    const fs::path& outputFolder, const ProjectSettings& settings, const std::string& headerImage)
{
    leafwright::CreateFolders(outputFolder);
    leafwright::CreateFolders(outputFolder / "Images");
    if (!headerImage.empty()) {
        const fs::path logo(settings.HeaderLogo);
        CopyFileSilently(logo, outputFolder / "Images" / logo.filename());
    }
}

// What every page of one build is made from, beside its share of the content.
struct PageInputs {
    const ProjectSettings& settings;
    fs::path outputFolder;
    fs::path templateFile;
    fs::path rssFile;
    std::string headerImage;
    std::uint64_t headerOnPage = 0;
    std::vector<KeywordLink> keywordLinks;
    leafwright::SiteTags site; // without a base: no tags, no sitemap
    std::string allPageName; // the whole-article page; empty when the project makes none
    std::string allPageLink; // the %ALLPAGE% value of the pages and the index
    std::string* wholeArticle = nullptr; // collects the pages' articles for the whole-article page
};

// How much of the article's start describes the index and the whole-article page: a
// description needs far less.
constexpr std::size_t kDescribedStart = 64 * 1024;

// The link to the whole-article page that %ALLPAGE% becomes; nothing without that page.
std::string AllPageLink(const std::string& allPageName)
{
    if (allPageName.empty())
        return {};
    return "<a href=\"" + leafwright::EncodePathSegment(allPageName)
        + "\">Read the whole article on one page</a>";
}

// One page's article and its file name, unique within the build.
struct CutPage {
    std::string name;
    std::string article;
};

// Cuts page h and names it: by number, by the first words still to be cut (cutting by words),
// or by the first words of its article (cutting by characters).
CutPage CutNamedPage(
    const ProjectSettings& settings, ContentCutter& cutter, std::uint64_t h, PageNames& names)
{
    const bool byNumbers = settings.PrefixType != 0;
    const bool byWords = settings.ContentType != 0;
    CutPage page;
    if (byNumbers)
        page.name = PageNameByNumber(settings.Prefix, h);
    else if (byWords)
        page.name = PageNameByText(settings.Prefix, cutter.NextWords());
    page.article = cutter.NextPage();
    if (!byNumbers && !byWords)
        page.name = PageNameByText(settings.Prefix, FirstWords(page.article, 3));
    page.name = names.Claim(std::move(page.name), h);
    return page;
}

// Fills `page` (the template's text) for page h: placeholders, feed, logo and the article
// with its keyword links; %PAGES% is left for the page writer.
void MergePage(std::string& page, const PageInputs& in, std::uint64_t h, std::string article)
{
    const std::string feed = FeedSnippet(
        ReadLinesText(in.rssFile), in.settings.FeedsList, FeedNumber(h, in.settings.FeedsList.size()));
    const bool showHeader = HeaderFlag(h, in.headerOnPage);
    MergeTemplate(
        page, in.settings, feed, showHeader ? std::string_view(in.headerImage) : std::string_view());
    ReplacePlaceholder(page, "%ALLPAGE%", in.allPageLink);
    ReplacePlaceholder(page, "%ARTICLE%", ApplyKeywordLinks(std::move(article), in.keywordLinks));
}

// Writes the pages of a build in order, each file once: a merged page is held until the page
// after it is named, since its navigation links to that page.
class PageWriter {
public:
    PageWriter(fs::path outputFolder, const leafwright::SiteTags& site)
        : outputFolder_(std::move(outputFolder))
        , site_(site)
    {
    }

    // Names the next page; the page held before it now knows its next page and is written.
    void Name(const std::string& name)
    {
        names_.push_back(name);
        if (held_)
            WriteHeld(name);
    }

    // Holds the merged text of the page named last, and its article as cut when the site has
    // tags (its description).
    void Hold(std::string text, std::string article)
    {
        held_ = std::move(text);
        heldArticle_ = std::move(article);
    }

    // Writes the last page, which has no next page.
    void Finish()
    {
        if (held_)
            WriteHeld({});
    }

    // After a failure: the page merged last is written as it stands, so no merged page is
    // lost; a failure to write it is left unsaid behind the first.
    void SaveHeld() noexcept
    {
        if (!held_)
            return;
        try {
            leafwright::WriteFileInPlace(outputFolder_ / names_.back(), *held_);
        } catch (...) {
        }
    }

    const std::vector<std::string>& Names() const { return names_; }

private:
    // The held page is the last named one, or the one before it when `next` is named.
    void WriteHeld(std::string_view next)
    {
        std::string text = std::move(*held_);
        held_.reset();
        const std::size_t i = names_.size() - (next.empty() ? 1 : 2);
        const std::string_view previous = i > 0 ? std::string_view(names_[i - 1]) : std::string_view();
        ReplacePlaceholder(text, "%PAGES%", NavigationText(previous, next));
        leafwright::PlaceMetaTags(text, leafwright::PageTags(site_, names_[i], previous, next, heldArticle_));
        leafwright::WriteFileInPlace(outputFolder_ / names_[i], text);
    }

    fs::path outputFolder_;
    const leafwright::SiteTags& site_;
    std::string heldArticle_;
    std::vector<std::string> names_;
    std::optional<std::string> held_;
};

// Cuts, merges and writes every page; the names of the pages in order.
std::vector<std::string> WritePages(
    const PageInputs& in, ContentCutter& cutter, long long pageCount, BuildReporter& reporter)
{
    PageWriter writer(in.outputFolder, in.site);
    PageNames names;
    if (!in.allPageName.empty())
        names.Reserve(in.allPageName);
    try {
        for (long long h = 1; h <= pageCount; ++h) {
            reporter.ProcessEvents();
            reporter.Progress(ProgressPercent(h, pageCount));
            std::string page = ReadLinesText(in.templateFile);
            CutPage cut = CutNamedPage(in.settings, cutter, static_cast<std::uint64_t>(h), names);
            writer.Name(cut.name);
            if (in.wholeArticle) {
                // Pages cut by words end at a word: the whole article puts a space between them.
                if (in.settings.ContentType != 0 && h > 1)
                    in.wholeArticle->push_back(' ');
                in.wholeArticle->append(cut.article);
            }
            std::string article = in.site.base.empty() ? std::string() : cut.article;
            MergePage(page, in, static_cast<std::uint64_t>(h), std::move(cut.article));
            writer.Hold(std::move(page), std::move(article));
        }
        writer.Finish();
    } catch (...) {
        writer.SaveHeld();
        throw;
    }
    return writer.Names();
}

// index.html: the template with the table of all pages as its article, no navigation, the
// first feed and the logo; described by the start of the article (`articleStart`).
void WriteIndexPage(
    const PageInputs& in, const std::vector<std::string>& pageNames, std::string_view articleStart)
{
    std::string index = ReadLinesText(in.templateFile);
    MergeTemplate(
        index, in.settings, FeedSnippet(ReadLinesText(in.rssFile), in.settings.FeedsList, 0), in.headerImage);
    ReplacePlaceholder(index, "%ALLPAGE%", in.allPageLink);
    ReplacePlaceholder(index, "%ARTICLE%", PagesTable(pageNames));
    ReplacePlaceholder(index, "%PAGES%", "");
    leafwright::PlaceMetaTags(index, leafwright::PageTags(in.site, "index.html", {}, {}, articleStart));
    leafwright::WriteFileInPlace(in.outputFolder / "index.html", index);
}

// The whole-article page: the template with every page's article, one after the other, with the
// keyword links, the first feed and the logo, and neither navigation nor a link to itself.
void WriteAllPage(const PageInputs& in, std::string wholeArticle)
{
    std::string page = ReadLinesText(in.templateFile);
    MergeTemplate(
        page, in.settings, FeedSnippet(ReadLinesText(in.rssFile), in.settings.FeedsList, 0), in.headerImage);
    ReplacePlaceholder(page, "%ALLPAGE%", "");
    std::string tags = leafwright::PageTags(
        in.site, in.allPageName, {}, {}, std::string_view(wholeArticle).substr(0, kDescribedStart));
    ReplacePlaceholder(page, "%ARTICLE%", ApplyKeywordLinks(std::move(wholeArticle), in.keywordLinks));
    ReplacePlaceholder(page, "%PAGES%", "");
    leafwright::PlaceMetaTags(page, tags);
    leafwright::WriteFileInPlace(in.outputFolder / in.allPageName, page);
}

} // namespace

std::string PagesCreatedMessage(long long pageCount)
{
    return "Approximately " + std::to_string(pageCount) + " page(s) were created.";
}

bool ParseWholeNumber(const std::string& text, long long& value)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == text.size())
        return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
        if (v > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v > INT_MAX || v < INT_MIN)
        return false;
    value = v;
    return true;
}

int ProgressPercent(long long h, long long pageCount)
{
    if (pageCount <= 0)
        return 0;
    const long long scaled = h * 100;
    long long q = scaled / pageCount;
    const long long twiceRest = (scaled % pageCount) * 2;
    if (twiceRest > pageCount || (twiceRest == pageCount && q % 2 != 0))
        ++q;
    return static_cast<int>(q);
}

std::string LastRunStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char buffer[256];
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%x %X", &local);
    return std::string(buffer, n);
}

BuildResult BuildPages(const ProjectSettings& settings, const std::string& projectName,
    const fs::path& appFolder, BuildReporter& reporter)
{
    return BuildPages(settings, projectName, leafwright::SingleFolder(appFolder), reporter);
}

BuildResult BuildPages(const ProjectSettings& settingsAtStart, const std::string& projectName,
    const leafwright::DataFolders& folders, BuildReporter& reporter)
{
    const BuildGuard guard;
    const ProjectSettings settings = settingsAtStart;
    const std::optional<CheckedNumbers> numbers = CheckSettings(settings, reporter);
    if (!numbers)
        return {};
    StampLastRun(folders.userFolder, projectName, reporter);

    reporter.Progress(0);
    const Content content = ReadContent(settings, folders.tempFolder,
        { [&reporter](const fs::path& document) { reporter.Converting(document.string()); },
            [&reporter] { return reporter.StopRequested(); } });
    const bool byWords = settings.ContentType != 0;
    ContentCutter cutter(byWords ? std::string_view(content.words) : std::string_view(content.lines),
        byWords ? ContentCutter::Mode::Words : ContentCutter::Mode::Characters,
        static_cast<std::uint64_t>(numbers->perPage), content.wordCount);
    const long long pageCount = static_cast<long long>(cutter.PageCount());
    if (pageCount == 0) {
        reporter.Warning(kNoPagesMessage);
        return {};
    }

    const std::string headerImage = HeaderImageValue(settings);
    const std::string allPageName = settings.AllPage != 0 ? AllPageName(settings.Prefix) : std::string();
    std::string wholeArticle;
    const PageInputs inputs { settings, fs::path(settings.OutputLocation), fs::path(settings.PageTemplate),
        folders.rssFile, headerImage, static_cast<std::uint64_t>(numbers->headerOnPage),
        ParseKeywordLinks(settings.KeywordLinks), leafwright::MakeSiteTags(settings, !headerImage.empty()),
        allPageName, AllPageLink(allPageName), allPageName.empty() ? nullptr : &wholeArticle };
    PrepareOutputFolder(inputs.outputFolder, settings, inputs.headerImage);
    std::vector<std::string> pageNames = WritePages(inputs, cutter, pageCount, reporter);
    const std::string_view source
        = byWords ? std::string_view(content.words) : std::string_view(content.lines);
    WriteIndexPage(inputs, pageNames, source.substr(0, kDescribedStart));
    if (!allPageName.empty()) {
        WriteAllPage(inputs, std::move(wholeArticle));
        pageNames.push_back(allPageName); // the sitemap lists it after the pages
    }
    if (!inputs.site.base.empty())
        leafwright::WriteSiteFiles(inputs.outputFolder, inputs.site.base, pageNames, std::time(nullptr));

    reporter.Information(PagesCreatedMessage(pageCount));
    reporter.Progress(0);
    return { BuildStatus::Built, pageCount };
}
