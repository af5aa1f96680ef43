#include "views/AddInfoController.h"

#include "flows/FormSummaries.h"
#include "model/GatewayArguments.h"
#include "model/proxy/CountriesProxy.h"
#include "model/proxy/FBProxy.h"
#include "valueObjects/Sites.h"
#include "views/ScreenLayouts.h"

namespace views {

AddInfoController::AddInfoController(QObject *parent)
    : FormController(flows::FormRules::AddInfo, ScreenLayouts::AddInfoTablets,
                     {QStringLiteral("dateTxt"), QStringLiteral("observationTxt"), QStringLiteral("authorTxt")}, parent)
{
}

void AddInfoController::setRecord(const QVariant &record)
{
    auto site = qvariant_cast<valueObjects::SitesPtr>(record);
    if (site == m_record)
        return;
    m_record = std::move(site);
    draftEntryChanged();
    emit recordChanged();
}

QString AddInfoController::draftEntry() const
{
    return m_record ? model::FormDraft::informationFormEntry(m_record->index().toString()) : QString();
}

QString AddInfoController::siteName() const
{
    return m_record ? m_record->site().toString() : QString();
}

void AddInfoController::applyLayout(views::LayoutSet set)
{
    const AddInfoLayout layout = ScreenLayouts::addInfo(set);
    setItemScaler(layout.itemScaler);
    m_btnScale = layout.btnScale;
    m_titleSize = layout.titleSize;
    m_headingSize = layout.headingSize;
    m_captionSize = layout.captionSize;
    m_inputSize = layout.inputSize;
}

bool AddInfoController::SubmitComment(const QString &dateTxt, const QString &observationTxt, const QString &authorTxt)
{
    const model::CommentInputs inputs{dateTxt, observationTxt, authorTxt};
    const valueObjects::Text siteIndex = m_record ? m_record->index() : valueObjects::Text();
    const model::FormDraft::Texts sent{{QStringLiteral("dateTxt"), dateTxt},
                                       {QStringLiteral("observationTxt"), observationTxt},
                                       {QStringLiteral("authorTxt"), authorTxt}};
    // The country is looked up in the tree stored when the gateway accepts, before the refresh.
    flows::OutboxEntry entry;
    entry.kind = flows::OutboxEntry::Kind::Comment;
    entry.comment = inputs;
    if (siteIndex.isPresent())
        entry.siteIndex = siteIndex.toString();
    return submit(
        std::move(entry),
        [inputs, site = m_record] {
            model::proxy::FBProxy::setInfo(
                flows::FormSummaries::information(inputs, site, model::proxy::CountriesProxy::Countries()));
        },
        sent);
}

} // namespace views
