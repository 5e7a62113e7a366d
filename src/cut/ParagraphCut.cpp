#include "cut/ParagraphCut.h"

#include <algorithm>
#include <cstring>

#include "base/TextUnits.h"
#include "base/Utf8.h"

namespace leafwright {

namespace {

    using enum PauseUnit::Kind;

    // The class of each ASCII byte; bytes from 0x80 on are looked at as code points.
    constexpr auto kAscii = [] {
        struct Table {
            PauseUnit::Kind of[128] {};
        } t;
        for (const char c : { ' ', '\t', '\r', '\n', '\v', '\f' })
            t.of[static_cast<unsigned char>(c)] = kWhite;
        for (const char c : { '.', '!', '?' })
            t.of[static_cast<unsigned char>(c)] = kMark;
        for (const char c : { '"', '\'', ')', ']', '}' })
            t.of[static_cast<unsigned char>(c)] = kClosing;
        return t;
    }();

    // Marks that end a sentence without white space after them (Chinese and Japanese).
    bool IsFullWidthMark(std::int32_t cp)
    {
        return cp == 0x3002 || cp == 0xFF01 || cp == 0xFF1F || cp == 0xFF61;
    }

    // Closing quotes and brackets that may follow a sentence's mark. The German and Swiss closing
    // quotes (“ ‘ « ‹) count as well: right after a mark and before white space they close.
    bool IsClosing(std::int32_t cp)
    {
        switch (cp) {
        case 0x00AB: // «
        case 0x00BB: // »
        case 0x2018: // ‘
        case 0x2019: // ’
        case 0x201C: // “
        case 0x201D: // ”
        case 0x2039: // ‹
        case 0x203A: // ›
        case 0x3009: // 〉
        case 0x300B: // 》
        case 0x300D: // 」
        case 0x300F: // 』
        case 0x3011: // 】
        case 0x3015: // 〕
        case 0x3017: // 〗
        case 0xFF02: // ＂
        case 0xFF07: // ＇
        case 0xFF09: // ）
        case 0xFF3D: // ］
        case 0xFF5D: // ｝
        case 0xFF63: // ｣
            return true;
        default:
            return false;
        }
    }

    std::size_t WhiteLength(std::string_view text, std::size_t i)
    {
        const PauseUnit u = PauseUnitAt(text, i);
        return u.kind == kWhite ? u.length : 0;
    }

    // The start of the character that ends at text[end] (lo < end), or lo when it starts no valid
    // sequence at or after lo.
    std::size_t CharacterBefore(std::string_view text, std::size_t lo, std::size_t end)
    {
        std::size_t lead = end - 1;
        while (lead > lo && end - lead < 4 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80)
            --lead;
        return DecodeUtf8(text, lead).length == end - lead ? lead : end - 1;
    }

    // Where the white space that ends at text[end] starts (not before lo).
    std::size_t BackOverWhite(std::string_view text, std::size_t lo, std::size_t end)
    {
        while (end > lo) {
            const auto c = static_cast<unsigned char>(text[end - 1]);
            if (c < 0x80) {
                if (kAscii.of[c] != kWhite)
                    break;
                --end;
                continue;
            }
            const std::size_t lead = CharacterBefore(text, lo, end);
            if (PauseUnitAt(text, lead).kind != kWhite)
                break;
            end = lead;
        }
        return end;
    }

    // Where the text without white space that ends at text[end] starts (not before lo).
    std::size_t BackOverText(std::string_view text, std::size_t lo, std::size_t end)
    {
        while (end > lo) {
            const auto c = static_cast<unsigned char>(text[end - 1]);
            if (c < 0x80) {
                if (kAscii.of[c] == kWhite)
                    break;
                --end;
                continue;
            }
            const std::size_t lead = CharacterBefore(text, lo, end);
            if (PauseUnitAt(text, lead).kind == kWhite)
                break;
            end = lead;
        }
        return end;
    }

