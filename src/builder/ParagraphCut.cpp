#include "builder/ParagraphCut.h"

#include <algorithm>

#include "base/TextUnits.h"
#include "base/Utf8.h"

namespace leafwright {

namespace {

    enum : unsigned char { kOther, kWhite, kMark, kClosing };

    // The class of each ASCII byte; bytes from 0x80 on are looked at as code points.
    constexpr auto kAscii = [] {
        struct Table {
            unsigned char of[128] {};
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

    struct Unit {
        unsigned char kind;
        bool fullWidthMark;
        std::size_t length;
    };

    Unit UnitAt(std::string_view text, std::size_t i)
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

} // namespace

std::size_t SkipWhiteSpace(std::string_view text, std::size_t i)
{
    const std::size_t n = text.size();
    while (i < n) {
        const Unit u = UnitAt(text, i);
        if (u.kind != kWhite)
            return i;
        i += u.length;
    }
    return n;
}

std::size_t ParagraphPageEnd(std::string_view text, std::size_t start, std::uint64_t perPage)
{
    const std::size_t n = text.size();
    perPage = std::max<std::uint64_t>(perPage, 1);
    const std::size_t half = StepCharacters(text, start, perPage / 2).end;
    const std::size_t limit = StepCharacters(text, half, perPage - perPage / 2).end;

    // The last cut of each kind seen so far; 0 for none (no cut lies at the page's start).
    std::size_t paragraph = 0;
    std::size_t sentence = 0;
    std::size_t space = 0;
    std::size_t textEnd = start; // where the last character that is no white space ends
    bool afterMark = false; // only closing quotes or brackets since a sentence's mark
    bool afterFullWidthMark = false; // ... and that mark needs no white space after it
    std::size_t i = start;
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Plain ASCII letters and digits, the bulk of most texts, in a tight loop.
        if (c < 0x80 && kAscii.of[c] == kOther) {
            if (afterFullWidthMark)
                sentence = i;
            if (i >= limit)
                break;
            afterMark = afterFullWidthMark = false;
            ++i;
            while (i < limit && static_cast<unsigned char>(text[i]) < 0x80
                && kAscii.of[static_cast<unsigned char>(text[i])] == kOther)
                ++i;
            textEnd = i;
            continue;
        }
        const Unit u = UnitAt(text, i);
        if (u.kind == kWhite) {
            // A run of white space: a cut may fall at its start. Its line breaks (counted
            // past the page's end, when the run goes on beyond it) tell a paragraph's end.
            const std::size_t run = i;
            int lineFeeds = 0;
            while (i < n) {
                const Unit w = UnitAt(text, i);
                if (w.kind != kWhite)
                    break;
                if (text[i] == '\n' && ++lineFeeds == 2 && i >= limit)
                    break;
                i += w.length;
            }
            space = run;
            if (afterMark)
                sentence = run;
            if (lineFeeds >= 2)
                paragraph = run;
            afterMark = afterFullWidthMark = false;
            if (i >= limit)
                break;
            continue;
        }
        if (afterFullWidthMark && u.kind != kClosing)
            sentence = i; // the next sentence starts right after the mark
        if (i >= limit)
            break;
        if (u.kind == kMark) {
            afterMark = true;
            afterFullWidthMark = u.fullWidthMark;
        } else if (u.kind != kClosing) {
            afterMark = afterFullWidthMark = false;
        }
        i += u.length;
        textEnd = i;
    }

    if (limit == n)
        return textEnd;
    if (paragraph > half)
        return paragraph;
    if (sentence > half)
        return sentence;
    if (space > start)
        return space;
    return limit;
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
