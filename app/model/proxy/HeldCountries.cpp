#include "model/proxy/HeldCountries.h"

#include "model/TreeIntake.h"
#include "model/proxy/CountriesProxy.h"
#include "valueObjects/RecordJson.h"

namespace model::proxy {

QByteArray HeldCountries::entityTag() const
{
    return CountriesProxy::EntityTag();
}

std::optional<platform::TreeIndex> HeldCountries::storedIndex() const
{
    return CountriesProxy::StoredIndex();
}

HeldCountries::MakeSink HeldCountries::sinkFor(platform::TreeIndex held, QByteArray heldTag, qint64 maxPlainBytes) const
{
    // The store is the one of the moment the request went out.
    return [store = CountriesProxy::SharedStore(), held = std::move(held), heldTag = std::move(heldTag),
            maxPlainBytes](bool gzipEncoded) -> std::shared_ptr<services::tarvelo::TreeSink> {
        return std::make_shared<TreeIntake>(store, held, heldTag, gzipEncoded, maxPlainBytes);
    };
}

void HeldCountries::readStoredInBackground(QObject *receiver, std::function<void(valueObjects::CountryTree)> done) const
{
    CountriesProxy::readStoredInBackground(receiver, std::move(done));
}

std::function<services::tarvelo::TreeIntakeResult()> HeldCountries::heldAnswer(valueObjects::CountryTree held,
                                                                             std::optional<platform::TreeIndex> index) const
{
    // The audit of a tree in pieces comes from the facts kept beside them; a tree of the
    // single-entry form is cut into pieces now.
    return [store = CountriesProxy::SharedStore(), held = std::move(held), index = std::move(index)] {
        return index ? TreeIntake::unchanged(*store, *index)
                     : TreeIntake::whole(store, valueObjects::RecordJson::writeTree(held));
    };
}

valueObjects::CountryTree HeldCountries::treeOf(const platform::TreeIndex &index) const
{
    return CountriesProxy::TreeOf(index);
}

} // namespace model::proxy
