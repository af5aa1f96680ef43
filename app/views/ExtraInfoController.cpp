/*
 * Shows the texts of one site record and sizes them for the chosen layout set. The text getters
 * read m_record on each call and keep no copies, so recordChanged is enough to refresh them all.
 */
#include "views/ExtraInfoController.h"

#include "valueObjects/Sites.h"
#include "views/ScreenLayouts.h"

namespace views {

ExtraInfoController::ExtraInfoController(QObject *parent) : ScreenController(ScreenLayouts::ExtraInfoTablets, parent) {}

void ExtraInfoController::setRecord(const QVariant &record)
{
    // A variant that holds no site record casts to a null pointer, and the getters then answer
    // with empty texts.
    auto site = qvariant_cast<valueObjects::SitesPtr>(record);
    if (site == m_record)
        return;
    m_record = std::move(site);
    emit recordChanged();
}

QString ExtraInfoController::siteName() const
{
    return m_record ? m_record->site().toString() : QString();
}

QString ExtraInfoController::location() const
{
    return m_record ? m_record->location().toString() : QString();
}

QString ExtraInfoController::description() const
{
    return m_record ? m_record->description().toString() : QString();
}

void ExtraInfoController::applyLayout(views::LayoutSet set)
{
    const ExtraInfoLayout layout = ScreenLayouts::extraInfo(set);
    m_itemScaler = layout.itemScaler;
    m_headingSize = layout.headingSize;
    m_captionSize = layout.captionSize;
    m_textSize = layout.textSize;
}

} // namespace views
