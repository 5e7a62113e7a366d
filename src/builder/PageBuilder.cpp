#include "builder/PageBuilder.h"

#include <atomic>
#include <climits>
#include <ctime>
#include <optional>
#include <system_error>
#include <vector>

#include "base/LeafwrightError.h"
#include "base/TextLines.h"
#include "builder/ContentCutter.h"
#include "builder/ContentIntake.h"
#include "builder/PageFile.h"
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

void CreateFolder(const fs::path& folder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!ec && !fs::is_directory(folder, ec))
        ec = std::make_error_code(std::errc::not_a_directory);
    if (ec)
        throw LeafwrightError("Cannot create folder \"" + folder.string() + "\": " + ec.message(), folder);
}

// The template or RSS.INI read afresh, as the text of its line list.
std::string ReadLinesText(const fs::path& file)
{
    return ToLinesText(ReadWholeFile(file));
}

// A merged page waiting for the name of the page after it, which its navigation needs.
struct HeldPage {
    std::string name;
    std::string text;
};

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

    long long perPage = 0;
    if (!ParseWholeNumber(settings.CharsPerPage, perPage) || perPage < 1) {
        reporter.Warning(kCharsPerPageMessage);
        return {};
    }
    long long headerOnPage = 0;
    if (!ParseWholeNumber(settings.HeaderOnPage, headerOnPage) || headerOnPage < 0) {
        reporter.Warning(kHeaderOnPageMessage);
        return {};
    }
    if (!FileExists(settings.PageTemplate)) {
        reporter.Warning(kTemplateMessage);
        return {};
    }
    if (IsBlank(settings.OutputLocation))
        throw LeafwrightError(kOutputNotSetMessage);

    ProjectStore(folders.userFolder, [&reporter](const std::string& text) {
        reporter.Warning(text);
    }).WriteValue(projectName, "LastRun", LastRunStamp());

    reporter.Progress(0);
    const Content content = ReadContent(settings, folders.tempFolder);
    const bool byWords = settings.ContentType != 0;
    ContentCutter cutter(byWords ? std::string_view(content.words) : std::string_view(content.lines),
        byWords ? ContentCutter::Mode::Words : ContentCutter::Mode::Characters,
        static_cast<std::uint64_t>(perPage), content.wordCount);
    const long long pageCount = static_cast<long long>(cutter.PageCount());
    if (pageCount == 0) {
        reporter.Warning(kNoPagesMessage);
        return {};
    }

    const fs::path outputFolder(settings.OutputLocation);
    CreateFolder(outputFolder);
    CreateFolder(outputFolder / "Images");
    const std::string headerImage = HeaderImageValue(settings);
    if (!headerImage.empty()) {
        const fs::path logo(settings.HeaderLogo);
        CopyFileSilently(logo, outputFolder / "Images" / logo.filename());
    }

    const fs::path templateFile(settings.PageTemplate);
    const fs::path& rssFile = folders.rssFile;
    const bool byNumbers = settings.PrefixType != 0;
    const std::vector<KeywordLink> keywordLinks = ParseKeywordLinks(settings.KeywordLinks);
    PageNames names;
    std::vector<std::string> pageNames;
    pageNames.reserve(static_cast<std::size_t>(pageCount));

    // Page h is written once page h + 1 is named, with its navigation in place: each page
    // file is written once.
    std::optional<HeldPage> held;
    auto writeHeld = [&](std::string_view next) {
        HeldPage page = std::move(*held);
        held.reset();
        const std::size_t i = pageNames.size() - (next.empty() ? 1 : 2);
        const std::string_view previous = i > 0 ? std::string_view(pageNames[i - 1]) : std::string_view();
        ReplacePlaceholder(page.text, "%PAGES%", NavigationText(previous, next));
        WritePageFile(outputFolder / page.name, page.text);
    };

    try {
        for (long long h = 1; h <= pageCount; ++h) {
            reporter.ProcessEvents();
            reporter.Progress(ProgressPercent(h, pageCount));
            std::string page = ReadLinesText(templateFile);

            std::string name;
            if (byNumbers)
                name = PageNameByNumber(settings.Prefix, static_cast<std::uint64_t>(h));
            else if (byWords)
                name = PageNameByText(settings.Prefix, cutter.NextWords());
            std::string article = cutter.NextPage();
            if (!byNumbers && !byWords)
                name = PageNameByText(settings.Prefix, FirstWords(article, 3));
            name = names.Claim(std::move(name), static_cast<std::uint64_t>(h));
            pageNames.push_back(name);
            if (held)
                writeHeld(name);

            const std::string feed = FeedSnippet(ReadLinesText(rssFile), settings.FeedsList,
                FeedNumber(static_cast<std::uint64_t>(h), settings.FeedsList.size()));
            const bool showHeader
                = HeaderFlag(static_cast<std::uint64_t>(h), static_cast<std::uint64_t>(headerOnPage));
            MergeTemplate(
                page, settings, feed, showHeader ? std::string_view(headerImage) : std::string_view());
            ReplacePlaceholder(page, "%ARTICLE%", ApplyKeywordLinks(std::move(article), keywordLinks));
            held = HeldPage { std::move(name), std::move(page) };
        }
        writeHeld({});
    } catch (...) {
        // The page merged last is written as it stands, so no merged page is lost.
        if (held) {
            try {
                WritePageFile(outputFolder / held->name, held->text);
            } catch (...) {
            }
        }
        throw;
    }

    std::string index = ReadLinesText(templateFile);
    MergeTemplate(index, settings, FeedSnippet(ReadLinesText(rssFile), settings.FeedsList, 0), headerImage);
    ReplacePlaceholder(index, "%ARTICLE%", PagesTable(pageNames));
    ReplacePlaceholder(index, "%PAGES%", "");
    WritePageFile(outputFolder / "index.html", index);

    reporter.Information(PagesCreatedMessage(pageCount));
    reporter.Progress(0);
    return { BuildStatus::Built, pageCount };
}
