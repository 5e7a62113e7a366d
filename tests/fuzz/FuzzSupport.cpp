/*
 * Helpers shared by the fuzz targets: a per-process scratch folder made on first use and removed
 * when the process ends normally, binary file writes and reads checked with FUZZ_CHECK, and plain
 * reference text transforms for models to compare against. Those transforms are line-list text,
 * ASCII case-insensitive replacement, splitting on spaces, and escaping bytes for failure reports.
 */
#include "FuzzSupport.h"

#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace fuzz {

namespace {

    struct Scratch {
        fs::path path;
        // Naming the folder by process id keeps concurrent fuzz processes apart; leftovers from an
        // earlier process with the same id are removed first, and create_directories throws if the
        // folder cannot be made.
        Scratch()
        {
            std::error_code ec;
            const fs::path base
                = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
            path = base / ("leafwright-fuzz-" + std::to_string(::getpid()));
            fs::remove_all(path, ec);
            fs::create_directories(path);
        }
        ~Scratch()
        {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    };

    char Upper(char c)
    {
        // Only ASCII a-z change, so bytes of UTF-8 sequences compare as they stand.
        return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    }

} // namespace

const fs::path& ScratchFolder()
{
    // A function-local static: built on the first call, destroyed at normal exit, which removes
    // the folder.
    static const Scratch scratch;
    return scratch.path;
}

void WriteFile(const fs::path& file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // good() is false if opening or any write failed.
    FUZZ_CHECK(out.good(), "scratch file written");
}

std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    FUZZ_CHECK(in.good(), "scratch file readable");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string LinesText(std::string_view text)
{
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    std::string out;
    std::string line;
    bool pending = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out += line;
            out += "\r\n";
            line.clear();
            pending = false;
            // CR LF counts as one break: "a\r\nb" gives "a\r\nb\r\n", but "a\r\rb" gives
            // "a\r\n\r\nb\r\n".
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line.push_back(c);
            pending = true;
        }
    }
    // A last line with no break still gets CR LF; empty text gives empty output.
    if (pending) {
        out += line;
        out += "\r\n";
    }
    return out;
}

std::string ReplaceNoCase(std::string_view text, std::string_view from, std::string_view to)
{
    if (from.empty())
        return std::string(text);
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        bool match = i + from.size() <= text.size();
        for (std::size_t k = 0; match && k < from.size(); ++k)
            match = Upper(text[i + k]) == Upper(from[k]);
        if (match) {
            out += to;
            // Skipping past the match keeps `to` from being searched again: ("aXa", "xa", "-")
            // gives "a-".
            i += from.size();
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

std::vector<std::string> Words(std::string_view text)
{
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        // Runs of spaces and leading or trailing spaces add no empty words.
        if (c == ' ') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

std::string Printable(std::string_view bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        // The backslash is escaped too, as \x5C, so a literal "\x" in the output always marks an
        // escape.
        if (u >= 32 && u < 127 && c != '\\') {
            out.push_back(c);
        } else {
            out += "\\x";
            out.push_back(hex[u >> 4]);
            out.push_back(hex[u & 15]);
        }
    }
    return out;
}

} // namespace fuzz
