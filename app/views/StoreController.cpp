#include "views/StoreController.h"

#include "model/proxy/StoreProxy.h"
#include "views/LinkOpener.h"
#include "views/ScreenLayouts.h"

namespace views {

StoreController::StoreController(QObject *parent) : ScreenController(ScreenLayouts::StoreTablets, parent), m_model(this)
{
    // Once, for the life of the screen: items stored later show after the next start.
    m_model.setItems(*model::proxy::StoreProxy::StoreItems(), QUrl(QString::fromLatin1(PicturesFolder)));
}

void StoreController::applyLayout(views::LayoutSet set)
{
    const StoreLayout layout = ScreenLayouts::store(set, device() == QLatin1String("playbook"));
    m_itemScaler = layout.itemScaler;
    m_titleSize = layout.titleSize;
    m_paragraphStyle = layout.paragraphStyle;
}

bool StoreController::openKind(int row, const QString &kind)
{
    const StoreItemRow *r = m_model.rowAt(row);
    const std::optional<StoreKind> k = StoreItemRule::kindNamed(kind);
    if (!r || !k || !r->group(*k).shown)
        return false;
    return LinkOpener::openWebAddress(r->target(*k));
}

} // namespace views
