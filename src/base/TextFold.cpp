#include "base/TextFold.h"

#include <string>

#include <utf8proc.h>

#include "base/AsciiCase.h"
#include "base/TextUnits.h"
#include "base/Utf8.h"

using leafwright::CodePoint;
using leafwright::DecodeUtf8;
using leafwright::FoldCase;

namespace {

std::int32_t FoldSlow(std::int32_t cp)
{
    utf8proc_int32_t folded[4];
    int lastBoundClass = 0;
    const utf8proc_ssize_t n = utf8proc_decompose_char(cp, folded, 4, UTF8PROC_CASEFOLD, &lastBoundClass);
    if (n == 1)
        return folded[0];
    // Full folding gives several code points; the simple folding is then the lower case
    // (U+1E9E to U+00DF), except for U+0130, which has none.
    return cp == 0x130 ? cp : utf8proc_tolower(cp);
}

const std::vector<std::int32_t>& BmpFolds()
{
    static const std::vector<std::int32_t> table = [] {
        std::vector<std::int32_t> t(0x10000);
        for (std::int32_t cp = 0; cp < 0x10000; ++cp)
            t[static_cast<std::size_t>(cp)] = (cp >= 0xD800 && cp <= 0xDFFF) ? cp : FoldSlow(cp);
        return t;
    }();
    return table;
}

std::int32_t FoldAscii(unsigned char c)
{
    return static_cast<unsigned char>(leafwright::LowerAscii(static_cast<char>(c)));
}

// The start of the code point (or byte outside any valid sequence) that ends at s[end - 1],
// and its value (-1 for such a byte); `end` starts a code point.
CodePoint CodePointBefore(std::string_view s, std::size_t end, std::size_t& start)
{
    start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
        --start;
    const CodePoint cp = DecodeUtf8(s, start);
    if (start + cp.length == end)
        return cp;
    start = end - 1;
    return { -1, 1 };
}

int ClassOf(std::int32_t cp)
{
    return cp < 0 ? static_cast<int>(UTF8PROC_BOUNDCLASS_CONTROL)
                  : static_cast<int>(utf8proc_get_property(cp)->boundclass);
}

// Whether a boundary lies between code points of these classes whatever came before them.
bool IsFixedBoundary(int before, int after)
{
    const auto hard = [](int c) {
        return c == UTF8PROC_BOUNDCLASS_CONTROL || c == UTF8PROC_BOUNDCLASS_CR || c == UTF8PROC_BOUNDCLASS_LF;
    };
    return hard(before) || hard(after)
        || (before == UTF8PROC_BOUNDCLASS_OTHER && after == UTF8PROC_BOUNDCLASS_OTHER);
}

// Whether s[pos], the start of a code point, is a character boundary. The rules for flags and
// joined emoji look back over a whole sequence, so the characters are stepped over from the
// nearest boundary before pos that nothing earlier can move (at most 64 code points back;
// past that the two code points around pos decide).
bool IsBoundary(std::string_view s, std::size_t pos)
{
    if (pos == 0 || pos >= s.size())
        return true;
    if (static_cast<unsigned char>(s[pos]) < 0x80 && static_cast<unsigned char>(s[pos - 1]) < 0x80)
        return true;
    std::size_t start = pos;
    int afterClass = ClassOf(DecodeUtf8(s, pos).value);
    for (int k = 0; start > 0; ++k) {
        std::size_t before = 0;
        const CodePoint b = CodePointBefore(s, start, before);
        const int beforeClass = ClassOf(b.value);
        if (IsFixedBoundary(beforeClass, afterClass))
            break;
        if (k == 64) {
            const std::int32_t a = DecodeUtf8(s, pos).value;
            std::size_t unused = 0;
            const std::int32_t p = CodePointBefore(s, pos, unused).value;
            return a < 0 || p < 0 || utf8proc_grapheme_break(p, a);
        }
        start = before;
        afterClass = beforeClass;
    }
    std::size_t i = start;
    while (i < pos)
        i = leafwright::NextCharacter(s, i);
    return i == pos;
}

} // namespace

