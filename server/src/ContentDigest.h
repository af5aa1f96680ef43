#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::server {

// SHA-256 through OpenSSL, for tags that name an answer by its content: equal content gives
// equal tags in every process and after restarts.
class ContentDigest
{
public:
    using Bytes = std::array<unsigned char, 32>;

    // Throws std::runtime_error when OpenSSL fails.
    [[nodiscard]] static Bytes of(std::string_view bytes);
    // The digest of many digests in turn, as if joined.
    [[nodiscard]] static Bytes ofAll(const std::vector<const Bytes *> &parts);
    // The first 16 bytes in lowercase hex: the text of an entity tag.
    [[nodiscard]] static std::string shortHex(const Bytes &digest);
};

} // namespace tarvelo::server
