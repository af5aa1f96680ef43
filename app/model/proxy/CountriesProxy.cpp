#include "CountriesProxy.h"

#include "localstore/LocalSharedStore.h"
#include "model/GlobalSettings.h"
#include "model/TestDBData.h"
#include "services/tarvelo/JsonFilter.h"
#include "valueObjects/RecordJson.h"

namespace model::proxy {

namespace {
const QString entry = QString::fromLatin1(CountriesProxy::EntryName);
}

platform::LocalSharedStore &CountriesProxy::OfflineStore()
{
    return platform::LocalSharedStore::open(GlobalSettings::ApplicationID());
}

valueObjects::CountryTree CountriesProxy::Countries()
{
    const valueObjects::CountryTree tree = OfflineStore().read<valueObjects::CountryTree>(
        entry, QStringLiteral("tarvelo: the stored country tree in %1 cannot be read (%2); it counts as empty"),
        [](const std::string &bytes, QString &error) {
            auto decoded = services::tarvelo::JsonFilter::decodeCountries(std::string_view(bytes));
            error = decoded.error;
            return decoded.ok() ? decoded.value : valueObjects::CountryTree();
        });
    return tree ? tree : valueObjects::CountriesList::create();
}

bool CountriesProxy::setCountries(valueObjects::CountryTree tree)
{
    platform::LocalSharedStore &store = OfflineStore();
    if (tree) {
        std::string bytes = valueObjects::RecordJson::writeTree(tree);
        store.set(entry, tree, std::move(bytes));
    } else {
        store.set(entry, {}, std::nullopt);
    }
    // A failed write keeps the tree in memory for this run and says so on standard error;
    // the audit runs all the same.
    const bool written = store.flush();
    TestDBData().TestData(tree ? tree : valueObjects::CountriesList::create());
    return written;
}

} // namespace model::proxy
