#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Helpers shared by the fuzz targets. Each target checks its invariants with FUZZ_CHECK, which
// prints what failed and aborts, so libFuzzer keeps the input as a crash.

#define FUZZ_CHECK(cond, what)                                                                               \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            std::fprintf(stderr, "invariant failed at %s:%d: %s\n", __FILE__, __LINE__, what);               \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

namespace fuzz {

// A folder of this process's own, on a memory file system when there is one (a store's write
// syncs its file, which costs nothing there). Removed when the process ends normally.
const std::filesystem::path& ScratchFolder();

void WriteFile(const std::filesystem::path& file, std::string_view bytes);
std::string ReadFile(const std::filesystem::path& file);

// The text of a line list made from `text`, written independently of the core: lines end at
// CR LF, a lone CR or a lone LF; the first NUL ends the text; every line is followed by CR LF.
std::string LinesText(std::string_view text);

// Every occurrence of `from` (letters A-Z in either case) replaced by `to`, left to right, by a
// plain scan; `to` is never searched again.
std::string ReplaceNoCase(std::string_view text, std::string_view from, std::string_view to);

// Runs of bytes other than the space.
std::vector<std::string> Words(std::string_view text);

std::string Printable(std::string_view bytes);

} // namespace fuzz
