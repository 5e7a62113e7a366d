#include "render/MergedTemplates.h"

#include "render/TemplateMerge.h"

namespace leafwright {

namespace {

    // More kept results than this means the feeds change on nearly every page (a list of
    // thousands): keeping them all would cost memory for no gain, so the list starts again.
    constexpr std::size_t kMaxKept = 64;

} // namespace

MergedTemplates::MergedTemplates(const ProjectSettings& settings)
    : settings_(settings)
{
}

void MergedTemplates::Merge(std::string& page, std::string_view feedSnippet, std::string_view headerImage)
{
    if (page != templateText_) {
        merged_.clear();
        templateText_ = page;
    }
    for (const Merged& m : merged_) {
        if (m.feedSnippet == feedSnippet && m.headerImage == headerImage) {
            page = m.page;
            return;
        }
    }
    MergeTemplate(page, settings_, feedSnippet, headerImage);
    if (merged_.size() >= kMaxKept)
        merged_.clear();
    merged_.push_back(Merged { std::string(feedSnippet), std::string(headerImage), page });
}

} // namespace leafwright
