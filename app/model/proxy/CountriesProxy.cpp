#include "CountriesProxy.h"

#include "localstore/LocalSharedStore.h"
#include "model/GlobalSettings.h"
#include "model/TestDBData.h"
#include "services/tarvelo/JsonFilter.h"
#include "valueObjects/RecordJson.h"

#include <QDebug>

#include <any>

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
    platform::LocalSharedStore &store = OfflineStore();
    if (const auto *held = std::any_cast<valueObjects::CountryTree>(&store.value(entry)); held && *held)
        return *held;
    if (const std::string *bytes = store.storedBytes(entry)) {
        auto decoded = services::tarvelo::JsonFilter::decodeCountries(std::string_view(*bytes));
        if (decoded.ok() && decoded.value) {
            // Later reads give this very list, as they would after an assignment.
            store.adopt(entry, decoded.value);
            return decoded.value;
        }
        qWarning().noquote() << QStringLiteral("tarvelo: the stored country tree in %1 cannot be read (%2); it counts as empty")
                                    .arg(store.filePath(), decoded.error);
        store.discardStoredBytes(entry);
    }
    return valueObjects::CountriesList::create();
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
