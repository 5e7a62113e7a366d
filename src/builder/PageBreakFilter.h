#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "base/TextLines.h"
#include "base/Utf8.h"

namespace leafwright {

// The marker of a compulsory page break as a setting gives it: the text as typed, or none when
// it is blank (a marker of spaces alone would end a page at every space) or not UTF-8 (the
// content is read as UTF-8: such a marker could match only inside its characters).
inline std::string_view PageBreakMarker(std::string_view pageBreak)
{
    return IsBlank(pageBreak) || !IsValidUtf8(pageBreak) ? std::string_view() : pageBreak;
}

// The failure table of the Knuth-Morris-Pratt search for `marker`: entry q (1 <= q <=
// marker.size()) is the length of the longest proper prefix of marker[0..q) that is also a
// suffix of it; entry 0 is 0.
std::vector<std::size_t> MarkerBorders(std::string_view marker);

// Takes the marker of a compulsory page break (ProjectSettings::PageBreak) out of the lines of
// a text that arrives in pieces. It stands between a LineStream (builder/ContentBlocks.h) and
// that stream's sink: the sink gets the text of every line with each marker taken out, and
// `hit()` is called where each marker stood, after the text before it and before the text
// after it reaches the sink. Line ends reach the sink as they come.
//
// A marker lies within one line: the text of a line holds no line break, and a marker that
// holds one is found nowhere. Within a line it may span the pieces of the text (the blocks in
// which a file is read): the few bytes that may begin a marker at a piece's end are held back
// until the next piece or the line's end tells. Markers are found left to right and never
// overlap. Each byte is looked at a bounded number of times whatever the pieces, so the cost
// is linear in the text; with an empty marker the text passes through untouched.
//
// `marker` must outlive the filter.
template <typename Sink, typename Hit> class PageBreakFilter {
public:
    PageBreakFilter(std::string_view marker, Sink& sink, Hit hit)
        : marker_(marker)
        , borders_(MarkerBorders(marker))
        , sink_(sink)
        , hit_(std::move(hit))
    {
    }

    void Text(const char* p, std::size_t n)
    {
        const std::size_t m = marker_.size();
        if (m == 0) {
            sink_.Text(p, n);
            return;
        }
        std::size_t i = 0;
        // A marker begun at the end of an earlier piece goes on here or falls back, byte by
        // byte; what falls out of it is text.
        while (matched_ > 0 && i < n) {
            if (p[i] == marker_[matched_]) {
                ++i;
                if (++matched_ == m) {
                    matched_ = 0;
                    hit_();
                }
                continue;
            }
            const std::size_t keep = borders_[matched_];
            sink_.Text(marker_.data(), matched_ - keep);
            matched_ = keep;
        }
        while (i < n) {
            const std::string_view rest(p + i, n - i);
            const std::size_t at = rest.find(marker_);
            if (at != std::string_view::npos) {
                if (at > 0)
                    sink_.Text(p + i, at);
                hit_();
                i += at + m;
                continue;
            }
            // No whole marker in the rest: its last m - 1 bytes may begin one. The earliest
            // start that does is held back (the longest begun marker, as the search above
            // expects).
            std::size_t hold = n;
            for (std::size_t s = n - i > m - 1 ? n - (m - 1) : i; s < n; ++s) {
                const void* first = std::memchr(p + s, marker_[0], n - s);
                if (first == nullptr)
                    break;
                s = static_cast<std::size_t>(static_cast<const char*>(first) - p);
                if (std::memcmp(p + s, marker_.data(), n - s) == 0) {
                    hold = s;
                    break;
                }
            }
            if (hold > i)
                sink_.Text(p + i, hold - i);
            matched_ = n - hold;
            return;
        }
    }

    void Break()
    {
        if (matched_ > 0)
            sink_.Text(marker_.data(), matched_);
        matched_ = 0;
        sink_.Break();
    }

private:
    std::string_view marker_;
    std::vector<std::size_t> borders_;
    Sink& sink_;
    Hit hit_;
    std::size_t matched_ = 0; // the length of the marker begun at the end of the text so far
};

} // namespace leafwright
