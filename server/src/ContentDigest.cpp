#include "ContentDigest.h"

#include <openssl/evp.h>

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
    // One update over them all: OpenSSL's cost per update is far above 32 bytes' hashing.
    std::string joined;
    joined.reserve(parts.size() * sizeof(Bytes));
    for (const Bytes *part : parts)
        joined.append(reinterpret_cast<const char *>(part->data()), part->size());
    return of(joined);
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
