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
// it is blank (a marker of spaces alone would end a page at every space), holds a line break or
// a NUL (a marker stands within a line; the one-line setting can't hold either) or is not UTF-8
// (the content is read as UTF-8: such a marker could match only inside its characters).
inline std::string_view PageBreakMarker(std::string_view pageBreak)
{
    const bool usable = !IsBlank(pageBreak)
        && pageBreak.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos
        && IsValidUtf8(pageBreak);
    return usable ? pageBreak : std::string_view();
}

// The failure table of the Knuth-Morris-Pratt search for `marker`: entry q (1 <= q <=
// marker.size()) is the length of the longest proper prefix of marker[0..q) that is also a
// suffix of it; entry 0 is 0.
std::vector<std::size_t> MarkerBorders(std::string_view marker);

// Where `marker` (not empty) first stands in `text`; npos when nowhere. Linear in the text
// whatever it holds; fast where the marker's first and last bytes seldom stand its length
// apart, as in running text.
std::size_t FindMarker(std::string_view text, std::string_view marker);

// Takes the marker of a compulsory page break (ProjectSettings::PageBreak) out of a text that
// arrives in pieces (the decoded blocks of a content file), before it is split into lines: the
// sink gets the text with each marker taken out, and `hit()` is called where each marker stood,
// after the text before it and before the text after it reaches the sink.
//
// The marker holds no line break (PageBreakMarker), so every one found lies within a line, and
// the markers found are those that a search of each line would find. A marker may span two
// pieces: the few bytes that may begin one at a piece's end are held back until the next piece
// or Finish() tells. Markers are found left to right and never overlap. The search runs over
// whole pieces, and each byte is looked at a bounded number of times whatever the pieces, so
// the cost is linear in the text; with an empty marker the text passes through untouched. A
// marker that is UTF-8 is found only at character boundaries of a UTF-8 text, so the pieces
// passed on split no character that the pieces fed did not.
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
            const std::size_t at = FindMarker(std::string_view(p + i, n - i), marker_);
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

    // The end of the text: a marker begun at its end is text.
    void Finish()
    {
        if (matched_ > 0)
            sink_.Text(marker_.data(), matched_);
        matched_ = 0;
    }

private:
    std::string_view marker_;
    std::vector<std::size_t> borders_;
    Sink& sink_;
    Hit hit_;
    std::size_t matched_ = 0; // the length of the marker begun at the end of the text so far
};

} // namespace leafwright
