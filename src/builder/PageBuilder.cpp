#include "builder/PageBuilder.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <climits>
#include <ctime>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/FileIo.h"
#include "base/LeafwrightError.h"
#include "base/TextLines.h"
#include "builder/BuildStamp.h"
#include "builder/ContentBlocks.h"
#include "builder/ContentCutter.h"
#include "builder/ContentIntake.h"
#include "builder/LinesTextCache.h"
#include "builder/MergedTemplates.h"
#include "builder/PageFileQueue.h"
#include "builder/PageFolder.h"
#include "builder/PageNavigation.h"
#include "builder/ShellOps.h"
#include "builder/SiteMetadata.h"
#include "builder/TemplateMerge.h"
#include "feeds/FeedCache.h"
#include "feeds/FeedItemsHtml.h"
#include "feeds/FeedReader.h"
#include "store/ProjectFields.h"
#include "store/ProjectStore.h"

namespace fs = std::filesystem;

using namespace leafwright;

namespace {

std::atomic<bool> g_buildRunning { false };
// The files the running build reads for every page (ReadLinesText).
leafwright::LinesTextCache* g_buildTexts = nullptr;

// Marks a build as running for as long as it lives; a second one refuses to start. Keeps the
// template and RSS.INI the build reads for as long.
class BuildGuard {
public:
    BuildGuard()
    {
        if (g_buildRunning.exchange(true))
            throw LeafwrightError(kBuildRunningMessage);
        g_buildTexts = &texts_;
    }
    ~BuildGuard()
    {
        g_buildTexts = nullptr;
        g_buildRunning = false;
    }
    BuildGuard(const BuildGuard&) = delete;
    BuildGuard& operator=(const BuildGuard&) = delete;

private:
    leafwright::LinesTextCache texts_;
};

bool FileExists(const std::string& path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    return fs::is_regular_file(fs::path(path), ec);
}

// The template or RSS.INI read afresh, as the text of its line list; more than `limit` bytes
// are an error naming the file.
std::string ReadLinesText(const fs::path& file, std::uint64_t limit = leafwright::kNoSizeLimit)
{
    return g_buildTexts ? g_buildTexts->Text(file, limit)
                        : ToLinesText(leafwright::ReadFileBytes(file, limit));
}

// An input of the build: a page written over it would lose it.
struct BuildInput {
    const char* what; // "the template", "the content file", "the header logo", "RSS.INI"
    fs::path path;
};

// Whether `file` is an entry of `folder`: the same folder however it is spelt (through links,
// "..", a relative path), told by device and inode.
bool IsEntryOf(const fs::path& file, const fs::path& folder)
{
    fs::path parent = file.parent_path();
    if (parent.empty())
        parent = ".";
    struct stat a { };
    struct stat b { };
    return ::stat(parent.c_str(), &a) == 0 && ::stat(folder.c_str(), &b) == 0 && a.st_dev == b.st_dev
        && a.st_ino == b.st_ino;
}

// The inputs that stand in the output folder: their file names are the names no page may take.
// The logo counts only when the pages show it (`headerImage` not empty).
std::vector<BuildInput> InputsInOutputFolder(const ProjectSettings& settings, const fs::path& rssFile,
    const fs::path& outputFolder, const std::string& headerImage)
{
    std::vector<BuildInput> inputs { { "the template", settings.PageTemplate }, { "RSS.INI", rssFile } };
    for (const std::string_view piece : leafwright::SplitContentPieces(settings.ContentFile))
        if (!IsBlank(piece))
            inputs.push_back({ "the content file", fs::path(std::string(piece)) });
    if (!headerImage.empty())
        inputs.push_back({ "the header logo", settings.HeaderLogo });
    std::erase_if(inputs, [&](const BuildInput& input) { return !IsEntryOf(input.path, outputFolder); });
    return inputs;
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

void StampLastRun(const fs::path& dataFolder, const std::string& projectName, BuildReporter& reporter)
{
    ProjectStore(dataFolder, [&reporter](const std::string& text) {
        reporter.Warning(text);
    }).WriteValue(projectName, "LastRun", LastRunStamp());
}

// The output folder and its Images folder made, and the header logo copied into Images when
// the pages show it (`headerImage` not empty) and `copyLogo` is set.
void PrepareOutputFolder(const fs::path& outputFolder, const ProjectSettings& settings,
    const std::string& headerImage, bool copyLogo = true)
{
    leafwright::CreateFolders(outputFolder);
    leafwright::CreateFolders(outputFolder / "Images");
    if (copyLogo && !headerImage.empty()) {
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
    leafwright::FeedBoxes feeds; // the items of each entry of FeedsList
    std::vector<leafwright::StampedFile>* written = nullptr; // every file put in the folder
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
// by its first words as cutting by words shows them (by paragraphs), or by the first words of
// its article (cutting by characters).
CutPage CutNamedPage(
    const ProjectSettings& settings, ContentCutter& cutter, std::uint64_t h, PageNames& names)
{
    const bool byNumbers = settings.PrefixType != 0;
    const ContentCutter::Mode mode = ContentCutter::ModeOf(settings.ContentType);
    CutPage page;
    if (byNumbers)
        page.name = PageNameByNumber(settings.Prefix, h);
    else if (mode == ContentCutter::Mode::Words)
        page.name = PageNameByText(settings.Prefix, cutter.NextWords());
    page.article = cutter.NextPage();
    if (!byNumbers && mode == ContentCutter::Mode::Characters)
        page.name = PageNameByText(settings.Prefix, FirstWords(page.article, 3));
    if (!byNumbers && mode == ContentCutter::Mode::Paragraphs) {
        const std::vector<std::string> words = cutter.PageWords();
        page.name
            = PageNameByText(settings.Prefix, std::vector<std::string_view>(words.begin(), words.end()));
    }
    page.name = names.Claim(std::move(page.name), h);
    return page;
}

// A page's name (or the index page's, or the whole-article page's) that would land on an input
// standing in the output folder, and that input; nothing when none would. The page names depend
// on the cut, so they are worked out with a cutter of their own, as WritePages names them, but
// only when an input stands there.
std::optional<std::pair<std::string, BuildInput>> NameOnAnInput(const std::vector<BuildInput>& inputs,
    const ProjectSettings& settings, std::string_view source, std::uint64_t perPage, std::uint64_t unitCount,
    std::span<const std::size_t> pageBreaks, const std::string& allPageName)
{
    if (inputs.empty())
        return std::nullopt;
    const auto onInput = [&](const std::string& name) -> std::optional<std::pair<std::string, BuildInput>> {
        for (const BuildInput& input : inputs)
            if (input.path.filename() == name)
                return std::pair { name, input };
        return std::nullopt;
    };
    if (auto hit = onInput("index.html"))
        return hit;
    PageNames names;
    if (!allPageName.empty()) {
        if (auto hit = onInput(allPageName))
            return hit;
        names.Reserve(allPageName);
    }
    ContentCutter cutter(source, ContentCutter::ModeOf(settings.ContentType), perPage, unitCount, pageBreaks);
    for (std::uint64_t h = 1; !cutter.AtEnd(); ++h)
        if (auto hit = onInput(CutNamedPage(settings, cutter, h, names).name))
            return hit;
    return std::nullopt;
}

// The snippet of RSS.INI for feed number k, read afresh, with its feed's address and items.
std::string FeedSnippetWithItems(const PageInputs& in, std::size_t k)
{
    static const leafwright::FeedItems none;
    const std::string snippet
        = FeedSnippet(ReadLinesText(in.rssFile, kFeedFileLimit), in.settings.FeedsList, k);
    return leafwright::FillFeedItems(snippet, k < in.feeds.items.size() ? in.feeds.items[k] : none);
}

// The items of every feed, read when RSS.INI shows them: an RSS.INI of older versions, which
// holds only %RSSURL%, costs no download. One notice per feed that could not be read.
leafwright::FeedBoxes ReadFeedBoxes(const ProjectSettings& settings, const leafwright::DataFolders& folders,
    const BuildOptions& options, BuildReporter& reporter)
{
    if (settings.FeedsList.empty())
        return {};
    std::string rss;
    try {
        rss = leafwright::ReadFileBytes(folders.rssFile, kFeedFileLimit);
    } catch (const LeafwrightError&) {
        return {}; // the pages report the missing RSS.INI
    }
    if (ToUpperAscii(rss).find("%RSSITEMS") == std::string::npos)
        return {};
    leafwright::FeedOptions feedOptions;
    feedOptions.offline = options.offline;
    feedOptions.cacheFolder = folders.FeedCacheFolder();
    const std::size_t count = settings.FeedsList.size();
    reporter.Status(std::string(options.offline ? "Reading " : "Fetching ") + std::to_string(count) + " feed"
        + (count == 1 ? "" : "s") + "...");
    leafwright::FeedBoxes boxes
        = leafwright::ReadFeeds(settings.FeedsList, feedOptions, [&reporter] { reporter.ProcessEvents(); });
    reporter.Status({});
    for (const std::string& warning : boxes.warnings)
        reporter.Notice(warning);
    return boxes;
}

// Fills `page` (the template's text) for page h: placeholders, feed, logo and the article
// with its keyword links; %PAGES% is left for the page writer.
void MergePage(std::string& page, const PageInputs& in, std::uint64_t h, std::string article,
    leafwright::MergedTemplates& merged)
{
    const std::size_t feedNumber = FeedNumber(h, in.settings.FeedsList.size());
    const std::string feed = FeedSnippetWithItems(in, feedNumber);
    const bool showHeader = HeaderFlag(h, in.headerOnPage);
    merged.Merge(page, feed, showHeader ? std::string_view(in.headerImage) : std::string_view());
    ReplacePlaceholder(page, "%ALLPAGE%", in.allPageLink);
    ReplacePlaceholder(page, "%ARTICLE%", ApplyKeywordLinks(std::move(article), in.keywordLinks));
}

// Writes the pages of a build in order, each file once: a merged page is held until the page
// after it is named, since its navigation links to that page. The files go out through a
// PageFileQueue, so making pages and writing them can overlap.
class PageWriter {
public:
    PageWriter(const fs::path& outputFolder, const leafwright::SiteTags& site,
        std::vector<leafwright::StampedFile>* written)
        : site_(site)
        , files_(outputFolder, leafwright::PageFileQueue::BackgroundPays())
    {
        files_.Folder().RecordInto(written);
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

    // Writes the last page, which has no next page, and waits for every page to be written.
    void Finish()
    {
        if (held_)
            WriteHeld({});
        files_.Finish();
    }

    // After a failure: the pages queued are written and the page merged last as it stands, so
    // no merged page is lost. When writing a page failed, that failure came first (the pages
    // queued were all made before the one that failed to be made): it is thrown, and nothing
    // after that page is written. A later failure to write is left unsaid behind the first.
    void SaveHeld()
    {
        files_.Finish();
        if (!held_)
            return;
        try {
            files_.Folder().Write(names_.back(), *held_);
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
        files_.Put(names_[i], std::move(text));
    }

    const leafwright::SiteTags& site_;
    std::string heldArticle_;
    std::vector<std::string> names_;
    std::optional<std::string> held_;
    leafwright::PageFileQueue files_;
};

// Cuts, merges and writes every page; the names of the pages in order. Pages are cut until the
// whole text is placed. A page that takes a line break's LF past its share leaves one page
// fewer than counted, so each page's progress is taken once it is cut, from what is left: the
// last page shows 100.
std::vector<std::string> WritePages(const PageInputs& in, ContentCutter& cutter, BuildReporter& reporter)
{
    PageWriter writer(in.outputFolder, in.site, in.written);
    PageNames names;
    leafwright::MergedTemplates merged(in.settings);
    if (!in.allPageName.empty())
        names.Reserve(in.allPageName);
    try {
        for (long long h = 1; !cutter.AtEnd(); ++h) {
            reporter.ProcessEvents();
            std::string page = ReadLinesText(in.templateFile);
            CutPage cut = CutNamedPage(in.settings, cutter, static_cast<std::uint64_t>(h), names);
            reporter.Progress(ProgressPercent(h, h + static_cast<long long>(cutter.PagesLeft())));
            writer.Name(cut.name);
            if (in.wholeArticle) {
                if (h > 1)
                    in.wholeArticle->append(cutter.Joint());
                in.wholeArticle->append(cut.article);
            }
            std::string article = in.site.base.empty() ? std::string() : cut.article;
            MergePage(page, in, static_cast<std::uint64_t>(h), std::move(cut.article), merged);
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
    MergeTemplate(index, in.settings, FeedSnippetWithItems(in, 0), in.headerImage);
    ReplacePlaceholder(index, "%ALLPAGE%", in.allPageLink);
    ReplacePlaceholder(index, "%ARTICLE%", PagesTable(pageNames));
    ReplacePlaceholder(index, "%PAGES%", "");
    leafwright::PlaceMetaTags(index, leafwright::PageTags(in.site, "index.html", {}, {}, articleStart));
    leafwright::PageFolder folder(in.outputFolder);
    folder.RecordInto(in.written);
    folder.Write("index.html", index);
}

// The whole-article page: the template with every page's article, one after the other, with the
// keyword links, the first feed and the logo, and neither navigation nor a link to itself.
void WriteAllPage(const PageInputs& in, std::string wholeArticle)
{
    std::string page = ReadLinesText(in.templateFile);
    MergeTemplate(page, in.settings, FeedSnippetWithItems(in, 0), in.headerImage);
    ReplacePlaceholder(page, "%ALLPAGE%", "");
    std::string tags = leafwright::PageTags(
        in.site, in.allPageName, {}, {}, std::string_view(wholeArticle).substr(0, kDescribedStart));
    ReplacePlaceholder(page, "%ARTICLE%", ApplyKeywordLinks(std::move(wholeArticle), in.keywordLinks));
    ReplacePlaceholder(page, "%PAGES%", "");
    leafwright::PlaceMetaTags(page, tags);
    leafwright::PageFolder folder(in.outputFolder);
    folder.RecordInto(in.written);
    folder.Write(in.allPageName, page);
}

// What the files of a build are made from, as the build takes it: the digest that tells a later
// build whether it would make the same files, and the header logo as it is copied into Images.
struct SeenInputs {
    leafwright::Digest128 digest;
    std::optional<leafwright::StampedFile> logo;
};

// The most of a header logo that is read for its digest; a larger one leaves the build
// unstamped.
constexpr std::uint64_t kLogoDigestLimit = std::uint64_t { 64 } << 20;

// The digest of everything the files of a build are made from: the program itself, the
// project's name and every setting, the content as read (`source` and its page breaks), the
// template and RSS.INI as the pages take them, the logo, and the feeds' items. Nothing when
// one of them can't be read (the build then says why) or the program can't be told apart from
// another build of it.
std::optional<SeenInputs> DigestInputs(const PageInputs& in, const std::string& projectName,
    std::string_view source, std::span<const std::size_t> pageBreaks)
{
    const std::string program = leafwright::ProgramIdentity();
    if (program.empty())
        return std::nullopt;
    leafwright::DigestBuilder d;
    d.Add(program).Add(projectName);
    for (const leafwright::ProjectField& field : leafwright::ProjectFields()) {
        d.Add(field.key);
        if (field.text) {
            d.Add(in.settings.*field.text);
        } else if (field.number) {
            d.Add(static_cast<std::uint64_t>(static_cast<std::int64_t>(in.settings.*field.number)));
        } else {
            const std::vector<std::string>& list = in.settings.*field.list;
            d.Add(static_cast<std::uint64_t>(list.size()));
            for (const std::string& item : list)
                d.Add(item);
        }
    }
    d.Add(source).Add(static_cast<std::uint64_t>(pageBreaks.size()));
    for (const std::size_t at : pageBreaks)
        d.Add(static_cast<std::uint64_t>(at));
    SeenInputs seen;
    try {
        d.Add(ReadLinesText(in.templateFile))
            .Add(ReadLinesText(in.rssFile, kFeedFileLimit))
            .Add(in.headerImage);
        if (!in.headerImage.empty()) {
            const fs::path logo(in.settings.HeaderLogo);
            const std::string bytes = leafwright::ReadFileBytes(logo, kLogoDigestLimit);
            seen.logo = leafwright::StampedFile { (fs::path("Images") / logo.filename()).string(),
                bytes.size(), leafwright::DigestOf(bytes) };
            d.Add(seen.logo->digest);
        }
    } catch (const LeafwrightError&) {
        return std::nullopt;
    }
    d.Add(static_cast<std::uint64_t>(in.feeds.items.size()));
    for (const leafwright::FeedItems& items : in.feeds.items) {
        d.Add(static_cast<std::uint64_t>(items.size()));
        for (const leafwright::FeedItem& item : items)
            d.Add(item.title)
                .Add(item.link)
                .Add(std::uint64_t { item.date.has_value() })
                .Add(static_cast<std::uint64_t>(item.date.value_or(0)));
    }
    seen.digest = d.Finish();
    return seen;
}

// When the output folder still holds exactly the files the last build from the same inputs put
// there (`stamp`), this build would write the very same bytes: it leaves them untouched and
// writes only what carries the time of the build, the sitemap. False when any file differs.
bool ReuseUnchangedSite(const PageInputs& in, const leafwright::BuildStamp& stamp, BuildReporter& reporter)
{
    const auto count = static_cast<long long>(stamp.files.size());
    const bool same = leafwright::FolderHolds(in.outputFolder, stamp.files, [&](std::size_t done) {
        reporter.ProcessEvents();
        reporter.Progress(ProgressPercent(static_cast<long long>(done), count));
    });
    if (!same)
        return false;
    PrepareOutputFolder(in.outputFolder, in.settings, in.headerImage, false);
    if (!in.site.base.empty())
        leafwright::WriteSiteFiles(in.outputFolder, in.site.base, stamp.sitemapNames, std::time(nullptr));
    return true;
}

// How long the stamp of an output folder no longer built is kept.
constexpr std::chrono::seconds kStampsKeptFor = std::chrono::hours(24 * 90);

// The stamp of a build's output folder (BuildStamp): looked at before any page is made, kept
// once every page is written.
class FolderStamp {
public:
    FolderStamp(const PageInputs& in, const leafwright::DataFolders& folders, const std::string& projectName,
        std::string_view source, std::span<const std::size_t> pageBreaks)
        : in_(in)
        , seen_(DigestInputs(in, projectName, source, pageBreaks))
    {
        const fs::path folder = folders.BuildStampFolder();
        if (!folder.empty())
            file_ = leafwright::BuildStampFile(folder, in.outputFolder);
    }

    // The page count of the last build when the folder holds what these inputs make: the
    // sitemap is then written anew and nothing else. Otherwise nothing, and the old stamp is
    // gone, since the folder is about to change.
    std::optional<long long> Reuse(BuildReporter& reporter)
    {
        if (file_.empty())
            return std::nullopt;
        if (const auto stamp = leafwright::ReadBuildStamp(file_);
            seen_ && stamp && stamp->inputs == seen_->digest && ReuseUnchangedSite(in_, *stamp, reporter)) {
            ::utimensat(AT_FDCWD, file_.c_str(), nullptr, 0); // in use: not one to prune
            return stamp->pageCount;
        }
        ::unlink(file_.c_str());
        textReads_ = g_buildTexts->Reads();
        return std::nullopt;
    }

    // Keeps the stamp of a finished build that wrote `files`, unless a file the pages read
    // changed while they were made (they may then mix two of its versions). Only the speed of
    // later builds depends on it, so a stamp that can't be written is left unsaid.
    void Keep(long long pageCount, std::vector<std::string> sitemapNames,
        std::vector<leafwright::StampedFile> files)
    {
        if (!seen_ || file_.empty() || g_buildTexts->Reads() != textReads_)
            return;
        if (seen_->logo)
            files.push_back(*seen_->logo);
        try {
            leafwright::WriteBuildStamp(
                file_, { seen_->digest, pageCount, std::move(sitemapNames), std::move(files) });
        } catch (const LeafwrightError&) {
        }
        leafwright::PruneBuildStamps(file_.parent_path(), kStampsKeptFor);
    }

private:
    const PageInputs& in_;
    std::optional<SeenInputs> seen_;
    fs::path file_; // empty when there is no cache to keep it in
    std::size_t textReads_ = 0;
};

} // namespace

namespace leafwright {

std::string PageOnInputMessage(const std::string& page, const std::string& what, const fs::path& input)
{
    return "The page \"" + page + "\" would be written over " + what + " \"" + input.string()
        + "\". Choose another output folder or page name prefix.";
}

std::string PagesCreatedMessage(long long pageCount)
{
    return "Approximately " + std::to_string(pageCount) + " page(s) were created.";
}

bool ParseWholeNumber(const std::string& text, long long& value)
{
    const bool hasSign = !text.empty() && (text[0] == '+' || text[0] == '-');
    const bool negative = hasSign && text[0] == '-';
    // Into an unsigned type, from_chars takes digits alone: a second sign is not a number.
    unsigned long long magnitude = 0;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data() + (hasSign ? 1 : 0), last, magnitude);
    if (error != std::errc() || end != last)
        return false;
    if (magnitude > static_cast<unsigned long long>(INT_MAX) + (negative ? 1 : 0))
        return false;
    value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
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
    const fs::path& appFolder, BuildReporter& reporter, const BuildOptions& options)
{
    return BuildPages(settings, projectName, leafwright::SingleFolder(appFolder), reporter, options);
}

BuildResult BuildPages(const ProjectSettings& settingsAtStart, const std::string& projectName,
    const leafwright::DataFolders& folders, BuildReporter& reporter, const BuildOptions& options)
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
    for (const std::string& note : content.notes)
        reporter.Warning(note);
    const ContentCutter::Mode mode = ContentCutter::ModeOf(settings.ContentType);
    const bool byWords = mode == ContentCutter::Mode::Words;
    const std::string_view source
        = byWords ? std::string_view(content.words) : std::string_view(content.lines);
    const std::uint64_t unitCount = byWords ? content.wordCount : content.characterCount;
    ContentCutter cutter(
        source, mode, static_cast<std::uint64_t>(numbers->perPage), unitCount, content.pageBreaks);
    if (cutter.AtEnd()) {
        reporter.Warning(kNoPagesMessage);
        return {};
    }

    const std::string headerImage = HeaderImageValue(settings);
    const std::string allPageName = settings.AllPage != 0 ? AllPageName(settings.Prefix) : std::string();
    // No page may land on a file the build reads: that stops it before anything is written.
    if (const auto hit = NameOnAnInput(
            InputsInOutputFolder(settings, folders.rssFile, fs::path(settings.OutputLocation), headerImage),
            settings, source, static_cast<std::uint64_t>(numbers->perPage), unitCount, content.pageBreaks,
            allPageName)) {
        reporter.Warning(PageOnInputMessage(hit->first, hit->second.what, hit->second.path));
        return {};
    }
    std::string wholeArticle;
    std::vector<leafwright::StampedFile> written;
    const PageInputs inputs { settings, fs::path(settings.OutputLocation), fs::path(settings.PageTemplate),
        folders.rssFile, headerImage, static_cast<std::uint64_t>(numbers->headerOnPage),
        ParseKeywordLinks(settings.KeywordLinks), leafwright::MakeSiteTags(settings, !headerImage.empty()),
        allPageName, AllPageLink(allPageName), allPageName.empty() ? nullptr : &wholeArticle,
        ReadFeedBoxes(settings, folders, options, reporter), &written };

    // A folder built from these very inputs, and untouched since, needs no page written.
    FolderStamp stamp(inputs, folders, projectName, source, content.pageBreaks);
    if (const auto unchangedCount = stamp.Reuse(reporter)) {
        reporter.Information(PagesCreatedMessage(*unchangedCount));
        reporter.Progress(0);
        return { BuildStatus::Built, *unchangedCount, true };
    }
    PrepareOutputFolder(inputs.outputFolder, settings, inputs.headerImage);
    std::vector<std::string> pageNames = WritePages(inputs, cutter, reporter);
    const auto pageCount = static_cast<long long>(pageNames.size());
    WriteIndexPage(inputs, pageNames, source.substr(0, kDescribedStart));
    if (!allPageName.empty()) {
        WriteAllPage(inputs, std::move(wholeArticle));
        pageNames.push_back(allPageName); // the sitemap lists it after the pages
    }
    if (!inputs.site.base.empty())
        leafwright::WriteSiteFiles(inputs.outputFolder, inputs.site.base, pageNames, std::time(nullptr));
    if (inputs.site.base.empty())
        pageNames.clear(); // no sitemap to write again
    stamp.Keep(pageCount, std::move(pageNames), std::move(written));

    reporter.Information(PagesCreatedMessage(pageCount));
    reporter.Progress(0);
    return { BuildStatus::Built, pageCount };
}

} // namespace leafwright
