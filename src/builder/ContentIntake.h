#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/ProjectSettings.h"

// The article text of a build, in the form its pages are cut from. ReadContent fills only the
// form the build needs, so a large content file is held once: `lines` when the settings cut
// by characters (ContentType 0), `words` and `wordCount` when they cut by words.
struct Content {
    // Text of ContentLines: every line of every content file, file after file, each line
    // followed by CR LF.
    std::string lines;
    // ContentWords as one text: the words in order, separated by one or more spaces
    // (a word is a longest run of bytes other than the space). Within a file, each line's
    // last word carries "<br>", and a non-empty file ends with the word CR LF.
    std::string words;
    // The number of words in `words`.
    std::uint64_t wordCount = 0;
};

// Reads every content file named by settings.ContentFile (pieces joined by "|"), in order.
// Pieces that are blank or name no existing file are skipped. Word-processor documents
// (.doc, .rtf, .docx, .odt, any case) are converted to text first, each in a private folder
// of its own under `tempFolder` (see ConversionFolder), removed afterwards.
// Throws LeafwrightError naming the file when a file exists but can't be read, or a
// conversion fails.
Content ReadContent(const ProjectSettings& settings, const std::filesystem::path& tempFolder);

// Empties `list`, then adds every word of `text` in order: longest runs of bytes other than
// the space (tabs, CR and LF are word bytes).
void SplitWords(std::string_view text, std::vector<std::string>& list);

// The text of a file read into a line list (every line followed by CR LF; the first NUL ends
// it). Throws LeafwrightError naming the file when it can't be opened or read.
std::string ReadFileLinesText(const std::filesystem::path& file);

// The file's words as SplitWords finds them in the text of its line list; 0 when unreadable.
std::uint64_t CountFileWords(const std::filesystem::path& file);

// The length of the text of the file's line list; 0 when unreadable.
std::uint64_t CountFileCharacters(const std::filesystem::path& file);

struct ContentTotals {
    std::uint64_t words = 0;
    std::uint64_t characters = 0;
};

// The totals of a ContentFile value: every piece that is not blank counts, untrimmed, read as
// plain text whatever its kind; a blank value counts 0.
ContentTotals CountContentTotals(const std::string& contentFile);

// "12,345 total words" and "12,345 total characters", with the locale's thousands separator.
std::string TotalWordsText(std::uint64_t words);
std::string TotalCharactersText(std::uint64_t characters);

// `value` in decimal with `separator` between its groups of digits, counted from the right;
// `grouping` in the form of the C locale's (each byte one group's size, the last repeated;
// 0, a negative value or CHAR_MAX ends the grouping). An empty separator or grouping gives
// the plain digits.
std::string GroupThousands(std::uint64_t value, std::string_view separator, std::string_view grouping);

// Whether a content path is converted by the word processor before it is read.
bool IsWordProcessorDocument(const std::filesystem::path& file);

// Converts a word-processor document to plain UTF-8 text (no byte-order mark) at `target`,
// replacing any earlier file, through LibreOffice running headless. Throws LeafwrightError
// naming the document and the reason: soffice missing, the document not loading, no answer in
// time.
void ConvertDocumentToText(const std::filesystem::path& source, const std::filesystem::path& target);
