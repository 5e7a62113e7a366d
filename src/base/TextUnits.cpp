#include "base/TextUnits.h"

#include <bit>
#include <vector>

#include <utf8proc.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/Utf8.h"

using leafwright::AsciiRunEnd;
using leafwright::CodePoint;
using leafwright::DecodeUtf8;

namespace {

constexpr std::int32_t kNone = -1; // before the first code point
constexpr std::int32_t kBadByte = -2; // a byte outside any valid sequence
constexpr std::uint64_t kAllCharacters = ~std::uint64_t { 0 };

// The bound classes of the Basic Multilingual Plane, looked up once: the scripts of nearly
// all running text live there.
const std::vector<std::uint8_t>& BmpBoundClasses()
{
    static const std::vector<std::uint8_t> table = [] {
        std::vector<std::uint8_t> t(0x10000);
        for (std::int32_t cp = 0; cp < 0x10000; ++cp)
            t[static_cast<std::size_t>(cp)]
                = static_cast<std::uint8_t>(utf8proc_get_property(cp)->boundclass);
        return t;
    }();
    return table;
}

int BoundClass(std::int32_t cp)
{
    static const std::uint8_t* const bmp = BmpBoundClasses().data();
    return cp < 0x10000 ? bmp[cp] : utf8proc_get_property(cp)->boundclass;
}

// Whether a character boundary lies between the code points `before` and `after`, whose
// bound classes are given; `state` carries utf8proc's state for the rules that look further
// back (flags, emoji joined by ZWJ). CR and LF always stand alone.
bool Breaks(std::int32_t before, int beforeClass, std::int32_t after, int afterClass, std::int32_t& state)
{
    if (before < 0 || after < 0 || before == '\r' || before == '\n' || after == '\r' || after == '\n') {
        state = 0;
        return true;
    }
    // Two plain characters (most letters of most scripts) always part; state 0 makes utf8proc
    // take the next pair's first class afresh.
    if (beforeClass == UTF8PROC_BOUNDCLASS_OTHER && afterClass == UTF8PROC_BOUNDCLASS_OTHER) {
        state = 0;
        return true;
    }
    return utf8proc_grapheme_break_stateful(before, after, &state);
}

bool IsAscii(char c)
{
    return static_cast<unsigned char>(c) < 0x80;
}

bool IsWordSeparator(std::int32_t cp)
{
    if (cp < 0x80)
        return cp == ' ';
    return cp == 0x85 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A && cp != 0x2007) || cp == 0x2028
        || cp == 0x2029 || cp == 0x205F || cp == 0x3000;
}

// Han, Hiragana, Katakana and Hangul (the blocks and extensions of each script, including
// their marks of iteration and repetition).
bool IsCjk(std::int32_t cp)
{
    if (cp < 0x1100)
        return false;
    if (cp < 0x3000)
        return cp <= 0x11FF || (cp >= 0x2E80 && cp <= 0x2FDF);
    if (cp <= 0xD7FF) {
        return cp == 0x3005 || cp == 0x3007 || (cp >= 0x3021 && cp <= 0x3029)
            || (cp >= 0x3031 && cp <= 0x3035) || (cp >= 0x3038 && cp <= 0x303B)
            || (cp >= 0x3041 && cp <= 0x30FF) || (cp >= 0x3131 && cp <= 0x318E)
            || (cp >= 0x31F0 && cp <= 0x31FF) || (cp >= 0x32D0 && cp <= 0x32FE)
            || (cp >= 0x3300 && cp <= 0x3357) || (cp >= 0x3400 && cp <= 0x4DBF)
            || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA960 && cp <= 0xA97F)
            || (cp >= 0xAC00 && cp <= 0xD7FF);
    }
    return (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF66 && cp <= 0xFF9D) || (cp >= 0xFFA0 && cp <= 0xFFDC)
        || (cp >= 0x1AFF0 && cp <= 0x1B16F) || (cp >= 0x20000 && cp <= 0x3FFFF);
}

