#include "views/AddSiteController.h"

#include "flows/FormSummaries.h"
#include "model/GatewayArguments.h"
#include "model/GeoText.h"
#include "model/proxy/CurrentProxy.h"
#include "model/proxy/FBProxy.h"
#include "valueObjects/Countries.h"
#include "views/ScreenLayouts.h"

namespace views {

namespace {
// The draft keeps the position as two texts beside the typed ones, every digit of it.
const QString LatitudeField = QStringLiteral("latitude");
const QString LongitudeField = QStringLiteral("longitude");

QString degreesText(double degrees) { return QString::number(degrees, 'g', 17); }
} // namespace

AddSiteController::AddSiteController(QObject *parent)
    : FormController(flows::FormRules::AddSite, ScreenLayouts::AddSiteTablets,
                     {QStringLiteral("nameTxt"), QStringLiteral("dateTxt"), QStringLiteral("observationTxt"),
                      QStringLiteral("descriptionTxt"), QStringLiteral("locationTxt"), QStringLiteral("authorTxt"),
                      LatitudeField, LongitudeField},
                     parent)
{
    connect(&m_position, &model::PositionRequest::found, this, [this](const model::GeoPoint &position) {
        m_positionMessage.clear();
        setSitePosition(position);
    });
    connect(&m_position, &model::PositionRequest::failed, this,
            [this](model::PositionRequest::Failure, const QString &message) {
                m_positionMessage = message;
                emit positionChanged();
            });
    // Discarding the draft discards its position too.
    connect(this, &FormController::draftChanged, this, [this] {
        if (!hasDraft() && m_sitePosition) {
            m_sitePosition.reset();
            emit positionChanged();
        }
    });
}

QString AddSiteController::positionText() const
{
    return m_sitePosition ? model::GeoText::position(*m_sitePosition) : QString();
}

void AddSiteController::UsePosition()
{
    if (m_position.running())
        return;
    m_positionMessage.clear();
    emit positionChanged();
    m_position.start();
    emit positionChanged();
}

void AddSiteController::clearPosition()
{
    m_positionMessage.clear();
    setSitePosition(std::nullopt);
}

void AddSiteController::setSitePosition(std::optional<model::GeoPoint> position)
{
    m_sitePosition = position;
    fieldEdited(LatitudeField, position ? degreesText(position->latitude) : QString());
    fieldEdited(LongitudeField, position ? degreesText(position->longitude) : QString());
    emit positionChanged();
}

void AddSiteController::restoreDraftPosition()
{
    bool latitudeRead = false;
    bool longitudeRead = false;
    const model::GeoPoint kept{draftText(LatitudeField).toDouble(&latitudeRead),
                               draftText(LongitudeField).toDouble(&longitudeRead)};
    const std::optional<model::GeoPoint> position =
        latitudeRead && longitudeRead && kept.isValid() ? std::optional(kept) : std::nullopt;
    if (position == m_sitePosition)
        return;
    m_sitePosition = position;
    emit positionChanged();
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

void AddSiteController::applyLayout(views::LayoutSet set)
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
    const model::SiteInputs inputs{nameTxt,    dateTxt,   observationTxt, descriptionTxt,
                                   locationTxt, authorTxt, m_sitePosition};
    model::FormDraft::Texts sent{{QStringLiteral("nameTxt"), nameTxt},
                                 {QStringLiteral("dateTxt"), dateTxt},
                                 {QStringLiteral("observationTxt"), observationTxt},
                                 {QStringLiteral("descriptionTxt"), descriptionTxt},
                                 {QStringLiteral("locationTxt"), locationTxt},
                                 {QStringLiteral("authorTxt"), authorTxt}};
    if (m_sitePosition) {
        sent.insert(LatitudeField, degreesText(m_sitePosition->latitude));
        sent.insert(LongitudeField, degreesText(m_sitePosition->longitude));
    }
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
