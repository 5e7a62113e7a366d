#include "output/PageWriter.h"

#include "render/PageNavigation.h"
#include "render/TemplateMerge.h"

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

void PageWriter::Hold(std::string text, std::string article)
{
    held_ = std::move(text);
    heldArticle_ = std::move(article);
}

void PageWriter::Finish()
{
    if (held_)
        WriteHeld({});
    files_.Finish();
}

void PageWriter::WriteHeld(std::string_view next)
{
    std::string text = std::move(*held_);
    held_.reset();
    const std::size_t i = names_.size() - (next.empty() ? 1 : 2);
    const std::string_view previous = i > 0 ? std::string_view(names_[i - 1]) : std::string_view();
    ReplacePlaceholder(text, "%PAGES%", NavigationText(previous, next));
    PlaceMetaTags(text, PageTags(site_, names_[i], previous, next, heldArticle_));
    files_.Put(names_[i], std::move(text));
}

} // namespace leafwright