    // The number of line feeds in the run of white space at text[i], up to `end`, counting to 2.
    int LineFeedsInRun(std::string_view text, std::size_t i, std::size_t end)
    {
        int lineFeeds = 0;
        while (i < end && lineFeeds < 2) {
            const std::size_t length = WhiteLength(text, i);
            if (length == 0)
                break;
            lineFeeds += text[i] == '\n' ? 1 : 0;
            i += length;
        }
        return lineFeeds;
    }

    // The last byte in text[lo..hi) that is ".", "!", "?" or not ASCII; npos when none is.
    std::size_t LastMarkByte(std::string_view text, std::size_t lo, std::size_t hi)
    {
        const char* p = text.data();
#if defined(__SSE2__)
        const __m128i dot = _mm_set1_epi8('.');
        const __m128i bang = _mm_set1_epi8('!');
        const __m128i question = _mm_set1_epi8('?');
        while (hi - lo >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + hi - 16));
            const __m128i marks = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(v, dot), _mm_cmpeq_epi8(v, bang)), _mm_cmpeq_epi8(v, question));
            const int mask = _mm_movemask_epi8(marks) | _mm_movemask_epi8(v);
            if (mask != 0)
                return hi - 16 + static_cast<std::size_t>(31 - __builtin_clz(static_cast<unsigned>(mask)));
            hi -= 16;
        }
#endif
        while (hi > lo) {
            const char c = p[--hi];
            if (c == '.' || c == '!' || c == '?' || static_cast<unsigned char>(c) >= 0x80)
                return hi;
        }
        return std::string_view::npos;
    }

} // namespace

PauseUnit PauseUnitAt(std::string_view text, std::size_t i)
{
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80)
        return { kAscii.of[c], false, 1 };
    const CodePoint cp = DecodeUtf8(text, i);
    if (SkipSeparators(text, i) > i)
        return { kWhite, false, cp.length };
    if (cp.value == 0x2026)
        return { kMark, false, cp.length };
    if (IsFullWidthMark(cp.value))
        return { kMark, true, cp.length };
    if (IsClosing(cp.value))
        return { kClosing, false, cp.length };
    return { kOther, false, cp.length };
}

std::size_t SkipWhiteSpace(std::string_view text, std::size_t i)
{
    const std::size_t n = text.size();
    while (i < n) {
        const PauseUnit u = PauseUnitAt(text, i);
        if (u.kind != kWhite)
            return i;
        i += u.length;
    }
    return n;
}

std::size_t BackOverWhiteSpace(std::string_view text, std::size_t lo, std::size_t end)
{
    return BackOverWhite(text, lo, end);
}

namespace {

    constexpr std::size_t kNoCut = std::string_view::npos;

    // The start of the last run of white space that starts after `start` and at or before
    // `limit`; 0 when there is none.
    inline std::size_t LastSpaceCut(std::string_view text, std::size_t start, std::size_t limit)
    {
        std::size_t space = 0;
        if (WhiteLength(text, limit) > 0) {
            space = BackOverWhite(text, start, limit);
        } else {
            const std::size_t wordStart = BackOverText(text, start, limit);
            if (wordStart > start)
                space = BackOverWhite(text, start, wordStart);
        }
        return space <= start ? 0 : space;
    }

    // The last paragraph end past `half`: the start of the last run there holding two line
    // feeds, looked for backwards from `space` (LastSpaceCut's); kNoCut when there is none.
    inline std::size_t LastParagraphCut(
        std::string_view text, std::size_t start, std::size_t half, std::size_t space)
    {
        if (space > half && LineFeedsInRun(text, space, text.size()) >= 2)
            return space;
        std::size_t below = space > half ? space : 0;
        while (below > half) {
            const void* found = ::memrchr(text.data() + half, '\n', below - half);
            if (found == nullptr)
                break;
            const auto lf = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
            const std::size_t runStart = BackOverWhite(text, start, lf);
            if (runStart <= half)
                break;
            if (LineFeedsInRun(text, runStart, below) >= 2)
                return runStart;
            below = runStart;
        }
        return kNoCut;
    }

