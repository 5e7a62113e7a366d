#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "content/ContentTotals.h" // the totals the window shows beside the content files

namespace leafwright {

// The form the pages of a build are cut from: the text of the line list (cutting by characters
// or paragraphs) or the words (cutting by words).
enum class ContentForm { Lines, Words };

// What a build reads as its article.
struct ContentSource {
    std::vector<std::filesystem::path> files; // in order (ContentFiles of ContentFile)
    ContentForm form = ContentForm::Lines;
    // The marker of a compulsory page break (PageBreakMarker of PageBreak); empty for none.
    std::string breakMarker;
};

// The article text of a build, in the form its pages are cut from. ReadContent fills only the
// form the build needs, so a large content file is held once: `lines` and `characterCount`
// for ContentForm::Lines, `words` and `wordCount` for ContentForm::Words. Every file is decoded to UTF-8
// first (base/TextDecoding.h); characters and words are those of base/TextUnits.h.
struct Content {
    // Text of ContentLines: every line of every content file, file after file, each line
    // followed by CR LF.
    std::string lines;
    // The number of characters in `lines`.
    std::uint64_t characterCount = 0;
    // ContentWords as one text: the words in order, separated by one or more spaces (or other
    // separators within a line). Within a file, each line's last word carries "<br>", and a
    // non-empty file ends with the word CR LF.
    std::string words;
    // The number of words in `words`.
    std::uint64_t wordCount = 0;
    // Where a compulsory page break's marker (ContentSource::breakMarker) stood: offsets
    // into `lines` or `words` (the form filled), in order, one for each marker, equal where
    // markers stood side by side. The markers themselves are left out of the text and of the
    // counts. A marker is found within a line of a file (it holds no line break), also where
    // the file is read in two blocks; one split between two files is not one, since the text
    // of the line list has a line break between them.
    std::vector<std::size_t> pageBreaks;
    // One line for each file that was not plain UTF-8 ("notes.txt: not UTF-8, read as
    // Windows-1252"), for the warnings.
    std::vector<std::string> notes;
    // The content files that name nothing on disk, in order: skipped, for the build to name.
    std::vector<std::filesystem::path> missing;
};

// Reads every content file of `source`, in order; one that names no existing file is skipped
// and listed in Content::missing. Word-processor documents
// (.doc, .rtf, .docx, .odt, any case) are converted to text first, each in a private folder
// of its own under `tempFolder` (see ConversionFolder), removed afterwards.
// Throws LeafwrightError naming the file when a file exists but can't be read, or a
// conversion fails.
// `hooks` (each optional) hear of each document before it is converted, and are asked while
// it converts whether to stop (then OperationCancelled is thrown); both are called from the
// reading thread.
struct IntakeHooks {
    std::function<void(const std::filesystem::path& document)> converting;
    std::function<bool()> stopRequested;
};
Content ReadContent(
    const ContentSource& source, const std::filesystem::path& tempFolder, const IntakeHooks& hooks = {});

// Empties `list`, then adds every word of `text` in order (base/TextUnits.h: tabs, CR and LF
// are word characters).
void SplitWords(std::string_view text, std::vector<std::string>& list);

// The text of a file, decoded to UTF-8, read into a line list (every line followed by CR LF;
// the first NUL ends it). Throws LeafwrightError naming the file when it can't be opened or read.
std::string ReadFileLinesText(const std::filesystem::path& file);

// Whether a content path is converted by the word processor before it is read.
bool IsWordProcessorDocument(const std::filesystem::path& file);

} // namespace leafwright
