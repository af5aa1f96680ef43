#pragma once

#include <string>
#include <string_view>

namespace tarvelo::server {

// Session ids: making new ones, and the one-way form under which the database keeps them.
class SessionToken
{
public:
    static constexpr std::size_t kLength = 30;

    // 30 lowercase hexadecimal characters from OpenSSL's CSPRNG (RAND_bytes).
    // Throws std::runtime_error when the generator cannot deliver.
    [[nodiscard]] static std::string generate();
    // SHA-256 of the id, 32 raw bytes. Session ids carry 120 random bits, so a plain
    // fast hash is enough to make a leaked database file useless for logging in.
    [[nodiscard]] static std::string digest(std::string_view sessionId);
    // Compares two digests without an early exit, so timing tells nothing about
    // how many leading bytes matched.
    [[nodiscard]] static bool digestsEqual(std::string_view a, std::string_view b);
};

} // namespace tarvelo::server
