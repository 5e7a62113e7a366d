#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/DataFolders.h"
#include "builder/BuildPlan.h"
#include "builder/PageBuilder.h"
#include "content/LinesTextCache.h"
#include "output/BuildStamp.h"
#include "render/SitePages.h"

namespace leafwright {

class PageFolder;
class SiteStamp;

// Keeps the output folder of a running build from every other build of this process for as
// long as it lives: a second build into the same folder (however its path is spelt) throws
// LeafwrightError with kBuildRunningMessage. Builds into other folders are not held up.
class OutputFolderClaim {
public:
    explicit OutputFolderClaim(const std::filesystem::path& outputFolder);
    ~OutputFolderClaim();
    OutputFolderClaim(const OutputFolderClaim&) = delete;
    OutputFolderClaim& operator=(const OutputFolderClaim&) = delete;

private:
    std::string key_;
};

// What one build owns from its checked plan to its written site: the plan, the texts of the
// template and RSS.INI as its pages read them, the article read, the feed boxes, the files it
// wrote and the stamp of its output folder, and the reporter it tells. Nothing is shared with
// another build, so builds into different output folders may run at once on threads of their
// own.
class BuildSession {
public:
    // Claims the plan's output folder (OutputFolderClaim). Everything passed must outlive the
    // session.
    BuildSession(BuildPlan plan, const std::string& projectName, const DataFolders& folders,
        BuildReporter& reporter, const BuildOptions& options);

    // The build after its checks, as BuildPages describes it.
    BuildResult Run();

private:
    // The template or RSS.INI as the text of its line list, read again only when it changed.
    const std::string& Text(const std::filesystem::path& file, std::uint64_t limit = kNoSizeLimit);
    // A cutter of the article read, from its start.
    ContentCutter Cutter() const;
    void ReadArticle();
    std::optional<std::string> NameOnAnInput();
    void ReadFeedBoxes();
    std::optional<long long> ReuseUnchangedSite(SiteStamp& stamp);
    // The folders a build made (empty: it stood there before), removed again when it stops.
    struct MadeFolders {
        std::filesystem::path output;
        std::filesystem::path images;
        void Remove() const noexcept;
    };
    MadeFolders PrepareOutputFolder();
    long long WriteSite(ContentCutter& cutter, SiteStamp& stamp);
    void CopyLogo(const PageFolder& folder, std::optional<PageFolder>& images);
    std::vector<std::string> WritePages(PageFolder& folder, ContentCutter& cutter);
    void WriteIndexAndAllPage(PageFolder& folder, const std::vector<std::string>& pageNames);
    bool Background(const ContentCutter& cutter);

    const BuildPlan plan_;
    OutputFolderClaim claim_;
    const std::string& projectName_;
    const DataFolders& folders_;
    BuildReporter& reporter_;
    const BuildOptions& options_;
    LinesTextCache texts_;
    std::string source_; // the article as read, in the form the pages are cut from
    std::uint64_t unitCount_ = 0; // its characters or words
    std::vector<std::size_t> pageBreaks_;
    std::vector<std::filesystem::path> missing_; // content files that name nothing on disk
    PageRecipe recipe_;
    std::string wholeArticle_; // the pages' articles, for the whole-article page
    std::vector<StampedFile> written_; // every file put in the output folder
    std::size_t filesWritten_ = 0; // files whose bytes changed (BuildResult)
    std::size_t filesRemoved_ = 0;
};

} // namespace leafwright
