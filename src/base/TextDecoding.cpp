/*
 * Turns file bytes into UTF-8 text, choosing the encoding from a byte-order mark when none is
 * known. DecodeText runs one decoder over the whole input through Feed and Finish, then takes
 * Note, which reports whether bytes were read as Windows-1252 or bad units were replaced. Decide
 * holds the first bytes in head_ until four are in or the input ends. DecodeWide turns UTF-16 or
 * UTF-32 units into UTF-8, carrying a split unit in pending_ and a high surrogate in
 * highSurrogate_ from one call to the next.
 */
#include "base/TextDecoding.h"

#include "base/Utf8.h"

namespace leafwright {

std::string TextDecoder::Note() const
{
    // When both flags are set, only the Windows-1252 reading is reported.
    if (windows1252_)
        return "not UTF-8, read as Windows-1252";
    if (badUnits_)
        return "units that encode no character, read as U+FFFD";
    return {};
}

DecodedText DecodeText(std::string_view bytes, TextDecoder::Encoding known)
{
    TextDecoder decoder(known);
    DecodedText decoded;
    decoded.text.reserve(bytes.size());
    const auto append = [&decoded](std::string_view piece) { decoded.text.append(piece); };
    decoder.Feed(bytes, append);
    decoder.Finish(append);
    decoded.note = decoder.Note();
    return decoded;
}

std::string_view TextDecoder::Decide(std::string_view bytes, bool atEnd)
{
    // Up to four bytes are held until the byte-order mark is known.
    std::string_view view = bytes;
    // A first piece shorter than four bytes is buffered, and later pieces join head_; e.g. pieces
    // of 2 and 3 bytes leave 5 in head_ before the mark is tested.
    if (!head_.empty() || (bytes.size() < 4 && !atEnd)) {
        head_.append(bytes);
        view = head_;
        if (view.size() < 4 && !atEnd)
            return {};
    }
    const auto starts = [&](std::string_view mark) { return view.substr(0, mark.size()) == mark; };
    std::size_t skip = 0;
    using namespace std::string_view_literals;
    if (starts("\xEF\xBB\xBF"sv)) {
        encoding_ = Encoding::Utf8, skip = 3;
    } else if (starts("\xFF\xFE\x00\x00"sv)) {
        encoding_ = Encoding::Utf32LE, skip = 4;
    } else if (starts("\x00\x00\xFE\xFF"sv)) {
        encoding_ = Encoding::Utf32BE, skip = 4;
    } else if (starts("\xFF\xFE"sv)) {
        encoding_ = Encoding::Utf16LE, skip = 2;
    } else if (starts("\xFE\xFF"sv)) {
        encoding_ = Encoding::Utf16BE, skip = 2;
    } else {
        // Without a mark the text is taken as UTF-8 and nothing is skipped.
        encoding_ = Encoding::Utf8;
    }
    // When bytes were held, the mark is cut from head_ and an empty view returned; the rest stays
    // in head_.
    if (!head_.empty()) {
        head_.erase(0, skip);
        return {};
    }
    return bytes.substr(skip);
}

std::size_t TextDecoder::SequenceLength(std::string_view bytes, bool& complete)
{
    return Utf8SequenceLength(bytes, 0, complete);
}

std::size_t TextDecoder::ValidPrefix(std::string_view bytes)
{
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    for (;;) {
        i = AsciiRunEnd(bytes, i);
        if (i == n)
            return n;
        bool complete = true;
        const std::size_t len = Utf8SequenceLength(bytes, i, complete);
        // The scan stops at the first byte that starts no valid complete sequence; e.g. "ab"
        // followed by a lone lead byte returns 2.
        if (len == 0)
            return i;
        i += len;
    }
}

bool TextDecoder::IsIncompleteTail(std::string_view bytes)
{
    bool complete = true;
    // True only for a sequence cut short by the end of the bytes, not for a malformed one.
    return Utf8SequenceLength(bytes, 0, complete) == 0 && !complete;
}

const std::string& TextDecoder::ConvertByte(unsigned char byte)
{
    // Sets the flag Note reports; the returned text is overwritten by the next call.
    windows1252_ = true;
    converted_.clear();
    AppendUtf8(converted_, Windows1252(byte));
    return converted_;
}

void TextDecoder::DecodeWide(std::string_view bytes, bool atEnd)
{
    wide_.clear();
    const bool is32 = encoding_ == Encoding::Utf32LE || encoding_ == Encoding::Utf32BE;
    const bool little = encoding_ == Encoding::Utf16LE || encoding_ == Encoding::Utf32LE;
    const std::size_t unit = is32 ? 4 : 2;
    std::string joined;
    // The bytes of a unit split across pieces are joined with the new piece before decoding.
    if (!pending_.empty()) {
        joined = std::move(pending_);
        pending_.clear();
        joined.append(bytes);
        bytes = joined;
    }
    // A 2-byte unit yields at most 3 UTF-8 bytes, and a 4-byte unit at most 4.
    wide_.reserve(bytes.size() * 3 / 2 + 8);
    const auto bad = [&] {
        badUnits_ = true;
        AppendUtf8(wide_, 0xFFFD);
    };
    std::size_t i = 0;
    for (; i + unit <= bytes.size(); i += unit) {
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < unit; ++k) {
            // The most significant byte comes first, taken from the unit's end when little-endian;
            // e.g. UTF-16LE bytes 41 00 give 0x0041.
            const auto b = static_cast<unsigned char>(bytes[i + (little ? unit - 1 - k : k)]);
            v = (v << 8) | b;
        }
        if (is32) {
            if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
                bad();
            else
                AppendUtf8(wide_, static_cast<std::int32_t>(v));
            continue;
        }
        if (highSurrogate_ != 0) {
            // A low surrogate after a high one joins it: 0xD83D then 0xDE00 gives 0x10000 + (0x3D
            // << 10) + 0x200 = 0x1F600.
            if (v >= 0xDC00 && v <= 0xDFFF) {
                AppendUtf8(wide_,
                    static_cast<std::int32_t>(0x10000 + ((highSurrogate_ - 0xD800) << 10) + (v - 0xDC00)));
                highSurrogate_ = 0;
                continue;
            }
            // The unpaired high surrogate becomes U+FFFD, and the current unit is then decoded on
            // its own.
            highSurrogate_ = 0;
            bad();
        }
        if (v >= 0xD800 && v <= 0xDBFF)
            highSurrogate_ = v;
        else if (v >= 0xDC00 && v <= 0xDFFF)
            bad();
        else
            AppendUtf8(wide_, static_cast<std::int32_t>(v));
    }
    pending_.assign(bytes.substr(i));
    // At the end, a high surrogate still waiting and leftover bytes too few for a unit each give
    // one U+FFFD.
    if (atEnd) {
        if (highSurrogate_ != 0)
            bad();
        highSurrogate_ = 0;
        if (!pending_.empty())
            bad();
        pending_.clear();
    }
}

} // namespace leafwright
