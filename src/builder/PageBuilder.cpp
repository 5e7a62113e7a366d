/*
 * Holds the texts of the build's messages, the rounding of progress, and the LastRun stamp, which
 * is written and read back in the same "%x %X" formats. It also holds the entry point of a build.
 * BuildPages first lets MakeBuildPlan check the settings, then hands the plan to a BuildSession
 * that does the work.
 */
#include "builder/PageBuilder.h"

#include <ctime>

#include "builder/BuildPlan.h"
#include "builder/BuildSession.h"

namespace fs = std::filesystem;

namespace leafwright {

std::string PageOnInputMessage(const std::string& page, const std::string& what, const fs::path& input)
{
    return "The page \"" + page + "\" would be written over " + what + " \"" + input.string()
        + "\". Choose another output folder or page name prefix.";
}

std::string NamingFiles(std::string message, const std::vector<fs::path>& files)
{
    for (const fs::path& file : files)
        message.append("\n").append(file.string());
    return message;
}

std::string MissingContentFileMessage(const fs::path& file)
{
    return "The content file \"" + file.string() + "\" does not exist.";
}

std::string PagesCreatedMessage(long long pageCount)
{
    return "Approximately " + std::to_string(pageCount) + " page(s) were created.";
}

// Rounds half to even. With h = 1 and pageCount = 8: 100 / 8 leaves q = 12 and twiceRest 8, equal
// to pageCount with q even, so 12. With h = 3: q = 37 with the same tie, q odd, so 38.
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
    // strftime returns 0 when the text doesn't fit the 256 bytes, and the stamp is then empty.
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%x %X", &local);
    return std::string(buffer, n);
}

std::optional<std::time_t> LastRunTime(const std::string& stamp)
{
    std::tm local {};
    // The whole stamp must be consumed; text left after the date and time makes it unreadable.
    const char* end = strptime(stamp.c_str(), "%x %X", &local);
    if (end == nullptr || *end != '\0')
        return std::nullopt;
    // -1 lets mktime decide from the time zone whether daylight saving applied.
    local.tm_isdst = -1;
    const std::time_t time = std::mktime(&local);
    if (time == static_cast<std::time_t>(-1))
        return std::nullopt;
    return time;
}

BuildResult BuildPages(const ProjectSettings& settings, const std::string& projectName,
    const fs::path& appFolder, BuildReporter& reporter, const BuildOptions& options)
{
    return BuildPages(settings, projectName, leafwright::SingleFolder(appFolder), reporter, options);
}

BuildResult BuildPages(const ProjectSettings& settings, const std::string& projectName,
    const leafwright::DataFolders& folders, BuildReporter& reporter, const BuildOptions& options)
{
    // A refused plan is reported as one warning. The default BuildResult (Stopped, 0 pages) is
    // returned without touching anything on disk.
    PlanOrRefusal checked = MakeBuildPlan(settings);
    if (!checked.plan) {
        reporter.Warning(checked.refusal);
        return {};
    }
    return BuildSession(std::move(*checked.plan), projectName, folders, reporter, options).Run();
}

} // namespace leafwright
