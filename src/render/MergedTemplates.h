#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/ProjectSettings.h"

namespace leafwright {

// MergeTemplate for the pages of one build, each result kept for the next page merged from
// the same template text, feed snippet and header image. Those three take only a few values
// in a build (one per feed, with and without the logo), so nearly every page is a copy of an
// earlier merge instead of eight passes over the page.
class MergedTemplates {
public:
    // `settings` must outlive this object and stay as they are.
    explicit MergedTemplates(const ProjectSettings& settings);

    // `page` (the template's text) merged as MergeTemplate(page, settings, feedSnippet,
    // headerImage) would merge it.
    void Merge(std::string& page, std::string_view feedSnippet, std::string_view headerImage);

private:
    struct Merged {
        std::string feedSnippet;
        std::string headerImage;
        std::string page;
    };
    const ProjectSettings& settings_;
    std::string templateText_; // the text every kept result was merged from
    std::vector<Merged> merged_;
};

} // namespace leafwright
