#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ProjectSettings.h"
#include "builder/ContentTotals.h" // the totals the window shows beside the content files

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
// `hooks` (each optional) hear of each document before it is converted, and are asked while
// it converts whether to stop (then OperationCancelled is thrown); both are called from the
// reading thread.
struct IntakeHooks {
    std::function<void(const std::filesystem::path& document)> converting;
    std::function<bool()> stopRequested;
};
Content ReadContent(
    const ProjectSettings& settings, const std::filesystem::path& tempFolder, const IntakeHooks& hooks = {});

// Empties `list`, then adds every word of `text` in order: longest runs of bytes other than
// the space (tabs, CR and LF are word bytes).
void SplitWords(std::string_view text, std::vector<std::string>& list);

// The text of a file read into a line list (every line followed by CR LF; the first NUL ends
// it). Throws LeafwrightError naming the file when it can't be opened or read.
std::string ReadFileLinesText(const std::filesystem::path& file);

// Whether a content path is converted by the word processor before it is read.
bool IsWordProcessorDocument(const std::filesystem::path& file);
