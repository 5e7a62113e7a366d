/*
 * Generates repeatable pseudo-random text of lowercase words for the benchmarks, and writes files,
 * creating their folders and ending the program when a write fails.
 */
#include "CorpusGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

std::string GenerateArticle(std::uint64_t bytes, std::uint32_t seed)
{
    // Seed 0 still gives state 1, and a xorshift state that starts nonzero never becomes zero.
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    auto next = [&state]() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    std::string out;
    out.reserve(bytes + 16);
    std::size_t lineLength = 0;
    int linesInParagraph = 0;
    while (out.size() < bytes) {
        // Words have 2 to 10 letters; the text may pass `bytes` by at most one word and two
        // separators.
        const int len = 2 + static_cast<int>(next() % 9);
        for (int i = 0; i < len; ++i)
            out.push_back(static_cast<char>('a' + next() % 26));
        lineLength += static_cast<std::size_t>(len);
        if (lineLength > 70) {
            out.push_back('\n');
            lineLength = 0;
            // Every sixth line break adds a blank line, so each paragraph holds six lines.
            if (++linesInParagraph == 6) {
                out.push_back('\n');
                linesInParagraph = 0;
            }
        } else {
            out.push_back(' ');
            ++lineLength;
        }
    }
    return out;
}

void WriteFile(const std::filesystem::path& file, const std::string& bytes)
{
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        std::exit(1);
    }
}
