#include "views/AddSiteController.h"

#include "flows/FormSummaries.h"
#include "model/GatewayArguments.h"
#include "model/proxy/CurrentProxy.h"
#include "model/proxy/FBProxy.h"
#include "valueObjects/Countries.h"
#include "views/ScreenLayouts.h"

namespace views {

AddSiteController::AddSiteController(QObject *parent)
    : FormController(flows::FormRules::AddSite, ScreenLayouts::AddSiteTablets,
                     {QStringLiteral("nameTxt"), QStringLiteral("dateTxt"), QStringLiteral("observationTxt"),
                      QStringLiteral("descriptionTxt"), QStringLiteral("locationTxt"), QStringLiteral("authorTxt")},
                     parent)
{
}

QString AddSiteController::draftEntry() const { return model::FormDraft::siteFormEntry(); }

void AddSiteController::setRecord(const QVariant &record)
{
    auto country = qvariant_cast<valueObjects::CountriesPtr>(record);
    if (country == m_record)
        return;
    m_record = std::move(country);
    emit recordChanged();
}

QString AddSiteController::countryName() const
{
    return m_record ? m_record->country().toString() : QString();
}

void AddSiteController::applyLayout(shell::LayoutSet set)
{
    const AddSiteLayout layout = ScreenLayouts::addSite(set);
    setItemScaler(layout.itemScaler);
    m_headingSize = layout.headingSize;
    m_captionSize = layout.captionSize;
    m_inputSize = layout.inputSize;
}

bool AddSiteController::SubmitSite(const QString &nameTxt, const QString &dateTxt, const QString &observationTxt,
                                   const QString &descriptionTxt, const QString &locationTxt,
                                   const QString &authorTxt)
{
    const model::SiteInputs inputs{nameTxt, dateTxt, observationTxt, descriptionTxt, locationTxt, authorTxt};
    const model::FormDraft::Texts sent{{QStringLiteral("nameTxt"), nameTxt},
                                       {QStringLiteral("dateTxt"), dateTxt},
                                       {QStringLiteral("observationTxt"), observationTxt},
                                       {QStringLiteral("descriptionTxt"), descriptionTxt},
                                       {QStringLiteral("locationTxt"), locationTxt},
                                       {QStringLiteral("authorTxt"), authorTxt}};
    // The summary tells what was sent, even if the fields are edited while the call is out.
    flows::OutboxEntry entry;
    entry.kind = flows::OutboxEntry::Kind::Site;
    entry.site = inputs;
    entry.countryPosition = model::proxy::CurrentProxy::CountryIndex();
    return submit(std::move(entry),
                  [inputs, country = m_record] {
                      model::proxy::FBProxy::setSite(flows::FormSummaries::site(inputs, country));
                  },
                  sent);
}

} // namespace views
