#include "builder/BuildSession.h"

#include <ctime>
#include <mutex>
#include <set>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "base/FileIo.h"
#include "base/LeafwrightError.h"
#include "base/TextLines.h"
#include "builder/SiteStamp.h"
#include "content/ShellOps.h"
#include "feeds/FeedCache.h"
#include "feeds/FeedReader.h"
#include "output/PageFileQueue.h"
#include "output/PageFolder.h"
#include "output/PageWriter.h"
#include "output/SiteFiles.h"
#include "store/ProjectStore.h"

namespace fs = std::filesystem;

namespace leafwright {

namespace {

    // The output folders of the builds running in this process, each as its absolute path with
    // every link and "." or ".." resolved as far as the folder exists.
    struct Claims {
        std::mutex mutex;
        std::set<std::string> folders;
    };

    Claims& RunningBuilds()
    {
        static Claims claims;
        return claims;
    }

    std::string ClaimKey(const fs::path& folder)
    {
        std::error_code ec;
        fs::path key = fs::weakly_canonical(fs::absolute(folder, ec), ec);
        if (ec)
            key = fs::absolute(folder, ec).lexically_normal();
        std::string text = key.string();
        while (text.size() > 1 && text.back() == '/')
            text.pop_back();
        return text;
    }

    constexpr const char* kImages = "Images";
    constexpr const char* kTemplate = "the template";
    constexpr const char* kLogo = "the header logo";

    // An input of the build: a page written over it would lose it.
    struct BuildInput {
        const char* what; // "the template", "the content file", "the header logo", "RSS.INI"
        fs::path path;
        struct stat file { }; // the file its path leads to, links followed
    };

    bool SameFile(const struct stat& a, const struct stat& b)
    {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    }

    // The inputs whose files stand in the output folder or in its Images folder, however their
    // paths reach them (links, "..", a relative path): the files that no file of the site may
    // take. The logo counts only when the pages show it.
    std::vector<BuildInput> InputsInOutputFolder(const BuildPlan& plan, const fs::path& rssFile)
    {
        std::vector<BuildInput> inputs { { kTemplate, plan.templateFile, {} }, { "RSS.INI", rssFile, {} } };
        for (const fs::path& file : plan.content.files)
            inputs.push_back({ "the content file", file, {} });
        if (!plan.logo.empty())
            inputs.push_back({ kLogo, plan.logo, {} });
        struct stat folders[2] {};
        const bool found[2] = { ::stat(plan.outputFolder.c_str(), &folders[0]) == 0,
            ::stat((plan.outputFolder / kImages).c_str(), &folders[1]) == 0 };
        std::erase_if(inputs, [&](BuildInput& input) {
            std::error_code ec;
            const fs::path resolved = fs::weakly_canonical(fs::absolute(input.path, ec), ec);
            struct stat parent { };
            if (ec || ::stat(input.path.c_str(), &input.file) != 0
                || ::stat(resolved.parent_path().c_str(), &parent) != 0)
                return true;
            return !(found[0] && SameFile(parent, folders[0])) && !(found[1] && SameFile(parent, folders[1]));
        });
        return inputs;
    }

    // The input that the entry `name` of `folder` is (a link there is not followed: a write
    // replaces it); null when none is, or only the one whose `what` is `harmless`.
    const BuildInput* InputAt(const fs::path& folder, const std::string& name,
        const std::vector<BuildInput>& inputs, std::string_view harmless = {})
    {
        struct stat st { };
        if (::lstat((folder / name).c_str(), &st) != 0)
            return nullptr;
        for (const BuildInput& input : inputs)
            if (SameFile(st, input.file) && input.what != harmless)
                return &input;
        return nullptr;
    }

