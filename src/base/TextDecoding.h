#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Decodes the bytes of a text file to UTF-8 as they arrive, in pieces of any size:
// - a UTF-8 byte-order mark is dropped; UTF-16 and UTF-32 (either byte order) with their
//   byte-order mark are decoded, a unit that encodes no character (an unpaired surrogate, an
//   odd byte at the end, a value past U+10FFFF) as U+FFFD;
// - otherwise the text is UTF-8, and valid UTF-8 passes through unchanged (without a copy);
//   any byte that is not part of a valid UTF-8 sequence (overlong forms and encoded
//   surrogates included) is read as Windows-1252, its five unassigned bytes as the C1
//   controls, so a Windows-1252 file converts whole.
// The decoded pieces are handed to `sink(std::string_view)`; they never split a code point.
namespace leafwright {

class TextDecoder {
public:
    enum class Encoding { Undecided, Utf8, Utf16LE, Utf16BE, Utf32LE, Utf32BE };

    TextDecoder() = default;
    // A decoder that looks for no byte-order mark: `known` is the encoding (Utf8 for a piece of
    // text that is no file of its own, such as a stored value).
    explicit TextDecoder(Encoding known)
        : encoding_(known)
    {
    }

    template <typename Sink> void Feed(std::string_view bytes, Sink&& sink)
    {
        if (encoding_ == Encoding::Undecided) {
            bytes = Decide(bytes, false);
            if (encoding_ == Encoding::Undecided)
                return;
            if (!head_.empty()) {
                const std::string head = std::move(head_);
                head_.clear();
                Feed(head, sink);
            }
        }
        if (encoding_ == Encoding::Utf8) {
            if (!pending_.empty())
                bytes = CompletePending(bytes, sink);
            while (!bytes.empty()) {
                const std::size_t valid = ValidPrefix(bytes);
                if (valid > 0)
                    sink(bytes.substr(0, valid));
                bytes.remove_prefix(valid);
                if (bytes.empty())
                    break;
                if (IsIncompleteTail(bytes)) {
                    pending_.assign(bytes);
                    break;
                }
                sink(std::string_view(ConvertByte(static_cast<unsigned char>(bytes[0]))));
                bytes.remove_prefix(1);
            }
        } else {
            DecodeWide(bytes, false);
            if (!wide_.empty())
                sink(std::string_view(wide_));
        }
    }

    // The end of the file: what is left over is decoded as the rules say.
    template <typename Sink> void Finish(Sink&& sink)
    {
        if (encoding_ == Encoding::Undecided) {
            Decide({}, true);
            const std::string head = std::move(head_);
            head_.clear();
            Feed(head, sink);
        }
        if (encoding_ == Encoding::Utf8) {
            for (const char c : pending_)
                sink(std::string_view(ConvertByte(static_cast<unsigned char>(c))));
        } else {
            DecodeWide({}, true);
            if (!wide_.empty())
                sink(std::string_view(wide_));
        }
        pending_.clear();
    }

    Encoding encoding() const { return encoding_; }
    // Whether some byte was read as Windows-1252.
    bool readAsWindows1252() const { return windows1252_; }
    // Whether some UTF-16 or UTF-32 unit encoded no character.
    bool replacedBadUnits() const { return badUnits_; }

    // What the decoding of a file did, for a warning; empty when the file was UTF-8 (or
    // UTF-16 or UTF-32 without a fault).
    std::string Note() const;

private:
    std::string_view Decide(std::string_view bytes, bool atEnd);
    template <typename Sink> std::string_view CompletePending(std::string_view bytes, Sink& sink)
    {
        // The pending bytes (a valid start of a sequence) and the next few together.
        const std::size_t take = bytes.size() < 3 ? bytes.size() : 3;
        std::string joined = pending_;
        joined.append(bytes.substr(0, take));
        bool complete = true;
        const std::size_t len = SequenceLength(joined, complete);
        if (len > 0) {
            sink(std::string_view(joined).substr(0, len));
            const std::size_t used = len - pending_.size();
            pending_.clear();
            return bytes.substr(used);
        }
        if (!complete) {
            pending_ = std::move(joined);
            return bytes.substr(take);
        }
        // No sequence: the pending lead byte and its continuation bytes are each invalid.
        for (const char c : pending_)
            sink(std::string_view(ConvertByte(static_cast<unsigned char>(c))));
        pending_.clear();
        return bytes;
    }
    static std::size_t ValidPrefix(std::string_view bytes);
    static bool IsIncompleteTail(std::string_view bytes);
    static std::size_t SequenceLength(std::string_view bytes, bool& complete);
    const std::string& ConvertByte(unsigned char byte);
    void DecodeWide(std::string_view bytes, bool atEnd);

    Encoding encoding_ = Encoding::Undecided;
    std::string head_; // the first bytes, until the byte-order mark is known
    std::string pending_; // bytes of a sequence or unit that the next piece completes
    std::string converted_; // one byte read as Windows-1252
    std::string wide_; // a piece decoded from UTF-16 or UTF-32
    std::uint32_t highSurrogate_ = 0;
    bool windows1252_ = false;
    bool badUnits_ = false;
};

// `bytes` decoded whole by a TextDecoder (of `known` encoding, or deciding by the byte-order
// mark), with its Note.
struct DecodedText {
    std::string text;
    std::string note;
};
DecodedText DecodeText(
    std::string_view bytes, TextDecoder::Encoding known = TextDecoder::Encoding::Undecided);

} // namespace leafwright
