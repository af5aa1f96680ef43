/*
 * Fills the country list from the stored tree shortly after each activation and passes on the row
 * the user picks. screenActivated empties the model and starts the timer, whose callback is fill;
 * a replaced tree calls fill directly.
 */
#include "views/CountriesController.h"

#include "model/proxy/CountriesProxy.h"
#include "model/proxy/CurrentProxy.h"
#include "model/proxy/TreeNotice.h"
#include "views/ScreenLayouts.h"

namespace views {

using model::proxy::CountriesProxy;
using model::proxy::CurrentProxy;

CountriesController::CountriesController(QObject *parent)
    : ScreenController(ScreenLayouts::CountriesTablets, parent), m_model(this), m_fill([this] { fill(); }, this)
{
    // A refresh that lands while the list is shown fills it again from the tree held now.
    connect(&model::proxy::TreeNotice::instance(), &model::proxy::TreeNotice::treeReplaced, this, [this] {
        // While a fill is pending nothing is needed here, since that fill reads the tree held when
        // the timer fires.
        if (m_shown && !m_fill.isPending())
            fill();
    });
}

void CountriesController::applyLayout(views::LayoutSet set)
{
    const CountriesLayout layout = ScreenLayouts::countries(set);
    m_itemScaler = layout.itemScaler;
    m_titleSize = layout.titleSize;
    m_rowTextSize = layout.rowTextSize;
}

void CountriesController::screenActivated()
{
    m_shown = true;
    m_model.setList(nullptr);
    m_fill.start();
    emit fillPendingChanged();
}

void CountriesController::fill()
{
    m_model.setList(CountriesProxy::Countries());
    emit fillPendingChanged();
}

void CountriesController::chooseCountry(int row)
{
    const valueObjects::CountriesPtr record = m_model.recordAt(row);
    if (!record)
        return;
    // The index is stored before the signal, so a directly connected receiver already finds the
    // chosen country set as current.
    CurrentProxy::setCountryIndex(row);
    emit countryChosen(QVariant::fromValue(record));
}

} // namespace views
