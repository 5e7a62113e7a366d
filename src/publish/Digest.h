#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/HexText.h" // HexText, for the digests in text

namespace leafwright {

// The SHA-256 of `bytes`: 32 raw bytes.
std::string Sha256(std::string_view bytes);

// The HMAC-SHA1 of `bytes` under `key`: 20 raw bytes (the hash of a hashed known_hosts name).
std::string HmacSha1(std::string_view key, std::string_view bytes);

// Standard base64 with '=' padding; `padded` false leaves the padding off (as OpenSSH shows
// fingerprints).
std::string Base64Encode(std::string_view bytes, bool padded = true);

// The bytes of standard base64 text; false when `text` is not base64.
bool Base64Decode(std::string_view text, std::string& bytes);

// Feeds a file's bytes in pieces and gives the SHA-256 at the end, in hexadecimal.
class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;

    void Add(const void* data, std::size_t size);
    // The digest of everything added since construction or the last FinishHex.
    std::string FinishHex();

private:
    void* context_;
};

} // namespace leafwright
