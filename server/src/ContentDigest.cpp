#include "ContentDigest.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace tarvelo::server {

ContentDigest::Bytes ContentDigest::of(std::string_view bytes)
{
    Bytes out {};
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &size, EVP_sha256(), nullptr) != 1 || size != out.size())
        throw std::runtime_error("SHA-256 failed");
    return out;
}

ContentDigest::Bytes ContentDigest::ofAll(const std::vector<const Bytes *> &parts)
{
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    for (const Bytes *part : parts) {
        if (EVP_DigestUpdate(context.get(), part->data(), part->size()) != 1)
            throw std::runtime_error("SHA-256 failed");
    }
    Bytes out {};
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(context.get(), out.data(), &size) != 1 || size != out.size())
        throw std::runtime_error("SHA-256 failed");
    return out;
}

std::string ContentDigest::shortHex(const Bytes &digest)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < 16; ++i) {
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0x0f]);
    }
    return hex;
}

} // namespace tarvelo::server