namespace leafwright {

CodePoint FoldedAt(std::string_view s, std::size_t i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80)
        return { FoldAscii(c), 1 };
    const CodePoint cp = DecodeUtf8(s, i);
    if (cp.value < 0)
        return { kRawByteBase + c, 1 };
    return { FoldCase(cp.value), cp.length };
}

std::int32_t FoldCase(std::int32_t cp)
{
    if (cp < 0x80)
        return FoldAscii(static_cast<unsigned char>(cp));
    if (cp < 0x10000)
        return BmpFolds()[static_cast<std::size_t>(cp)];
    return FoldSlow(cp);
}

NoCaseFinder::NoCaseFinder(std::string_view needle)
{
    for (std::size_t i = 0; i < needle.size();) {
        const CodePoint c = FoldedAt(needle, i);
        if (count_ < short_.size()) {
            short_[count_] = c.value;
        } else {
            if (count_ == short_.size())
                long_.assign(short_.begin(), short_.end());
            long_.push_back(c.value);
        }
        ++count_;
        i += c.length;
    }
    // Only "k" and "s" among the ASCII letters are also the folding of a character outside
    // ASCII (the Kelvin sign, the long s); any other ASCII first character is found with
    // memchr in both its cases.
    const std::span<const std::int32_t> folded = Folded();
    if (!folded.empty() && folded[0] < 0x80 && folded[0] != 'k' && folded[0] != 's') {
        firstLower_ = static_cast<char>(folded[0]);
        firstUpper_ = UpperAscii(firstLower_);
        if (folded.size() >= 2 && folded[1] > 0 && folded[1] < 0x80 && folded[1] != 'k' && folded[1] != 's')
            second_ = static_cast<char>(folded[1]);
    }
}

bool NoCaseFinder::MatchAt(std::string_view text, std::size_t at, std::size_t& end) const
{
    std::size_t i = at;
    for (const std::int32_t want : Folded()) {
        if (i >= text.size())
            return false;
        const CodePoint c = FoldedAt(text, i);
        if (c.value != want)
            return false;
        i += c.length;
    }
    if (!IsBoundary(text, at) || !IsBoundary(text, i))
        return false;
    end = i;
    return true;
}

TextMatch NoCaseFinder::Find(std::string_view text, std::size_t from)
{
    constexpr std::size_t none = std::string_view::npos;
    if (count_ == 0)
        return { none, 0 };
    std::size_t end = 0;
    if (firstLower_ != 0) {
        if (text_ != text.data()) {
            text_ = text.data();
            nextUpper_ = text.find(firstUpper_, from);
            nextLower_ = firstLower_ != firstUpper_ ? text.find(firstLower_, from) : none;
        }
        for (;;) {
            if (nextUpper_ != none && nextUpper_ < from)
                nextUpper_ = text.find(firstUpper_, from);
            if (nextLower_ != none && nextLower_ < from)
                nextLower_ = firstLower_ != firstUpper_ ? text.find(firstLower_, from) : none;
            const std::size_t at = nextUpper_ < nextLower_ ? nextUpper_ : nextLower_;
            if (at == none)
                return { none, 0 };
            // The first character is one byte here. A byte from 0x80 up starts no character that
            // folds to second_, and no NUL is one of its folds.
            if (second_ != 0) {
                const char next = at + 1 < text.size() ? text[at + 1] : '\0';
                if (LowerAscii(next) != second_) {
                    from = at + 1;
                    continue;
                }
            }
            if (MatchAt(text, at, end))
                return { at, end - at };
            from = at + 1;
        }
    }
    // Any other first character is looked for code point by code point.
    const std::int32_t first = Folded()[0];
    std::size_t i = from;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (FoldAscii(c) == first && MatchAt(text, i, end))
                return { i, end - i };
            ++i;
            continue;
        }
        const CodePoint cp = FoldedAt(text, i);
        if (cp.value == first && MatchAt(text, i, end))
            return { i, end - i };
        i += cp.length;
    }
    return { none, 0 };
}

bool ContainsNoCase(std::string_view text, std::string_view needle)
{
    return NoCaseFinder(needle).Find(text, 0).position != std::string_view::npos;
}

} // namespace leafwright
