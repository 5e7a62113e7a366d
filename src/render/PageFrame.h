#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace leafwright {

// A page merged from the template, held apart from the article that goes into it: the page's
// text cut at its article placeholders. The placeholders filled after the article (%PAGES%,
// %METATAGS%) are looked for in the template's text only, so nothing an article holds (its
// text, its keyword links) is ever taken for a placeholder, and the article is copied once,
// into the finished page.
class PageFrame {
public:
    // `page` (the text of a line list) with every `articleToken` (letters in either case) a
    // place for the article; an empty token makes no place.
    explicit PageFrame(std::string_view page, std::string_view articleToken = "%ARTICLE%");

    // ReplacePlaceholder over the template's text: every `token` replaced by `value`, a lone CR
    // or LF in the value made a CR LF line end; no token is found across an article's place.
    // Returns whether anything was replaced.
    bool Replace(std::string_view token, std::string_view value);

    // Puts `text` just before the first `marker` (ASCII letters in either case) of the
    // template's text; false, nothing changed, when there is none. `text` holds no lone CR or LF.
    bool InsertBefore(std::string_view marker, std::string_view text);

    // The finished page: `article` in every place, the whole as the text of a line list (a
    // lone CR or LF of the article made CR LF; a NUL in it ends the page).
    std::string Fill(std::string_view article) const;

private:
    // Pieces_[k] put back into the line list of the page after a value went in.
    void Normalize(std::size_t k);

    std::vector<std::string> pieces_; // the template's text around the places, one more than them
};

} // namespace leafwright
