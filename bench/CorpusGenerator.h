#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// Deterministic inputs for the benchmarks: the same seed gives the same bytes on every machine.

// Article-like text of about `bytes` bytes: words of 2 to 10 letters, lines of about 70
// characters, an empty line between paragraphs. Lines end in LF.
std::string GenerateArticle(std::uint64_t bytes, std::uint32_t seed = 1);

// Writes `bytes` as the whole of `file`, making its folder; a failure ends the benchmark.
void WriteFile(const std::filesystem::path& file, const std::string& bytes);