// A CJK character that starts a character of its own: combining marks (the kana voicing
// marks) and the vowel and final jamo of a Hangul syllable belong to the one before them.
bool StartsCjkWord(std::int32_t cp)
{
    if (!IsCjk(cp))
        return false;
    const int c = BoundClass(cp);
    return c != UTF8PROC_BOUNDCLASS_EXTEND && c != UTF8PROC_BOUNDCLASS_SPACINGMARK
        && c != UTF8PROC_BOUNDCLASS_V && c != UTF8PROC_BOUNDCLASS_T;
}

// The one walk over characters: steps over text code point by code point (runs of ASCII at
// once), counting the characters begun, and carries what the next piece of a text needs.
struct GraphemeWalk {
    std::int32_t previous = kNone; // the last code point stepped over
    int previousClass = UTF8PROC_BOUNDCLASS_CONTROL;
    std::int32_t state = 0; // utf8proc's grapheme state

    // Steps from text[i] over up to `n` characters begun: ends where the next would begin.
    leafwright::Step Step(std::string_view text, std::size_t i, std::uint64_t n)
    {
        const std::size_t size = text.size();
        std::uint64_t count = 0;
        while (i < size) {
            if (IsAscii(text[i])) {
                std::size_t stop = 0;
                if (AsciiRun(text, i, n - count, count, stop))
                    return { stop, n };
                continue;
            }
            const CodePoint c = DecodeUtf8(text, i);
            const std::int32_t cp = c.value < 0 ? kBadByte : c.value;
            const int cpClass = cp < 0 ? UTF8PROC_BOUNDCLASS_CONTROL : BoundClass(cp);
            if (previous == kNone || Breaks(previous, previousClass, cp, cpClass, state)) {
                if (count == n)
                    return { i, n };
                ++count;
            }
            previous = cp;
            previousClass = cpClass;
            i += c.length;
        }
        return { size, count };
    }

    // Every ASCII byte starts a character, unless the first of a run joins a character before
    // it that is not ASCII (a prepended mark). The run at text[i] is looked at only as far as
    // the characters still `wanted`: true, with `stop` where the next one begins, when the run
    // holds more; else `count` grows by the run's characters and `i` moves past it.
    bool AsciiRun(
        std::string_view text, std::size_t& i, std::uint64_t wanted, std::uint64_t& count, std::size_t& stop)
    {
        const std::size_t left = text.size() - i;
        const bool shortRun = wanted < left && left - wanted > 2; // wanted + 2 < left, never overflowing
        const std::size_t limit = shortRun ? i + static_cast<std::size_t>(wanted) + 2 : text.size();
        const std::size_t run = AsciiRunEnd(text.substr(0, limit), i);
        const auto first = static_cast<std::int32_t>(text[i]);
        const std::size_t joins
            = previous >= 0x80 && !Breaks(previous, previousClass, first, BoundClass(first), state) ? 1 : 0;
        const std::uint64_t starts = run - i - joins;
        if (starts > wanted) {
            stop = i + joins + static_cast<std::size_t>(wanted);
            return true;
        }
        count += starts;
        previous = static_cast<std::int32_t>(text[run - 1]);
        previousClass = BoundClass(previous);
        state = 0;
        i = run;
        return false;
    }
};

} // namespace

namespace leafwright {

std::size_t NextCharacter(std::string_view text, std::size_t i)
{
    return GraphemeWalk {}.Step(text, i, 1).end;
}

Step StepCharacters(std::string_view text, std::size_t i, std::uint64_t n)
{
    return GraphemeWalk {}.Step(text, i, n);
}

std::string_view CutToBytes(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t next = NextCharacter(text, end);
        if (next > maxBytes)
            break;
        end = next;
    }
    return text.substr(0, end);
}

