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
};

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
    ReplacePlaceholder(page, "%ARTICLE%", ApplyKeywordLinks(std::move(article), in.keywordLinks));
}

// Writes the pages of a build in order, each file once: a merged page is held until the page
// after it is named, since its navigation links to that page.
class PageWriter {
public:
    explicit PageWriter(fs::path outputFolder)
        : outputFolder_(std::move(outputFolder))
    {
    }

    // Names the next page; the page held before it now knows its next page and is written.
    void Name(const std::string& name)
    {
        names_.push_back(name);
        if (held_)
            WriteHeld(name);
    }

    // Holds the merged text of the page named last.
    void Hold(std::string text) { held_ = std::move(text); }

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
        leafwright::WriteFileInPlace(outputFolder_ / names_[i], text);
    }

    fs::path outputFolder_;
    std::vector<std::string> names_;
    std::optional<std::string> held_;
};

// Cuts, merges and writes every page; the names of the pages in order.
std::vector<std::string> WritePages(
    const PageInputs& in, ContentCutter& cutter, long long pageCount, BuildReporter& reporter)
{
    PageWriter writer(in.outputFolder);
    PageNames names;
    try {
        for (long long h = 1; h <= pageCount; ++h) {
            reporter.ProcessEvents();
            reporter.Progress(ProgressPercent(h, pageCount));
            std::string page = ReadLinesText(in.templateFile);
            CutPage cut = CutNamedPage(in.settings, cutter, static_cast<std::uint64_t>(h), names);
            writer.Name(cut.name);
            MergePage(page, in, static_cast<std::uint64_t>(h), std::move(cut.article));
            writer.Hold(std::move(page));
        }
        writer.Finish();
    } catch (...) {
        writer.SaveHeld();
        throw;
    }
    return writer.Names();
}

// index.html: the template with the table of all pages as its article, no navigation, the
// first feed and the logo.
void WriteIndexPage(const PageInputs& in, const std::vector<std::string>& pageNames)
{
    std::string index = ReadLinesText(in.templateFile);
    MergeTemplate(
        index, in.settings, FeedSnippet(ReadLinesText(in.rssFile), in.settings.FeedsList, 0), in.headerImage);
    ReplacePlaceholder(index, "%ARTICLE%", PagesTable(pageNames));
    ReplacePlaceholder(index, "%PAGES%", "");
    leafwright::WriteFileInPlace(in.outputFolder / "index.html", index);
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

    const PageInputs inputs { settings, fs::path(settings.OutputLocation), fs::path(settings.PageTemplate),
        folders.rssFile, HeaderImageValue(settings), static_cast<std::uint64_t>(numbers->headerOnPage),
        ParseKeywordLinks(settings.KeywordLinks) };
    PrepareOutputFolder(inputs.outputFolder, settings, inputs.headerImage);
    const std::vector<std::string> pageNames = WritePages(inputs, cutter, pageCount, reporter);
    WriteIndexPage(inputs, pageNames);

    reporter.Information(PagesCreatedMessage(pageCount));
    reporter.Progress(0);
    return { BuildStatus::Built, pageCount };
}
