#pragma once

#include <QString>

#include <cstdint>

namespace services::tarvelo {

// How far a gzip-encoded answer may inflate: once more than FreeBytes have come out, no more
// than MaxRatio times the encoded bytes read so far. Deflate cannot pass about 1030:1, which
// only a run of one repeated byte comes near; JSON such as the country tree's inflates 5 to
// 20 times. So a bomb is refused after FreeBytes, whatever its size, and no answer is.
class InflationBound
{
public:
    static constexpr std::uint64_t FreeBytes = std::uint64_t(64) << 20;
    static constexpr std::uint64_t MaxRatio = 1000;

    [[nodiscard]] static bool exceeded(std::uint64_t plainBytes, std::uint64_t encodedBytes)
    {
        return plainBytes > FreeBytes && plainBytes > encodedBytes * MaxRatio;
    }
    [[nodiscard]] static QString error()
    {
        return QStringLiteral("the answer inflates more than %1 times its size").arg(MaxRatio);
    }
};

} // namespace services::tarvelo
