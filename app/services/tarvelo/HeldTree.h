#pragma once

#include "services/tarvelo/TreeIntakeResult.h"
#include "services/tarvelo/TreeSink.h"
#include "valueObjects/RecordTypes.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace services::tarvelo {

// The country tree the app holds, as the data service needs it: to ask for the tree on
// condition that it changed (the tag and the pieces held), to take an answer in against it and
// to hand the tree an answer stands for to the caller. The holder of the app's tree implements
// it; the service itself keeps no tree. Every call but the jobs it returns is made on the
// service's thread.
class HeldTree
{
public:
    virtual ~HeldTree() = default;

    // The entity tag of the tree held; empty when none is held or it is to be fetched whole.
    [[nodiscard]] virtual QByteArray entityTag() const = 0;
    // The pieces the tree held is made of; nothing when it is not held in pieces.
    [[nodiscard]] virtual std::optional<platform::TreeIndex> storedIndex() const = 0;
    // Makes the sink of one answer once its headers tell whether it is gzip encoded.
    using MakeSink = std::function<std::shared_ptr<TreeSink>(bool gzipEncoded)>;
    // What makes the sink of one answer: for a whole tree, or for the changes since `held`
    // (named by `heldTag`; both empty when no changes were asked for). `maxPlainBytes` bounds
    // the inflated bytes; negative: no bound. Asked for when the request goes out.
    [[nodiscard]] virtual MakeSink sinkFor(platform::TreeIndex held, QByteArray heldTag, qint64 maxPlainBytes) const = 0;
    // Reads the tree held with anything heavy on the background thread; `done` gets it (null
    // when none is held or readable) on the receiver's thread, unless the receiver is gone.
    virtual void readStoredInBackground(QObject *receiver, std::function<void(valueObjects::CountryTree)> done) const = 0;
    // The job, for the background thread, that makes the tree held (`held`, in the pieces of
    // `index` when it has them) the answer to a "not modified".
    [[nodiscard]] virtual std::function<TreeIntakeResult()> heldAnswer(valueObjects::CountryTree held,
                                                                       std::optional<platform::TreeIndex> index) const = 0;
    // The tree a taken-in answer stands for; null when its pieces cannot be read.
    [[nodiscard]] virtual valueObjects::CountryTree treeOf(const platform::TreeIndex &index) const = 0;
};

} // namespace services::tarvelo
