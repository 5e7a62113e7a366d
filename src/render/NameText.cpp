/*
 * Turns one word into page-name text. Pure ASCII is mapped byte by byte. Any other word first has
 * its invalid UTF-8 bytes replaced, is put in NFC form with utf8proc, and is then walked one
 * character at a time: a character is kept whole when its first code point is a letter or digit,
 * and becomes "_" otherwise.
 */
#include "render/NameText.h"

#include <cstdlib>
#include <memory>

#include <utf8proc.h>

#include "base/TextUnits.h"
#include "base/Utf8.h"

namespace {

bool IsAsciiNameByte(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool IsLetterOrDigit(std::int32_t cp)
{
    switch (utf8proc_category(cp)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
        return true;
    default:
        return false;
    }
}

// `text` (valid UTF-8) in NFC form.
std::string Nfc(std::string_view text)
{
    utf8proc_uint8_t* mapped = nullptr;
    const utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
        static_cast<utf8proc_ssize_t>(text.size()), &mapped,
        static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    // utf8proc_map hands back a malloc'd buffer, so owning it here frees it on both the failure
    // and success returns.
    const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(mapped, &std::free);
    // On failure the input, already cleaned of invalid bytes, is used as it stands.
    if (n < 0)
        return std::string(text);
    return std::string(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(n));
}

} // namespace

namespace leafwright {

void AppendNameText(std::string& out, std::string_view word)
{
    bool ascii = true;
    for (const char c : word)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // ASCII is unchanged by NFC, so normalizing is skipped: "a-b.c" becomes "a_b_c".
    if (ascii) {
        for (const char c : word)
            out.push_back(IsAsciiNameByte(c) ? c : '_');
        return;
    }
    // Bytes outside valid UTF-8 become "_" before the form is normalized.
    std::string valid;
    valid.reserve(word.size());
    for (std::size_t i = 0; i < word.size();) {
        const CodePoint c = DecodeUtf8(word, i);
        if (c.value < 0)
            valid.push_back('_');
        else
            valid.append(word.substr(i, c.length));
        i += c.length;
    }
    const std::string text = Nfc(valid);
    for (std::size_t i = 0; i < text.size();) {
        // Only the character's first code point is tested, so a letter's combining marks stay with
        // it.
        const std::size_t end = NextCharacter(text, i);
        if (IsLetterOrDigit(DecodeUtf8(text, i).value))
            out.append(text, i, end - i);
        else
            out.push_back('_');
        i = end;
    }
}

} // namespace leafwright
