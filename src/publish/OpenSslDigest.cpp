// The digests that need libcrypto, in the network module (see PublishNetwork.h).
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <new>

#include "publish/PublishNetwork.h"

namespace leafwright {

namespace {

    // Incremental SHA-256 on one EVP context held for the object's whole life.
    class OpenSslSha256 : public Sha256Engine {
    public:
        OpenSslSha256()
            : context_(EVP_MD_CTX_new())
        {
            // Failing to create or set up the context is reported as std::bad_alloc.
            if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1)
                throw std::bad_alloc();
        }

        void Add(const void* data, std::size_t size) override
        {
            EVP_DigestUpdate(context_.get(), data, size);
        }

        std::string Finish() override
        {
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned int length = 0;
            EVP_DigestFinal_ex(context_.get(), digest, &length);
            // The context is set up again after each digest, so the same engine can hash the next
            // input without being rebuilt.
            EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr);
            return std::string(reinterpret_cast<const char*>(digest), length);
        }

    private:
        // Lets unique_ptr release the context with EVP_MD_CTX_free.
        struct Free {
            void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
        };
        std::unique_ptr<EVP_MD_CTX, Free> context_;
    };

} // namespace

std::unique_ptr<Sha256Engine> NewSha256Engine()
{
    return std::make_unique<OpenSslSha256>();
}

std::string HmacSha1(std::string_view key, std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A null return from HMAC is reported as std::bad_alloc; the result is the raw 20-byte SHA-1
    // digest, not text.
    if (!HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest, &length))
        throw std::bad_alloc();
    return std::string(reinterpret_cast<const char*>(digest), length);
}

} // namespace leafwright
