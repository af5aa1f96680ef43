#pragma once

#include "services/tarvelo/HeldTree.h"

namespace model::proxy {

// The offline store's country tree (CountriesProxy) as the data service asks on condition of it
// and takes the tree's answers in against it (TreeIntake).
class HeldCountries : public services::tarvelo::HeldTree
{
public:
    [[nodiscard]] QByteArray entityTag() const override;
    [[nodiscard]] std::optional<platform::TreeIndex> storedIndex() const override;
    [[nodiscard]] MakeSink sinkFor(platform::TreeIndex held, QByteArray heldTag, qint64 maxPlainBytes) const override;
    void readStoredInBackground(QObject *receiver, std::function<void(valueObjects::CountryTree)> done) const override;
    [[nodiscard]] std::function<services::tarvelo::TreeIntakeResult()>
    heldAnswer(valueObjects::CountryTree held, std::optional<platform::TreeIndex> index) const override;
    [[nodiscard]] valueObjects::CountryTree treeOf(const platform::TreeIndex &index) const override;
};

} // namespace model::proxy
