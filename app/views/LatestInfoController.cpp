#include "views/LatestInfoController.h"

#include "flows/Outbox.h"
#include "flows/OutboxSender.h"
#include "model/proxy/CountriesProxy.h"
#include "model/proxy/CurrentProxy.h"
#include "model/proxy/TreeNotice.h"
#include "valueObjects/Countries.h"
#include "valueObjects/Sites.h"
#include "views/ScreenLayouts.h"
#include "views/TreeLookup.h"

namespace views {

using model::proxy::CountriesProxy;
using model::proxy::CurrentProxy;

LatestInfoController::LatestInfoController(QObject *parent)
    : ScreenController(ScreenLayouts::LatestInfoTablets, parent), m_model(this)
{
    // A refresh that lands while the comments are shown fills them again from the tree held now.
    connect(&model::proxy::TreeNotice::instance(), &model::proxy::TreeNotice::treeReplaced, this, [this] {
        if (m_shown)
            showComments();
    });
    // A sighting added, sent or refused shows at once.
    connect(&flows::Outbox::instance(), &flows::Outbox::changed, this, [this] {
        if (m_shown)
            m_model.setPending(PendingRows::commentsOf(m_record ? m_record->index() : valueObjects::Text()));
    });
}

void LatestInfoController::sendAgain(const QString &clientId) { flows::OutboxSender::instance().sendAgain(clientId); }

void LatestInfoController::discard(const QString &clientId) { flows::OutboxSender::instance().discard(clientId); }

void LatestInfoController::setRecord(const QVariant &record)
{
    auto site = qvariant_cast<valueObjects::SitesPtr>(record);
    if (site == m_record)
        return;
    m_record = std::move(site);
    emit recordChanged();
}

QString LatestInfoController::siteName() const
{
    return m_record ? m_record->site().toString() : QString();
}

bool LatestInfoController::offersDetails(const valueObjects::SitesPtr &site)
{
    return site && site->location().isPresent();
}

void LatestInfoController::applyLayout(views::LayoutSet set)
{
    const LatestInfoLayout layout = ScreenLayouts::latestInfo(set);
    m_itemScaler = layout.itemScaler;
    m_btnScale = layout.btnScale;
    m_headingSize = layout.headingSize;
    m_lineSize = layout.lineSize;
    m_rowTextSize = layout.rowTextSize;
}

void LatestInfoController::screenActivated()
{
    m_shown = true;
    showComments();
}

void LatestInfoController::showComments()
{
    // The comments come from the tree stored now (a refresh after adding a comment shows at
    // once), the button from the record handed over; after a refresh the two may differ.
    const valueObjects::CountryTree tree = CountriesProxy::Countries();
    const int countryIndex = CurrentProxy::CountryIndex();
    m_model.setList(TreeLookup::commentsAt(tree, countryIndex, CurrentProxy::SiteIndex()));
    m_model.setPending(PendingRows::commentsOf(m_record ? m_record->index() : valueObjects::Text()));
    const valueObjects::CountriesPtr country = TreeLookup::countryAt(tree, countryIndex);
    m_countryName = country ? country->country().toString() : QString();
    m_extraInfoVisible = offersDetails(m_record);
    emit contentChanged();
}

} // namespace views
