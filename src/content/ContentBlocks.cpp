/*
 * Reads a file block by block through a decoder until its first NUL, and splits a "|"-separated
 * list of content files.
 */
#include "content/ContentBlocks.h"

#include <memory>

#include "base/InputFile.h"
#include "base/TextLines.h"

namespace fs = std::filesystem;

namespace leafwright {

namespace {

    constexpr std::size_t kBlockSize = std::size_t { 256 } * 1024;

} // namespace

void ReadBlocks(
    const fs::path& file, TextDecoder& decoder, const std::function<void(std::string_view)>& piece)
{
    InputFile in(file);
    bool ended = false;
    const auto decoded = [&](std::string_view text) {
        if (ended)
            return;
        // With no NUL, nul is npos and substr(0, npos) keeps the whole piece. After a NUL,
        // anything else the decoder emits is dropped.
        const std::size_t nul = text.find('\0');
        piece(text.substr(0, nul));
        ended = nul != std::string_view::npos;
    };
    const auto buffer = std::make_unique_for_overwrite<char[]>(kBlockSize);
    for (;;) {
        const std::size_t got = in.ReadSome(buffer.get(), kBlockSize);
        if (got == 0)
            break;
        decoder.Feed(std::string_view(buffer.get(), got), decoded);
        if (ended)
            return;
    }
    // Flushes what the decoder still holds. A NUL that ended the text returns earlier and skips
    // this.
    decoder.Finish(decoded);
}

std::vector<std::filesystem::path> ContentFiles(std::string_view value)
{
    std::vector<std::filesystem::path> files;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = value.find('|', start);
        // With no bar left, the rest of the value is taken; for example, "a| |b" gives a and b,
        // with the blank middle piece dropped.
        const std::string_view piece = value.substr(start, bar == std::string_view::npos ? bar : bar - start);
        if (!IsBlank(piece))
            files.emplace_back(std::string(piece));
        if (bar == std::string_view::npos)
            return files;
        start = bar + 1;
    }
}

} // namespace leafwright
