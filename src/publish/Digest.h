#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/HexText.h" // HexText, for the digests in text

namespace leafwright {

class Sha256Engine;

// The SHA-256 of `bytes`: 32 raw bytes.
std::string Sha256(std::string_view bytes);

// Standard base64 with '=' padding; `padded` false leaves the padding off (as OpenSSH shows
// fingerprints).
std::string Base64Encode(std::string_view bytes, bool padded = true);

// The bytes of standard base64 text; false when `text` is not base64.
bool Base64Decode(std::string_view text, std::string& bytes);

// Feeds a file's bytes in pieces and gives the SHA-256 at the end. The first stream loads the
// network module (PublishNetwork.h); when it cannot be loaded the constructor throws PublishError.
class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;

    void Add(const void* data, std::size_t size);
    // The digest of everything added since construction or the last Finish or FinishHex: 32 raw
    // bytes, or in hexadecimal.
    std::string Finish();
    std::string FinishHex();

private:
    std::unique_ptr<Sha256Engine> engine_; // libcrypto's, in the network module
};

} // namespace leafwright
