#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/ProjectSettings.h"
#include "content/ContentIntake.h"
#include "cut/ContentCutter.h"
#include "render/PageNavigation.h"
#include "render/TemplateMerge.h"

namespace leafwright {

// One build's settings, read and checked once before anything else: every later step takes
// its values from here and none parses a setting again. `settings` keeps the values as taken
// when the build started, for the texts the pages show as typed (MergeTemplate) and for the
// digest of the build's inputs.
struct BuildPlan {
    ProjectSettings settings;
    ContentCutter::Mode cutMode = ContentCutter::Mode::Characters;
    std::uint64_t perPage = 1; // characters or words per page
    ContentSource content; // the content files, the form they are read in, the break marker
    PageNaming naming = PageNaming::ByText;
    std::string prefix; // of the page names, as typed
    std::uint64_t headerOnPage = 0; // HeaderFlag
    std::filesystem::path templateFile;
    std::filesystem::path outputFolder;
    std::filesystem::path logo; // the header logo when the pages show it; empty when not
    std::string headerImage; // HeaderImageValue: %HEADERIMAGE% on the pages that show the logo
    std::vector<std::string> feeds;
    std::vector<KeywordLink> keywordLinks;
    std::string siteBase; // SiteBase of the site address; empty: no tags, no sitemap
    std::string allPageName; // the page holding the whole article; empty when the build makes none
};

// The cut mode of a project's ContentType: 0 characters, 2 paragraphs, any other words.
ContentCutter::Mode CutModeOf(int contentType);

// The content a build of `settings` reads: ContentFiles of ContentFile, in the form the cut
// mode takes, with the break marker PageBreakMarker leaves of PageBreak.
ContentSource ContentSourceOf(const ProjectSettings& settings);

// The plan of a build of `settings`, or the message of the first check that stops it, in this
// order: characters/words per page, the header's page number, the template, the output folder
// (not blank), the site address (SiteBase's fault), the page name prefix (PrefixFault).
struct PlanOrRefusal {
    std::optional<BuildPlan> plan;
    std::string refusal;
};
PlanOrRefusal MakeBuildPlan(const ProjectSettings& settings);

} // namespace leafwright
