#pragma once

#include "services/tarvelo/TreeSink.h"

#include "localstore/TreePieces.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class LocalSharedStore;
class TreeSplitter;
} // namespace platform

namespace services::tarvelo {
class GzipStream;
}

namespace model {

using services::tarvelo::TreeCounts;
using services::tarvelo::TreeIntakeResult;

// Turns the bytes of a /countries answer, as they arrive, into the offline store's pieces. A
// whole tree is split site by site; each site is decoded once (a malformed one refuses the
// whole answer), counted and audited, and written in batches, so memory stays bounded by a
// batch whatever the tree's size. A changes answer is applied to the tree held when the
// request was sent. The pieces belong to no stored tree until the index is written. One
// intake is fed in order from one thread (the background thread).
class TreeIntake : public services::tarvelo::TreeSink
{
public:
    // `maxPlainBytes` bounds the answer's bytes once inflated; negative: no bound.
    TreeIntake(std::shared_ptr<platform::LocalSharedStore> store, platform::TreeIndex held, QByteArray heldTag,
               bool gzipEncoded, qint64 maxPlainBytes = -1);
    ~TreeIntake() override;
    TreeIntake(const TreeIntake &) = delete;
    TreeIntake &operator=(const TreeIntake &) = delete;

    // The answer's bytes as they came (still encoded). False once the answer is refused.
    bool feed(std::string_view bytes) override;
    // The answer has ended.
    [[nodiscard]] TreeIntakeResult finish() override;

    // The tree held, unchanged ("not modified"): its findings and counts from the store.
    [[nodiscard]] static TreeIntakeResult unchanged(platform::LocalSharedStore &store, platform::TreeIndex held);
    // A whole tree's JSON taken in at once (a tree the app assigns itself, a stored tree of
    // the single-entry form).
    [[nodiscard]] static TreeIntakeResult whole(std::shared_ptr<platform::LocalSharedStore> store, std::string_view json);

    // Bytes of one changes answer kept at most; a whole tree has no such bound.
    static constexpr std::size_t MaxChangesBytes = 64u << 20;

private:
    class Whole;
    bool plain(std::string_view bytes);
    [[nodiscard]] TreeIntakeResult applyChanges();
    bool fail(QString error);

    std::shared_ptr<platform::LocalSharedStore> m_store;
    platform::TreeIndex m_held;
    QByteArray m_heldTag;
    std::unique_ptr<services::tarvelo::GzipStream> m_gzip;
    enum class Shape { Unknown, Whole, Changes } m_shape = Shape::Unknown;
    std::unique_ptr<Whole> m_whole;
    std::string m_changes;
    QString m_error;
    qint64 m_maxPlainBytes;
    qint64 m_plainBytes = 0;
    bool m_tooLarge = false;
};

} // namespace model
