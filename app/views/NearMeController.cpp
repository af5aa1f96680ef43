#include "views/NearMeController.h"

#include "model/proxy/CountriesProxy.h"
#include "model/proxy/CurrentProxy.h"
#include "model/proxy/TreeNotice.h"

namespace views {

using model::proxy::CountriesProxy;
using model::proxy::CurrentProxy;

NearMeController::NearMeController(QObject *parent) : QObject(parent), m_model(this)
{
    connect(&m_position, &model::PositionRequest::found, this, &NearMeController::located);
    connect(&m_position, &model::PositionRequest::failed, this,
            [this](model::PositionRequest::Failure, const QString &message) {
                m_message = message;
                emit stateChanged();
            });
    // A refresh that lands while the list is shown measures the new tree from the same place,
    // so a row never stands for a site that moved in the tree.
    connect(&model::proxy::TreeNotice::instance(), &model::proxy::TreeNotice::treeReplaced, this, [this] {
        if (m_shown && m_from)
            fill();
    });
}

void NearMeController::show()
{
    if (!m_shown) {
        m_shown = true;
        emit shownChanged();
    }
    locate();
}

void NearMeController::hide()
{
    if (!m_shown)
        return;
    m_shown = false;
    emit shownChanged();
}

void NearMeController::locate()
{
    if (m_position.running())
        return;
    m_message.clear();
    m_from.reset();
    m_model.setSites({});
    // The answer may come inside start(); the busy state shows until it does.
    emit stateChanged();
    m_position.start();
    emit stateChanged();
}

void NearMeController::located(const model::GeoPoint &position)
{
    m_from = position;
    fill();
}

void NearMeController::fill()
{
    m_model.setSites(model::NearbySites::around(CountriesProxy::Countries(), *m_from));
    m_message = m_model.count() == 0 ? tr("No stored site has a position yet.") : QString();
    emit stateChanged();
}

void NearMeController::chooseSite(int row)
{
    const model::NearbySite *site = m_model.siteAt(row);
    if (!site)
        return;
    CurrentProxy::setCountryIndex(site->countryPosition);
    CurrentProxy::setSiteIndex(site->sitePosition);
    emit siteChosen(QVariant::fromValue(site->record));
}

} // namespace views
