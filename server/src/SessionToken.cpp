#include "SessionToken.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

namespace tarvelo::server {

std::string SessionToken::generate()
{
    std::array<unsigned char, kLength / 2> bytes {};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        throw std::runtime_error("the random number generator failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    id.reserve(kLength);
    for (unsigned char b : bytes) {
        id.push_back(kHex[b >> 4]);
        id.push_back(kHex[b & 0x0f]);
    }
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return id;
}

std::string SessionToken::digest(std::string_view sessionId)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> out {};
    unsigned int size = 0;
    if (EVP_Digest(sessionId.data(), sessionId.size(), out.data(), &size, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return std::string(reinterpret_cast<const char *>(out.data()), size);
}

bool SessionToken::digestsEqual(std::string_view a, std::string_view b)
{
    // Digests have a fixed length, so comparing lengths first reveals nothing.
    if (a.size() != b.size() || a.empty())
        return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace tarvelo::server
