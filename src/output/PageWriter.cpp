/*
 * Holds each merged page until the page after it is named, then writes it with links to both
 * neighbours; Finish writes the last held page with no next page and then waits on the file queue.
 */
#include "output/PageWriter.h"

#include "render/PageNavigation.h"
#include "render/SitePages.h"

namespace leafwright {

PageWriter::PageWriter(PageFolder& folder, const SiteTags& site, bool background)
    : site_(site)
    , files_(folder, background)
{
}

void PageWriter::Name(const std::string& name)
{
    names_.push_back(name);
    if (held_)
        WriteHeld(name);
}

void PageWriter::Hold(PageFrame frame, std::string article, std::string described)
{
    held_ = std::move(frame);
    heldArticle_ = std::move(article);
    heldDescribed_ = std::move(described);
}

void PageWriter::Finish()
{
    if (held_)
        WriteHeld({});
    files_.Finish();
}

void PageWriter::WriteHeld(std::string_view next)
{
    PageFrame frame = std::move(*held_);
    held_.reset();
    // With names a, b, c and next "c", i is 1, so b goes out between a and c; Finish passes no
    // next, so i is the last name.
    const std::size_t i = names_.size() - (next.empty() ? 1 : 2);
    const std::string_view previous = i > 0 ? std::string_view(names_[i - 1]) : std::string_view();
    files_.Put(names_[i],
        FinishPage(frame, NavigationText(previous, next),
            PageTags(site_, names_[i], previous, next, heldDescribed_), heldArticle_));
}

} // namespace leafwright
