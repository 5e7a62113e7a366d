#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/DataFolders.h"
#include "base/ProjectSettings.h"

namespace leafwright {

// What a build tells the one who started it. The window fills it with its progress bar and
// message boxes, the command-line tool with its streams.
class BuildReporter {
public:
    virtual ~BuildReporter() = default;
    // Progress from 0 to 100.
    virtual void Progress(int percent) = 0;
    // Called once per page: let pending work (repaints, clicks) run.
    virtual void ProcessEvents() { }
    // A check stopped the build, or the store could not write; box titled "Warning".
    virtual void Warning(const std::string& text) = 0;
    // The final count; box titled "Information".
    virtual void Information(const std::string& text) = 0;
    // A content document is about to be converted to text (a wait of seconds).
    virtual void Converting(const std::string& /*document*/) { }
    // Asked while a document converts: true stops the conversion and the build ends with
    // OperationCancelled. Called from the building thread.
    virtual bool StopRequested() { return false; }
    // A problem the build goes on after (a feed that could not be read): the warnings stream,
    // the window's status line. A box titled "Warning" unless the front end says otherwise.
    virtual void Notice(const std::string& text) { Warning(text); }
    // What the build is doing while the progress cannot move ("Reading 3 feeds..."); empty when
    // that is over.
    virtual void Status(const std::string&) { }
};

// How the pages of a build are written: by a second thread or by the building thread. The
// files on disk are the same either way.
enum class PageWriting {
    ByNeed, // as the size of the build tells (PageFileQueue::BackgroundPays)
    Inline,
    Background,
};

// How a build is run, beyond the project's settings.
struct BuildOptions {
    // Feed boxes from the feed cache only: nothing is downloaded.
    bool offline = false;
    PageWriting writer = PageWriting::ByNeed;
};

enum class BuildStatus {
    Built, // the site is written and its page count was reported
    Stopped, // a check, or the zero-page case, stopped the build with a warning
};

struct BuildResult {
    BuildStatus status = BuildStatus::Stopped;
    long long pageCount = 0;
    // The output folder already held every file these inputs make, as the last build from them
    // left it: no page was made or written.
    bool unchanged = false;
    // Files of the output folder written (their bytes changed or they are new), and files an
    // earlier build made that this one removed.
    std::size_t filesWritten = 0;
    std::size_t filesRemoved = 0;
};

// Builds the site from `settings` (a copy taken when the build starts) and stamps LastRun in
// the section `projectName` of folders.ProjectsFile(); the feed snippet is folders.rssFile and
// documents are converted under folders.tempFolder. The checks of MakeBuildPlan come first,
// before the stamp, each stopping the build with its message as a warning: characters/words per
// page, the header's page number, the template (the message followed by its path), the output
// folder (not blank), the site address, the page name prefix. A content file that names nothing
// on disk is left out with a warning (MissingContentFileMessage); when no page is left,
// kNoPagesMessage names the missing files instead (NamingFiles). Any other failure throws
// LeafwrightError naming the file and the system's reason; a build into an output folder that
// another build of this process is writing to throws kBuildRunningMessage. Builds into different
// folders may run at once, on threads of their own.
//
// A build from the same inputs as the last one into the same folder (the same settings, content
// as read, template, RSS.INI, logo, feed items and program) whose files all still hold the
// bytes that build gave them writes no page: it reads each file once to make sure, writes the
// sitemap anew (it carries the build's time) and reports the same count. The stamp that tells
// is kept per output folder under BuildStampFolder; without it a build makes every page.
//
// Before the pages, the feeds of FeedsList are read when RSS.INI asks for their items
// (%RSSITEMS%): each distinct one once, in parallel, through the feed cache, while the
// reporter's ProcessEvents keeps being called. A feed that cannot be read is one Notice; the
// build goes on.
BuildResult BuildPages(const ProjectSettings& settings, const std::string& projectName,
    const leafwright::DataFolders& folders, BuildReporter& reporter, const BuildOptions& options = {});

// BuildPages with everything in `appFolder` (leafwright::SingleFolder).
BuildResult BuildPages(const ProjectSettings& settings, const std::string& projectName,
    const std::filesystem::path& appFolder, BuildReporter& reporter, const BuildOptions& options = {});

// The messages of a build's checks and its result.
inline constexpr const char* kCharsPerPageMessage
    = "Please enter a valid number of characters/words per page!";
inline constexpr const char* kHeaderOnPageMessage
    = "Please enter a valid number of pages to place the header on!";
inline constexpr const char* kTemplateMessage = "Please select a valid template file!";
inline constexpr const char* kNoPagesMessage = "The program needs to create at least one page! Your current "
                                               "settings will determine it to create no pages.";
inline constexpr const char* kOutputNotSetMessage
    = "The output folder is not set. Choose where the website will be saved.";
inline constexpr const char* kBuildRunningMessage = "A build is already running.";

// `message` followed by each of `files`, a line each: the inputs it is about.
std::string NamingFiles(std::string message, const std::vector<std::filesystem::path>& files);

// One of several content files names nothing on disk: the build goes on without it.
std::string MissingContentFileMessage(const std::filesystem::path& file);

// A page, the index page or the whole-article page would land on an input of the build (`what`:
// "the template", "the content file", "the header logo", "RSS.INI"): the build stops before it
// writes anything.
std::string PageOnInputMessage(
    const std::string& page, const std::string& what, const std::filesystem::path& input);

// The most of RSS.INI a build reads: a feed snippet, never more. A larger file is an error
// naming it.
inline constexpr std::uint64_t kFeedFileLimit = std::uint64_t { 1 } << 20;

// "Approximately N page(s) were created."
std::string PagesCreatedMessage(long long pageCount);

// The progress of page h of pageCount: h * 100 / pageCount rounded to the nearest whole
// number, a half to the even neighbour.
int ProgressPercent(long long h, long long pageCount);

// The LastRun stamp: the local date and time in the current locale's formats ("%x %X").
std::string LastRunStamp();

// A LastRun stamp read back as a moment: nothing for "N/A" or a text not wholly in the formats
// LastRunStamp writes in the current locale (a stamp written under another locale). The local
// time is taken as the system's time zone gives it now.
std::optional<std::time_t> LastRunTime(const std::string& stamp);

} // namespace leafwright
