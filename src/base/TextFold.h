#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/Utf8.h"

// Finding text without regard to letter case, for every script and the same in every locale:
// Unicode simple case folding ("ÉTÉ" and "été" match, final sigma meets sigma).
//
// Simple folding maps one code point to one, so a match is always a whole stretch of the
// searched text's own characters and can be replaced in place; full folding would let "ss"
// match half of a "ß". A match also begins and ends on a character boundary: "e" never
// matches the "e" of an "e" with a combining accent. Bytes that are not valid UTF-8 match
// only themselves. Runs of ASCII take a fast path.
namespace leafwright {

// The simple case folding of a code point.
std::int32_t FoldCase(std::int32_t cp);

// A byte outside any valid UTF-8 sequence folds to kRawByteBase plus its value: above every
// code point, so it equals only the same byte.
inline constexpr std::int32_t kRawByteBase = 0x110000;

// The folded code point of the character at s[i] (i < s.size()), and its length in bytes.
CodePoint FoldedAt(std::string_view s, std::size_t i);

struct TextMatch {
    std::size_t position; // npos when there is none
    std::size_t length;
};

// Finds one needle, again and again, in one text from left to right.
class NoCaseFinder {
public:
    explicit NoCaseFinder(std::string_view needle);

    // The first match in `text` that starts at or after `from`. Calls for one text must come
    // with `from` never decreasing; the text is then read once in all.
    TextMatch Find(std::string_view text, std::size_t from);

private:
    bool MatchAt(std::string_view text, std::size_t at, std::size_t& end) const;

    std::span<const std::int32_t> Folded() const
    {
        return count_ <= short_.size() ? std::span<const std::int32_t>(short_.data(), count_)
                                       : std::span<const std::int32_t>(long_);
    }

    // The needle's code points, folded: in place for up to 32 of them (every placeholder and
    // nearly every keyword), which spares a search an allocation.
    std::array<std::int32_t, 32> short_ {};
    std::vector<std::int32_t> long_;
    std::size_t count_ = 0;
    char firstUpper_ = 0; // the needle's first character when it is an ASCII letter or other
    char firstLower_ = 0; // ASCII byte that only ASCII bytes fold to; 0 otherwise
    // The needle's second character, folded, when it is one that only ASCII bytes fold to (as
    // the first one): a place whose next byte folds otherwise is passed over at once.
    char second_ = 0;
    std::size_t nextUpper_ = 0;
    std::size_t nextLower_ = 0;
    const char* text_ = nullptr; // the text the cached places belong to
};

// Whether `needle` occurs in `text` without regard to case.
bool ContainsNoCase(std::string_view text, std::string_view needle);

} // namespace leafwright