    // Where the closing quotes and brackets that follow text[at] end.
    inline std::size_t PastClosings(std::string_view text, std::size_t at)
    {
        while (at < text.size()) {
            const PauseUnit u = PauseUnitAt(text, at);
            if (u.kind != kClosing)
                break;
            at += u.length;
        }
        return at;
    }

    // The last sentence end past `half` and at or before `limit`; kNoCut when there is none.
    // Its mark and closing quotes stand in the text just before the cut, which lies past the
    // half: so the mark lies at or after the start of the text (no white space) that holds the
    // half.
    inline std::size_t LastSentenceCut(
        std::string_view text, std::size_t start, std::size_t half, std::size_t limit)
    {
        const std::size_t from = BackOverText(text, start, half);
        std::size_t hi = limit;
        while (hi > from) {
            const std::size_t at = LastMarkByte(text, from, hi);
            if (at == std::string_view::npos)
                break;
            std::size_t lead = at;
            while (lead > from && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80)
                --lead;
            hi = lead;
            const PauseUnit mark = PauseUnitAt(text, lead);
            if (mark.kind != kMark)
                continue;
            const std::size_t cut = PastClosings(text, lead + mark.length);
            if (cut > limit || cut == text.size())
                continue;
            const PauseUnit after = PauseUnitAt(text, cut);
            if (after.kind == kWhite || (mark.fullWidthMark && after.kind != kClosing))
                return cut > half ? cut : kNoCut;
        }
        return kNoCut;
    }

} // namespace

std::size_t ParagraphPageEnd(
    std::string_view text, std::size_t start, std::uint64_t perPage, std::size_t stop)
{
    perPage = std::max<std::uint64_t>(perPage, 1);
    // Up to a compulsory break the page is stepped as if the text ended there; past it the
    // cuts are looked for in the whole text, all of them at or before the limit.
    const std::string_view upToStop = text.substr(0, stop);
    const std::size_t half = StepCharacters(upToStop, start, perPage / 2).end;
    const std::size_t limit = StepCharacters(upToStop, half, perPage - perPage / 2).end;
    if (limit == upToStop.size())
        return BackOverWhite(text, start, limit);

    // The cuts are looked for from the page's end backwards, so that a page costs little more
    // than stepping over its characters: the last white space, then line breaks, then marks.
    const std::size_t space = LastSpaceCut(text, start, limit);
    if (const std::size_t paragraph = LastParagraphCut(text, start, half, space); paragraph != kNoCut)
        return paragraph;
    if (const std::size_t sentence = LastSentenceCut(text, start, half, limit); sentence != kNoCut)
        return sentence;
    return space != 0 ? space : limit;
}

std::vector<std::string> PageWordsAsCutByWords(
    std::string_view text, std::size_t start, std::size_t end, std::size_t count)
{
    std::vector<std::string> words;
    // A line break right after the page still marks its last word, as it would by words.
    if (text.substr(end, 2) == "\r\n")
        end += 2;
    const std::string_view page = text.substr(0, end);
    std::size_t i = start;
    while (words.size() < count) {
        i = SkipSeparators(page, i);
        if (i >= end)
            break;
        std::size_t wordEnd = WordEnd(page, i);
        const std::size_t lineEnd = page.substr(0, wordEnd).find("\r\n", i);
        if (lineEnd != std::string_view::npos) {
            wordEnd = lineEnd + 2;
            words.emplace_back(page.substr(i, lineEnd - i)).append("<br>");
        } else {
            words.emplace_back(page.substr(i, wordEnd - i));
        }
        i = wordEnd;
    }
    return words;
}

} // namespace leafwright
