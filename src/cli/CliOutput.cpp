/*
 * Writes leafwright-cli's lines and messages, turns errors into exit status 2, and formats JSON
 * strings and counted words for its output.
 */
#include "cli/CliOutput.h"

#include "base/Utf8.h"

namespace leafwright::cli {

void PrintLine(std::FILE* stream, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

void PrintMessage(std::FILE* stream, std::string_view text)
{
    PrintLine(stream, std::string(kProgramName) + ": " + std::string(text));
}

int Fail(std::FILE* err, std::string_view message)
{
    PrintMessage(err, message);
    return 2;
}

int UsageError(std::FILE* err, std::string_view why)
{
    PrintMessage(err, why);
    PrintLine(err, "Try 'leafwright-cli --help'.");
    return 2;
}

namespace {

    // The escape of an ASCII character in a JSON string, or nothing when it stands as it is.
    std::string JsonEscape(char c)
    {
        switch (c) {
        case '"':
            return "\\\"";
        case '\\':
            return "\\\\";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        default:
            break;
        }
        if (static_cast<unsigned char>(c) >= 0x20)
            return {};
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned char>(c));
        return buffer;
    }

} // namespace

std::string JsonString(std::string_view text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const CodePoint cp = DecodeUtf8(text, i);
        // A byte that starts no valid code point becomes one U+FFFD, and decoding starts again at
        // the next byte.
        if (cp.value < 0) {
            out.append("\\ufffd");
            ++i;
            continue;
        }
        // A multi-byte character is copied as its UTF-8 bytes without escaping, which JSON allows;
        // only single-byte ASCII goes through JsonEscape.
        if (cp.length > 1) {
            out.append(text.substr(i, cp.length));
            i += cp.length;
            continue;
        }
        const std::string escaped = JsonEscape(text[i]);
        if (escaped.empty())
            out.push_back(text[i]);
        else
            out.append(escaped);
        ++i;
    }
    out.push_back('"');
    return out;
}

std::string Counted(std::size_t count, const std::string& one, const std::string& many)
{
    // Only a count of exactly 1 takes the singular, so 0 gives "0 files".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace leafwright::cli
