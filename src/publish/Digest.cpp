/*
 * Provides one-shot SHA-256 and standard base64 encoding and decoding. The hashing is handed to an
 * engine made by the loaded publish network module, and Sha256 is a stream fed once and finished.
 */
#include "publish/Digest.h"

#include "publish/PublishNetwork.h"

namespace leafwright {

std::string Sha256(std::string_view bytes)
{
    Sha256Stream stream;
    stream.Add(bytes.data(), bytes.size());
    return stream.Finish();
}

namespace {
    constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

    int Base64Value(char c)
    {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    }
} // namespace

std::string Base64Encode(std::string_view bytes, bool padded)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Each full group of three bytes packs into 24 bits and comes out as four 6-bit digits: "Man"
    // (0x4D 0x61 0x6E) gives "TWFu".
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16
            | static_cast<unsigned char>(bytes[i + 1]) << 8 | static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(kBase64[v >> 18 & 63]);
        out.push_back(kBase64[v >> 12 & 63]);
        out.push_back(kBase64[v >> 6 & 63]);
        out.push_back(kBase64[v & 63]);
    }
    // One or two leftover bytes fill the top of a zero-padded group: one byte yields two digits
    // and "==", two bytes yield three digits and "=".
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2)
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out.push_back(kBase64[v >> 18 & 63]);
        out.push_back(kBase64[v >> 12 & 63]);
        if (rest == 2)
            out.push_back(kBase64[v >> 6 & 63]);
        if (padded)
            out.append(rest == 1 ? "==" : "=");
    }
    return out;
}

bool Base64Decode(std::string_view text, std::string& bytes)
{
    // Every trailing '=' is dropped, however many there are, so padded and unpadded text both
    // decode.
    while (!text.empty() && text.back() == '=')
        text.remove_suffix(1);
    bytes.clear();
    unsigned v = 0;
    int bits = 0;
    for (const char c : text) {
        const int d = Base64Value(c);
        if (d < 0)
            return false;
        v = v << 6 | static_cast<unsigned>(d);
        bits += 6;
        // Once eight bits are buffered the top byte goes out; v keeps shifting left and loses its
        // high bits, which does no harm because only the bits below `bits` plus eight are ever
        // read.
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>(v >> bits & 255));
        }
    }
    // Whole groups leave 0, 2 or 4 bits over; a single trailing digit leaves 6, so five digits
    // give three bytes and then false.
    return bits < 6;
}

Sha256Stream::Sha256Stream()
    : engine_(LoadPublishNetwork().newSha256())
{
}

Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::Add(const void* data, std::size_t size)
{
    engine_->Add(data, size);
}

std::string Sha256Stream::Finish()
{
    return engine_->Finish();
}

std::string Sha256Stream::FinishHex()
{
    return HexText(Finish());
}

} // namespace leafwright
