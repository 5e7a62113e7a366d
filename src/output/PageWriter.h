#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/PageFileQueue.h"
#include "render/PageFrame.h"
#include "render/SiteMetadata.h"

namespace leafwright {

// Writes the pages of a build in order, each file once: a merged page is held until the page
// after it is named, since its navigation (%PAGES%) and its tags link to that page. The files go
// out through a PageFileQueue (`background` as it takes it) into `folder`, so making pages and
// writing them can overlap. A writer given up without Finish (a build that stopped) writes
// nothing more.
class PageWriter {
public:
    PageWriter(PageFolder& folder, const SiteTags& site, bool background);

    // Names the next page; the page held before it now knows its next page and is written.
    void Name(const std::string& name);

    // Holds the page named last: its frame, its article as the page shows it (with the keyword
    // links) and, when the site has tags, its article as cut (its description).
    void Hold(PageFrame frame, std::string article, std::string described);

    // Writes the last page, which has no next page, and waits for every page to be written.
    void Finish();

    const std::vector<std::string>& Names() const { return names_; }

private:
    // The held page is the last named one, or the one before it when `next` is named.
    void WriteHeld(std::string_view next);

    const SiteTags& site_;
    std::string heldArticle_;
    std::string heldDescribed_;
    std::vector<std::string> names_;
    std::optional<PageFrame> held_;
    PageFileQueue files_;
};

} // namespace leafwright
