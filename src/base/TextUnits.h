#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Characters and words of UTF-8 text, as a reader counts them.
//
// A character is an extended grapheme cluster of Unicode (a letter with its combining marks,
// an emoji with its modifiers and joiners, a flag), except that CR and LF are always one
// character each: a line break written CR LF is two characters, as it is in ASCII text.
// A byte that is not part of a valid UTF-8 sequence is one character of its own.
//
// Words are separated by white space: the ASCII space, and every Unicode white-space
// character outside ASCII except the no-break spaces U+00A0, U+2007 and U+202F. Tabs, CR,
// LF and the other ASCII controls are word characters, as they always were here: the word
// lists made from line lists depend on it. In text without spaces (Chinese, Japanese,
// Korean) each Han, Hiragana, Katakana or Hangul character starts a word of its own; what
// follows it up to the next space or such character (punctuation, a "<br>") belongs to it.
//
// Runs of ASCII take a fast path throughout.
namespace leafwright {

// Where the character that starts at text[i] ends (i < text.size()).
std::size_t NextCharacter(std::string_view text, std::size_t i);

struct Step {
    std::size_t end; // where the characters stepped over end
    std::uint64_t count; // how many there were: n, or fewer at the end of the text
};

// Steps over up to `n` characters from text[i], a character boundary.
Step StepCharacters(std::string_view text, std::size_t i, std::uint64_t n);

// The longest front of `text` of at most `maxBytes` bytes that ends on a character boundary.
std::string_view CutToBytes(std::string_view text, std::size_t maxBytes);

// Counts characters of a text that arrives in pieces; a character may span two pieces as
// long as no code point is split between them.
class CharacterCounter {
public:
    void Feed(std::string_view text);
    std::uint64_t Count() const { return count_; }

private:
    std::uint64_t count_ = 0;
    std::int32_t previous_ = -1; // the last code point fed, -1 before the first
    std::int32_t state_ = 0; // utf8proc's grapheme state
};

std::uint64_t CountCharacters(std::string_view text);

struct WordSpan {
    std::size_t start;
    std::size_t end;
};

// The next word at or after text[i]; start == text.size() when none is left.
WordSpan NextWord(std::string_view text, std::size_t i);

// The first position at or after text[i] that holds no word separator (text.size() if none).
std::size_t SkipSeparators(std::string_view text, std::size_t i);

// The end of the word that starts at text[start] (which holds no separator).
std::size_t WordEnd(std::string_view text, std::size_t start);

// Whether text[i..end) holds only word separators.
bool IsSeparatorRun(std::string_view text, std::size_t i, std::size_t end);

// Counts words of a text that arrives in pieces that split no code point.
class WordCounter {
public:
    void Feed(std::string_view text);
    std::uint64_t Count() const { return count_; }
    // Whether the text fed so far ends inside a word (false before any text).
    bool InWord() const { return inWord_; }

private:
    std::uint64_t count_ = 0;
    bool inWord_ = false;
};

std::uint64_t CountWords(std::string_view text);

} // namespace leafwright
