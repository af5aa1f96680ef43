#pragma once

#include <string>
#include <string_view>

namespace tarvelo::server {

// gzip-framed deflate (RFC 1952) through zlib, for answers compressed once and served many times:
// one gzip member, a large text compressed in pieces on several threads.
class Gzip
{
public:
    // Throws std::runtime_error when zlib fails.
    [[nodiscard]] static std::string compress(std::string_view data, int level = 6);
};

} // namespace tarvelo::server