    void StampLastRun(const fs::path& dataFolder, const std::string& projectName, BuildReporter& reporter)
    {
        ProjectStore(dataFolder, [&reporter](const std::string& text) {
            reporter.Warning(text);
        }).WriteValue(projectName, "LastRun", LastRunStamp());
    }

} // namespace

OutputFolderClaim::OutputFolderClaim(const fs::path& outputFolder)
    : key_(ClaimKey(outputFolder))
{
    Claims& claims = RunningBuilds();
    const std::lock_guard lock(claims.mutex);
    if (!claims.folders.insert(key_).second)
        throw LeafwrightError(kBuildRunningMessage);
}

OutputFolderClaim::~OutputFolderClaim()
{
    Claims& claims = RunningBuilds();
    const std::lock_guard lock(claims.mutex);
    claims.folders.erase(key_);
}

BuildSession::BuildSession(BuildPlan plan, const std::string& projectName, const DataFolders& folders,
    BuildReporter& reporter, const BuildOptions& options)
    : plan_(std::move(plan))
    , claim_(plan_.outputFolder)
    , projectName_(projectName)
    , folders_(folders)
    , reporter_(reporter)
    , options_(options)
    , texts_([this](const std::string& note) { reporter_.Warning(note); })
{
    recipe_.texts = &plan_.settings;
    recipe_.headerImage = plan_.headerImage;
    recipe_.headerOnPage = plan_.headerOnPage;
    recipe_.feeds = plan_.feeds;
    recipe_.keywordLinks = plan_.keywordLinks;
    recipe_.site = MakeSiteTags(plan_.siteBase, plan_.settings.ProjectName, plan_.logo);
    recipe_.allPageName = plan_.allPageName;
    recipe_.allPageLink = AllPageLink(plan_.allPageName);
}

BuildResult BuildSession::Run()
{
    StampLastRun(folders_.userFolder, projectName_, reporter_);
    reporter_.Progress(0);
    ReadArticle();
    ContentCutter cutter = Cutter();
    if (cutter.AtEnd()) {
        reporter_.Warning(NamingFiles(kNoPagesMessage, missing_));
        return {};
    }
    for (const fs::path& file : missing_)
        reporter_.Warning(MissingContentFileMessage(file));
    // No file of the site may land on a file the build reads: that stops it before anything is
    // written.
    if (const std::optional<std::string> refusal = NameOnAnInput()) {
        reporter_.Warning(*refusal);
        return {};
    }
    ReadFeedBoxes();
    // A folder built from these very inputs, and untouched since, needs no page written.
    SiteStamp stamp(
        { plan_, projectName_, source_, pageBreaks_, recipe_.feedItems, folders_.rssFile }, folders_, texts_);
    if (const std::optional<long long> unchangedCount = ReuseUnchangedSite(stamp)) {
        reporter_.Information(PagesCreatedMessage(*unchangedCount));
        reporter_.Progress(0);
        return { BuildStatus::Built, *unchangedCount, true, filesWritten_, 0 };
    }
    const long long pageCount = WriteSite(cutter, stamp);
    reporter_.Information(PagesCreatedMessage(pageCount));
    reporter_.Progress(0);
    return { BuildStatus::Built, pageCount, false, filesWritten_, filesRemoved_ };
}

// Writes every file of the site, staged (PageFolder::Stage): the folder changes only once all
// of them are written, so a cancel or a failure on the way leaves it as it was, with the files
// and folders this build made removed. The page count.
long long BuildSession::WriteSite(ContentCutter& cutter, SiteStamp& stamp)
{
    const MadeFolders made = PrepareOutputFolder();
    PageFolder folder(plan_.outputFolder);
    folder.Stage();
    std::optional<PageFolder> images; // opened for the logo's copy
    std::vector<std::string> pageNames;
    long long pageCount = 0;
    try {
        CopyLogo(folder, images);
        folder.RecordInto(&written_);
        pageNames = WritePages(folder, cutter);
        pageCount = static_cast<long long>(pageNames.size());
        WriteIndexAndAllPage(folder, pageNames);
        folder.RecordInto(nullptr); // the sitemap carries the build's time: never the same again
        if (!plan_.allPageName.empty())
            pageNames.push_back(plan_.allPageName); // the sitemap lists it after the pages
        if (!plan_.siteBase.empty())
            WriteSiteFiles(folder, plan_.siteBase, pageNames, std::time(nullptr));
        else
            pageNames.clear(); // no sitemap to write again
        if (images)
            images->Commit();
        folder.Commit();
    } catch (...) {
        if (images)
            images->Discard();
        folder.Discard();
        made.Remove();
        throw;
    }
    filesWritten_ = folder.FilesWritten();
    filesRemoved_ = stamp.Keep(pageCount, std::move(pageNames), std::move(written_));
    return pageCount;
}

const std::string& BuildSession::Text(const fs::path& file, std::uint64_t limit)
{
    return texts_.Text(file, limit);
}

ContentCutter BuildSession::Cutter() const
{
    return ContentCutter(source_, plan_.cutMode, plan_.perPage, unitCount_, pageBreaks_);
}

void BuildSession::ReadArticle()
{
    Content content = ReadContent(plan_.content, folders_.tempFolder,
        { [this](const fs::path& document) { reporter_.Converting(document.string()); },
            [this] { return reporter_.StopRequested(); } });
    for (const std::string& note : content.notes)
        reporter_.Warning(note);
    const bool byWords = plan_.content.form == ContentForm::Words;
    source_ = std::move(byWords ? content.words : content.lines);
    unitCount_ = byWords ? content.wordCount : content.characterCount;
    pageBreaks_ = std::move(content.pageBreaks);
    missing_ = std::move(content.missing);
}

// A file of the site (a page, the index page, the whole-article page, sitemap.xml, robots.txt,
// the logo's copy) that would land on an input standing in the output folder: the message that
// says so; nothing when none would. The page names depend on the cut, so they are worked out
// with a cutter of their own, as WritePages names them, but only when an input stands there.
std::optional<std::string> BuildSession::NameOnAnInput()
{
    const std::vector<BuildInput> inputs = InputsInOutputFolder(plan_, folders_.rssFile);
    if (inputs.empty())
        return std::nullopt;
    const auto onInput = [&](const std::string& name, std::string_view harmless = {}) {
        const BuildInput* input = InputAt(plan_.outputFolder, name, inputs, harmless);
        return input ? std::optional(PageOnInputMessage(name, input->what, input->path)) : std::nullopt;
    };
    std::vector<std::string> fixed { "index.html" };
    if (!plan_.allPageName.empty())
        fixed.push_back(plan_.allPageName);
    if (!plan_.siteBase.empty())
        for (std::string& name : SiteFilesToWrite(plan_.outputFolder, plan_.siteBase))
            fixed.push_back(std::move(name));
    for (const std::string& name : fixed)
        if (auto hit = onInput(name))
            return hit;
    // The logo's copy may stand on the logo itself: it then holds the same bytes already.
    if (!plan_.logo.empty())
        if (auto hit = onInput((fs::path(kImages) / plan_.logo.filename()).string(), kLogo))
            return hit;
    PageNames names;
    if (!plan_.allPageName.empty())
        names.Reserve(plan_.allPageName);
    ContentCutter cutter = Cutter();
    for (std::uint64_t h = 1; !cutter.AtEnd(); ++h)
        if (auto hit = onInput(CutNamedPage(cutter, h, plan_.naming, plan_.prefix, names).name))
            return hit;
    return std::nullopt;
}

// The items of every feed, read when RSS.INI shows them: an RSS.INI of older versions, which
// holds only %RSSURL%, costs no download. One notice per feed that could not be read.
void BuildSession::ReadFeedBoxes()
{
    if (plan_.feeds.empty())
        return;
    std::string rss;
    try {
        rss = ToUpperAscii(Text(folders_.rssFile, kFeedFileLimit));
    } catch (const LeafwrightError&) {
        return; // the pages report the missing RSS.INI
    }
    if (rss.find("%RSSITEMS") == std::string::npos)
        return;
    FeedOptions feedOptions;
    feedOptions.offline = options_.offline;
    feedOptions.cacheFolder = folders_.FeedCacheFolder();
    const std::size_t count = plan_.feeds.size();
    reporter_.Status(std::string(options_.offline ? "Reading " : "Fetching ") + std::to_string(count)
        + " feed" + (count == 1 ? "" : "s") + "...");
    FeedBoxes boxes = ReadFeeds(plan_.feeds, feedOptions, [this] { reporter_.ProcessEvents(); });
    reporter_.Status({});
    for (const std::string& warning : boxes.warnings)
        reporter_.Notice(warning);
    recipe_.feedItems = std::move(boxes.items);
}

// When the output folder still holds exactly the files the last build from the same inputs put
// there, this build would write the very same bytes: it leaves them untouched and writes only
// what carries the time of the build, the sitemap. The page count of that build; nothing when
// any file differs.
std::optional<long long> BuildSession::ReuseUnchangedSite(SiteStamp& stamp)
{
    const std::optional<BuildStamp> last
        = stamp.Reusable(plan_.outputFolder, [this](std::size_t done, std::size_t all) {
              reporter_.ProcessEvents();
              reporter_.Progress(ProgressPercent(static_cast<long long>(done), static_cast<long long>(all)));
          });
    if (!last)
        return std::nullopt;
    PrepareOutputFolder();
    if (!plan_.siteBase.empty()) {
        PageFolder folder(plan_.outputFolder);
        folder.Stage(); // a sitemap that can't be written whole leaves the last one
        try {
            WriteSiteFiles(folder, plan_.siteBase, last->sitemapNames, std::time(nullptr));
            folder.Commit();
        } catch (...) {
            folder.Discard();
            throw;
        }
        filesWritten_ = folder.FilesWritten();
    }
    stamp.Touch();
    return last->pageCount;
}

void BuildSession::MadeFolders::Remove() const noexcept
{
    if (!images.empty())
        ::rmdir(images.c_str()); // only when empty
    if (!output.empty())
        ::rmdir(output.c_str());
}

// The output folder and its Images folder made; those that did not stand there before.
BuildSession::MadeFolders BuildSession::PrepareOutputFolder()
{
    MadeFolders made;
    const fs::path images = plan_.outputFolder / kImages;
    std::error_code ec;
    if (!fs::exists(plan_.outputFolder, ec) && !ec)
        made.output = plan_.outputFolder;
    if (!fs::exists(images, ec) && !ec)
        made.images = images;
    CreateFolders(plan_.outputFolder);
    CreateFolders(images);
    return made;
}

// The header logo copied into Images when the pages show it, through `images` opened there and
// staged as `folder` is; a logo that can't be read is left out, as the pages then show none.
void BuildSession::CopyLogo(const PageFolder& folder, std::optional<PageFolder>& images)
{
    if (plan_.logo.empty())
        return;
    std::string bytes;
    try {
        bytes = ReadFileBytes(plan_.logo);
    } catch (const LeafwrightError&) {
        return;
    }
    images.emplace(folder, kImages);
    images->Stage();
    images->Write(plan_.logo.filename().string(), bytes);
}

// Whether the pages are written by a second thread: as the options ask, or as the size of the
// build tells (PageFileQueue::BackgroundPays), from the pages still to cut and the template.
bool BuildSession::Background(const ContentCutter& cutter)
{
    switch (options_.writer) {
    case PageWriting::Inline:
        return false;
    case PageWriting::Background:
        return true;
    case PageWriting::ByNeed:
        break;
    }
    const std::uint64_t pages = cutter.PagesLeft();
    return PageFileQueue::BackgroundPays(pages, pages * Text(plan_.templateFile).size() + source_.size());
}

// Cuts, merges and writes every page; the names of the pages in order. Pages are cut until the
// whole text is placed. A page that takes a line break's LF past its share leaves one page
// fewer than counted, so each page's progress is taken once it is cut, from what is left: the
// last page shows 100.
std::vector<std::string> BuildSession::WritePages(PageFolder& folder, ContentCutter& cutter)
{
    PageWriter writer(folder, recipe_.site, Background(cutter));
    PageNames names;
    MergedTemplates merged(plan_.settings);
    if (!plan_.allPageName.empty())
        names.Reserve(plan_.allPageName);
    for (long long h = 1; !cutter.AtEnd(); ++h) {
        reporter_.ProcessEvents();
        std::string page = Text(plan_.templateFile);
        NamedPage cut
            = CutNamedPage(cutter, static_cast<std::uint64_t>(h), plan_.naming, plan_.prefix, names);
        reporter_.Progress(ProgressPercent(h, h + static_cast<long long>(cutter.PagesLeft())));
        writer.Name(cut.name);
        if (!plan_.allPageName.empty()) {
            if (h > 1)
                wholeArticle_.append(cutter.Joint());
            wholeArticle_.append(cut.article);
        }
        std::string described = plan_.siteBase.empty() ? std::string() : cut.article;
        PageFrame frame = MergePage(std::move(page), recipe_, Text(folders_.rssFile, kFeedFileLimit),
            static_cast<std::uint64_t>(h), merged);
        writer.Hold(std::move(frame), ApplyKeywordLinks(std::move(cut.article), recipe_.keywordLinks),
            std::move(described));
    }
    writer.Finish();
    return writer.Names();
}

void BuildSession::WriteIndexAndAllPage(PageFolder& folder, const std::vector<std::string>& pageNames)
{
    std::string index = Text(plan_.templateFile);
    MergeIndexPage(index, recipe_, Text(folders_.rssFile, kFeedFileLimit), pageNames,
        std::string_view(source_).substr(0, kDescribedStart));
    folder.Write("index.html", index);
    if (plan_.allPageName.empty())
        return;
    std::string page = Text(plan_.templateFile);
    MergeAllPage(page, recipe_, Text(folders_.rssFile, kFeedFileLimit), std::move(wholeArticle_));
    folder.Write(plan_.allPageName, page);
}

} // namespace leafwright
