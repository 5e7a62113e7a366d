/*
 * Turns a project's settings into a BuildPlan. Refusal runs the checks in the build's order and
 * yields the first failing message. Only when that message is empty does MakeBuildPlan convert
 * each setting once: counts are parsed, the cut mode and content form are chosen, and keyword
 * links, the site base and the whole-article page name are derived.
 */
#include "builder/BuildPlan.h"

#include <system_error>

#include "base/TextLines.h"
#include "builder/PageBuilder.h"
#include "content/ContentBlocks.h"
#include "content/PageBreakFilter.h"
#include "store/ProjectFields.h"

namespace fs = std::filesystem;

namespace leafwright {

namespace {

    bool FileExists(const std::string& path)
    {
        if (path.empty())
            return false;
        std::error_code ec;
        // The error_code overload reports a missing or unreadable path as false instead of
        // throwing.
        return fs::is_regular_file(fs::path(path), ec);
    }

    // The message of the first check `settings` fail, in the build's order; empty when none.
    std::string Refusal(const ProjectSettings& settings)
    {
        if (!FieldFault(FieldOf(&ProjectSettings::CharsPerPage), settings.CharsPerPage).empty())
            return kCharsPerPageMessage;
        if (!FieldFault(FieldOf(&ProjectSettings::HeaderOnPage), settings.HeaderOnPage).empty())
            return kHeaderOnPageMessage;
        // A blank template entry gives the bare message; any other entry that is not an existing
        // regular file gives the message naming the path as typed.
        if (!FileExists(settings.PageTemplate))
            return IsBlank(settings.PageTemplate) ? std::string(kTemplateMessage)
                                                  : NamingFiles(kTemplateMessage, { settings.PageTemplate });
        if (IsBlank(settings.OutputLocation))
            return kOutputNotSetMessage;
        std::string fault = FieldFault(FieldOf(&ProjectSettings::SiteAddress), settings.SiteAddress);
        // The prefix is checked only when the site address has no fault, so at most one message is
        // returned.
        if (fault.empty())
            fault = PrefixFault(settings.Prefix);
        return fault;
    }

    std::uint64_t CountOf(const std::string& text)
    {
        long long value = 0;
        // MakeBuildPlan calls this only after Refusal found no fault in these fields, so the
        // parse's result is not checked here.
        ParseWholeNumber(text, value);
        return static_cast<std::uint64_t>(value);
    }

} // namespace

ContentCutter::Mode CutModeOf(int contentType)
{
    // For example, 0 gives Characters, 2 gives Paragraphs, and 1 or 5 give Words.
    return contentType == 0 ? ContentCutter::Mode::Characters
        : contentType == 2  ? ContentCutter::Mode::Paragraphs
                            : ContentCutter::Mode::Words;
}

ContentSource ContentSourceOf(const ProjectSettings& settings)
{
    // Only Words mode reads the content as words; Characters and Paragraphs both read it as lines.
    const bool byWords = CutModeOf(settings.ContentType) == ContentCutter::Mode::Words;
    return ContentSource { ContentFiles(settings.ContentFile),
        byWords ? ContentForm::Words : ContentForm::Lines, std::string(PageBreakMarker(settings.PageBreak)) };
}

PlanOrRefusal MakeBuildPlan(const ProjectSettings& settings)
{
    std::string refusal = Refusal(settings);
    if (!refusal.empty())
        return { std::nullopt, std::move(refusal) };
    BuildPlan plan;
    plan.settings = settings;
    plan.cutMode = CutModeOf(settings.ContentType);
    plan.perPage = CountOf(settings.CharsPerPage);
    plan.content = ContentSourceOf(settings);
    plan.naming = settings.PrefixType != 0 ? PageNaming::ByNumbers : PageNaming::ByText;
    plan.prefix = settings.Prefix;
    plan.headerOnPage = CountOf(settings.HeaderOnPage);
    plan.templateFile = settings.PageTemplate;
    plan.outputFolder = settings.OutputLocation;
    plan.headerImage = HeaderImageValue(settings);
    // The logo path is set only when the pages show the header image, so an empty logo means no
    // copy and no input check for it.
    if (!plan.headerImage.empty())
        plan.logo = settings.HeaderLogo;
    plan.feeds = settings.FeedsList;
    plan.keywordLinks = ParseKeywordLinks(settings.KeywordLinks);
    plan.siteBase = SiteBase(settings.SiteAddress);
    // An empty allPageName means the build makes no whole-article page.
    if (settings.AllPage != 0)
        plan.allPageName = AllPageName(settings.Prefix);
    return { std::move(plan), {} };
}

} // namespace leafwright
