#include "content/ContentTotals.h"

#include <climits>
#include <clocale>
#include <optional>
#include <vector>

#include "base/LeafwrightError.h"
#include "base/TextLines.h"
#include "base/TextUnits.h"
#include "content/ContentBlocks.h"
#include "content/PageBreakFilter.h"

namespace fs = std::filesystem;

using leafwright::GroupThousands;
using leafwright::LeafwrightError;

namespace {

// The totals of one file's line-list text, without making it: its characters, and its words.
// The text differs from the decoded file only in its line breaks, which are word characters
// either way, and in a CR LF added after an unterminated last line: a new word when the file
// ends in a separator. The markers of compulsory page breaks are taken out first.
struct TotalsSink {
    leafwright::CharacterCounter characters;
    bool any = false;
    void Text(const char* p, std::size_t n)
    {
        characters.Feed(std::string_view(p, n));
        any = true;
    }
    void Break()
    {
        characters.Feed("\r\n");
        any = true;
    }
};

// The text without markers, to the line stream and the word counter.
struct UnmarkedTotals {
    leafwright::LineStream<TotalsSink>& lines;
    leafwright::WordCounter& words;
    void Text(const char* p, std::size_t n)
    {
        lines.Feed(std::string_view(p, n));
        words.Feed(std::string_view(p, n));
    }
};

struct FileTotals {
    std::uint64_t words = 0;
    std::uint64_t characters = 0;
};

// Throws LeafwrightError when the file can't be read.
FileTotals CountTotals(const fs::path& file, std::string_view marker)
{
    TotalsSink sink;
    leafwright::LineStream<TotalsSink> lines(sink);
    leafwright::WordCounter words;
    UnmarkedTotals unmarked { lines, words };
    const auto hit = [&lines] { lines.Interrupt(); };
    leafwright::PageBreakFilter<UnmarkedTotals, decltype(hit)> filter(marker, unmarked, hit);
    leafwright::TextDecoder decoder;
    leafwright::ReadBlocks(file, decoder, [&](std::string_view piece) {
        if (!piece.empty())
            filter.Text(piece.data(), piece.size());
    });
    filter.Finish();
    lines.Finish();
    return { words.Count() + (sink.any && !words.InWord() ? 1 : 0), sink.characters.Count() };
}

// The totals of a file, or none when it can't be read.
std::optional<FileTotals> CountTotalsOrNothing(const fs::path& file, std::string_view marker = {})
{
    try {
        return CountTotals(file, marker);
    } catch (const LeafwrightError&) {
        return std::nullopt;
    }
}

std::string TotalText(std::uint64_t value, const char* caption)
{
    const std::lconv* lc = std::localeconv();
    std::string text = GroupThousands(
        value, lc && lc->thousands_sep ? lc->thousands_sep : "", lc && lc->grouping ? lc->grouping : "");
    return text + caption;
}

} // namespace

namespace leafwright {

std::uint64_t CountFileWords(const fs::path& file)
{
    return CountTotalsOrNothing(file).value_or(FileTotals {}).words;
}

std::uint64_t CountFileCharacters(const fs::path& file)
{
    return CountTotalsOrNothing(file).value_or(FileTotals {}).characters;
}

ContentTotals CountContentTotals(const std::string& contentFile, std::string_view pageBreak)
{
    const std::string_view marker = leafwright::PageBreakMarker(pageBreak);
    ContentTotals totals;
    for (const fs::path& piece : leafwright::ContentFiles(contentFile)) {
        // Each file is read once for both totals; one that can't be read counts 0.
        const std::optional<FileTotals> file = CountTotalsOrNothing(piece, marker);
        if (!file)
            continue;
        totals.words += file->words;
        totals.characters += file->characters;
    }
    return totals;
}

std::string GroupThousands(std::uint64_t value, std::string_view separator, std::string_view grouping)
{
    const std::string digits = std::to_string(value);
    if (separator.empty() || grouping.empty())
        return digits;
    // Where the separators go, counted from the right.
    std::vector<std::size_t> cuts; // digits to the right of each separator, ascending
    std::size_t done = 0;
    std::size_t g = 0;
    int size = grouping[0];
    while (size > 0 && size != CHAR_MAX && done + static_cast<std::size_t>(size) < digits.size()) {
        done += static_cast<std::size_t>(size);
        cuts.push_back(done);
        if (g + 1 < grouping.size())
            size = grouping[++g];
    }
    std::string out;
    out.reserve(digits.size() + cuts.size() * separator.size());
    std::size_t next = cuts.size();
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const std::size_t right = digits.size() - i;
        if (next > 0 && cuts[next - 1] == right) {
            out.append(separator);
            --next;
        }
        out.push_back(digits[i]);
    }
    return out;
}

std::string TotalWordsText(std::uint64_t words)
{
    return TotalText(words, " total words");
}

std::string TotalCharactersText(std::uint64_t characters)
{
    return TotalText(characters, " total characters");
}

} // namespace leafwright
