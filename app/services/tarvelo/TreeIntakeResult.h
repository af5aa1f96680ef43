#pragma once

#include "localstore/TreePieces.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

namespace services::tarvelo {

// How much of a tree there is.
struct TreeCounts
{
    std::uint64_t countries = 0;
    std::uint64_t sites = 0;
    std::uint64_t comments = 0;
};

// What one answer of /countries became: the whole tree it makes, as pieces of the offline
// store, with the audit's lines and the counts of that whole tree.
struct TreeIntakeResult
{
    enum class Kind { Whole, Changes, Unchanged };
    Kind kind = Kind::Whole;
    QString error; // not empty: the answer is refused and the stored tree stays as it is
    bool tooLarge = false; // refused for its size, or for inflating too far (the error says which)
    platform::TreeIndex index;
    QList<QByteArray> findings;
    TreeCounts counts;

    [[nodiscard]] bool ok() const { return error.isEmpty(); }
    // Every piece the tree is made of.
    [[nodiscard]] std::vector<std::int64_t> pieces() const;
};

} // namespace services::tarvelo
