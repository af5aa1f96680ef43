#include "views/SitesController.h"

#include "flows/Outbox.h"
#include "flows/OutboxSender.h"
#include "model/proxy/CountriesProxy.h"
#include "model/proxy/CurrentProxy.h"
#include "model/proxy/TreeNotice.h"
#include "valueObjects/Countries.h"
#include "views/ScreenLayouts.h"
#include "views/TreeLookup.h"

namespace views {

using model::proxy::CountriesProxy;
using model::proxy::CurrentProxy;

SitesController::SitesController(QObject *parent)
    : ScreenController(ScreenLayouts::SitesTablets, parent), m_model(this), m_fill([this] { fill(); }, this)
{
    // A refresh that lands while the list is shown fills it again from the tree held now.
    connect(&model::proxy::TreeNotice::instance(), &model::proxy::TreeNotice::treeReplaced, this, [this] {
        if (m_shown && !m_fill.isPending())
            fill();
    });
    // An entry added, sent or refused shows at once.
    connect(&flows::Outbox::instance(), &flows::Outbox::changed, this, [this] {
        if (m_shown && !m_fill.isPending())
            m_model.setPending(PendingRows::sitesOf(CurrentProxy::CountryIndex()));
    });
}

void SitesController::setRecord(const QVariant &record)
{
    auto country = qvariant_cast<valueObjects::CountriesPtr>(record);
    if (country == m_record)
        return;
    m_record = std::move(country);
    emit recordChanged();
}

QString SitesController::countryName() const
{
    return m_record ? m_record->country().toString() : QString();
}

void SitesController::applyLayout(views::LayoutSet set)
{
    const SitesLayout layout = ScreenLayouts::sites(set);
    m_addSiteSkin = layout.addSiteSkin;
    m_itemScaler = layout.itemScaler;
    m_headingSize = layout.headingSize;
    m_rowTextSize = layout.rowTextSize;
}

void SitesController::screenActivated()
{
    m_shown = true;
    m_model.setList(nullptr);
    m_fill.start();
    emit fillPendingChanged();
}

void SitesController::fill()
{
    // The list follows the stored tree at the current position, not the record handed over,
    // so a site added meanwhile shows. A tree that no longer holds that country gives an
    // empty list.
    m_model.setList(TreeLookup::sitesAt(CountriesProxy::Countries(), CurrentProxy::CountryIndex()));
    m_model.setPending(PendingRows::sitesOf(CurrentProxy::CountryIndex()));
    emit fillPendingChanged();
}

void SitesController::sendAgain(const QString &clientId) { flows::OutboxSender::instance().sendAgain(clientId); }

void SitesController::discard(const QString &clientId) { flows::OutboxSender::instance().discard(clientId); }

void SitesController::chooseSite(int row)
{
    const valueObjects::SitesPtr record = m_model.recordAt(row);
    if (!record)
        return;
    CurrentProxy::setSiteIndex(row);
    emit siteChosen(QVariant::fromValue(record));
}

} // namespace views