void CharacterCounter::Feed(std::string_view text)
{
    GraphemeWalk walk { previous_, previous_ < 0 ? UTF8PROC_BOUNDCLASS_CONTROL : BoundClass(previous_),
        state_ };
    count_ += walk.Step(text, 0, kAllCharacters).count;
    previous_ = walk.previous;
    state_ = walk.state;
}

std::uint64_t CountCharacters(std::string_view text)
{
    CharacterCounter counter;
    counter.Feed(text);
    return counter.Count();
}

std::size_t SkipSeparators(std::string_view text, std::size_t i)
{
    const std::size_t n = text.size();
    while (i < n) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        if (IsAscii(text[i]))
            return i;
        const CodePoint c = DecodeUtf8(text, i);
        if (!IsWordSeparator(c.value))
            return i;
        i += c.length;
    }
    return n;
}

std::size_t WordEnd(std::string_view text, std::size_t start)
{
    const std::size_t n = text.size();
    std::size_t i = start + DecodeUtf8(text, start).length;
    while (i < n) {
        if (IsAscii(text[i])) {
            if (text[i] == ' ')
                return i;
            ++i;
            continue;
        }
        const CodePoint c = DecodeUtf8(text, i);
        if (IsWordSeparator(c.value) || StartsCjkWord(c.value))
            return i;
        i += c.length;
    }
    return n;
}

WordSpan NextWord(std::string_view text, std::size_t i)
{
    const std::size_t start = SkipSeparators(text, i);
    if (start == text.size())
        return { start, start };
    return { start, WordEnd(text, start) };
}

bool IsSeparatorRun(std::string_view text, std::size_t i, std::size_t end)
{
    while (i < end) {
        const CodePoint c = DecodeUtf8(text, i);
        if (!IsWordSeparator(c.value))
            return false;
        i += c.length;
    }
    return true;
}

void WordCounter::Feed(std::string_view text)
{
    const char* p = text.data();
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
#if defined(__SSE2__)
        // 64 bytes of ASCII at a time: a word starts at a byte that is no space and follows
        // a space.
        if (i + 64 <= n) {
            __m128i v[4];
            for (int k = 0; k < 4; ++k)
                v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16 * k));
            const __m128i any = _mm_or_si128(_mm_or_si128(v[0], v[1]), _mm_or_si128(v[2], v[3]));
            if (_mm_movemask_epi8(any) == 0) {
                const __m128i spaces = _mm_set1_epi8(' ');
                std::uint64_t mask = 0;
                for (int k = 0; k < 4; ++k) {
                    const auto bits
                        = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v[k], spaces)));
                    mask |= static_cast<std::uint64_t>(bits) << (16 * k);
                }
                const std::uint64_t carry = inWord_ ? 0 : 1;
                count_ += static_cast<std::uint64_t>(std::popcount(~mask & ((mask << 1) | carry)));
                inWord_ = (mask >> 63) == 0;
                i += 64;
                continue;
            }
        }
#endif
        // Up to the next 64 bytes one at a time (whole code points, so perhaps a few more).
        const std::size_t stop = i + 64 < n ? i + 64 : n;
        while (i < stop) {
            const char b = p[i];
            if (IsAscii(b)) {
                if (b == ' ') {
                    inWord_ = false;
                } else {
                    count_ += inWord_ ? 0 : 1;
                    inWord_ = true;
                }
                ++i;
                continue;
            }
            const CodePoint c = DecodeUtf8(text, i);
            if (IsWordSeparator(c.value)) {
                inWord_ = false;
            } else if (StartsCjkWord(c.value)) {
                ++count_;
                inWord_ = true;
            } else {
                count_ += inWord_ ? 0 : 1;
                inWord_ = true;
            }
            i += c.length;
        }
    }
}

std::uint64_t CountWords(std::string_view text)
{
    WordCounter counter;
    counter.Feed(text);
    return counter.Count();
}

} // namespace leafwright
