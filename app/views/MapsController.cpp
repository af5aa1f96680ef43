#include "views/MapsController.h"

#include "model/proxy/CountriesProxy.h"
#include "model/proxy/CurrentProxy.h"
#include "model/proxy/TreeNotice.h"
#include "valueObjects/Countries.h"
#include "valueObjects/Sites.h"
#include "views/PictureFileRule.h"
#include "views/TreeLookup.h"

#include <QFileInfo>

#include <algorithm>

namespace views {

using model::proxy::CurrentProxy;

namespace {

// The bounds file beside a picture: its name with the suffix ".json" instead of the picture's.
QString boundsPathOf(const QUrl &picture)
{
    QString path;
    if (picture.scheme() == QLatin1String("qrc"))
        path = QLatin1Char(':') + picture.path();
    else if (picture.isLocalFile())
        path = picture.toLocalFile();
    else
        return {};
    const QFileInfo info(path);
    const QString base = info.completeSuffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return info.path() + QLatin1Char('/') + base + QStringLiteral(".json");
}

bool sameCountry(const valueObjects::CountriesPtr &a, const valueObjects::CountriesPtr &b)
{
    return a && b && (a == b || (a->index() == b->index() && a->country() == b->country()));
}

// The record's country in the stored tree: at CurrentProxy.CountryIndex when the Sites screen
// opened this one, else wherever the tree holds it (after a refresh the record is an older
// copy); -1 when the tree holds it nowhere.
int positionInTree(const valueObjects::CountryTree &tree, const valueObjects::CountriesPtr &record)
{
    if (!tree || !record)
        return -1;
    const int current = CurrentProxy::CountryIndex();
    if (sameCountry(TreeLookup::countryAt(tree, current), record))
        return current;
    for (std::size_t i = 0; i < tree->size(); ++i) {
        if (sameCountry(tree->at(i), record))
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

MapsController::MapsController(QObject *parent) : QObject(parent), m_pins(this)
{
    // A refresh that lands while the map is shown moves, adds or drops pins.
    connect(&model::proxy::TreeNotice::instance(), &model::proxy::TreeNotice::treeReplaced, this, [this] {
        if (m_bounds)
            placePins();
    });
}

void MapsController::setRecord(const QVariant &record)
{
    auto country = qvariant_cast<valueObjects::CountriesPtr>(record);
    if (country == m_record)
        return;
    m_record = std::move(country);
    emit recordChanged();
}

QString MapsController::countryName() const
{
    return m_record ? m_record->country().toString() : QString();
}

void MapsController::setMapsFolder(const QUrl &folder)
{
    if (folder == m_mapsFolder)
        return;
    m_mapsFolder = folder;
    emit mapsFolderChanged();
}

void MapsController::setScreenWidth(double width)
{
    if (width == m_screenWidth)
        return;
    m_screenWidth = width;
    m_transform.setScreenSize(m_screenWidth, m_screenHeight);
    emit screenSizeChanged();
}

void MapsController::setScreenHeight(double height)
{
    if (height == m_screenHeight)
        return;
    m_screenHeight = height;
    m_transform.setScreenSize(m_screenWidth, m_screenHeight);
    emit screenSizeChanged();
}

void MapsController::showNotice(const QString &text)
{
    m_bounds.reset();
    m_pins.clear();
    m_noticeText = text;
    m_imageVisible = false;
    m_noticeVisible = true;
    m_loading = false;
    m_gesturesAttached = false;
    emit stateChanged();
}

void MapsController::screenActivated()
{
    m_active = true;
    static const valueObjects::Text absent;
    const valueObjects::Text &name = m_record ? m_record->mapURL() : absent;
    switch (PictureFileRule::judge(name)) {
    case PictureFileRule::Verdict::NoName:
        showNotice(tr("There is no map of this country yet."));
        return;
    case PictureFileRule::Verdict::LeavesFolder:
        // The name would reach outside the maps folder; it is treated as naming no map.
        showNotice(tr("The map of this country is not available."));
        return;
    case PictureFileRule::Verdict::Shown:
        break;
    }
    m_mapURL = PictureFileRule::pictureUrl(m_mapsFolder, name);
    if (!PictureFileRule::pictureExists(m_mapURL)) {
        // Not shipped with this build: say so instead of asking the loader for nothing.
        m_mapURL.clear();
        m_loadedURL.clear();
        showNotice(tr("The map of this country could not be loaded."));
        return;
    }
    // A picture without a usable bounds file is shown as before, without pins.
    m_bounds = model::MapBounds::readFile(boundsPathOf(m_mapURL));
    placePins();
    emit transformChanged();
    if (m_mapURL == m_loadedURL) {
        // MapImage still holds this picture from an earlier activation and will not load it
        // again: run the steps of a finished load now so the gestures come back.
        emit stateChanged();
        pictureLoaded();
        return;
    }
    m_loading = true;
    emit stateChanged();
}

void MapsController::screenDeactivated()
{
    m_active = false;
    if (!m_gesturesAttached)
        return;
    m_gesturesAttached = false;
    emit stateChanged();
}

void MapsController::pictureLoaded()
{
    if (m_mapURL.isEmpty())
        return;
    m_loadedURL = m_mapURL;
    m_transform.pictureLoaded(m_screenWidth, m_screenHeight);
    emit transformChanged();
    emit gestureInputRequested();
    m_loading = false;
    m_imageVisible = true;
    m_noticeVisible = false;
    // A load that ends after the user left attaches nothing; the return attaches.
    m_gesturesAttached = m_active;
    emit stateChanged();
}

void MapsController::pictureFailed()
{
    m_loadedURL.clear();
    showNotice(tr("The map of this country could not be loaded."));
}

void MapsController::placePins()
{
    if (!m_bounds) {
        m_pins.clear();
        return;
    }
    const valueObjects::CountryTree tree = model::proxy::CountriesProxy::Countries();
    m_countryPosition = positionInTree(tree, m_record);
    m_pins.place(m_countryPosition < 0 ? nullptr : TreeLookup::sitesAt(tree, m_countryPosition), m_bounds);
}

void MapsController::choosePin(int row)
{
    const MapPinsModel::Pin *pin = m_pins.pinAt(row);
    if (!pin)
        return;
    // The Latest information screen reads the comments at these positions.
    if (m_countryPosition != CurrentProxy::CountryIndex())
        CurrentProxy::setCountryIndex(m_countryPosition);
    CurrentProxy::setSiteIndex(pin->siteIndex);
    emit siteChosen(QVariant::fromValue(pin->record));
}

double MapsController::fitFactor() const
{
    if (!m_bounds)
        return 1;
    const QSizeF picture = m_bounds->pictureSize();
    return std::min(m_transform.width() / picture.width(), m_transform.height() / picture.height());
}

QPointF MapsController::fitOffset() const
{
    if (!m_bounds)
        return {};
    // MapImage keeps the picture's proportions and centres it in its own rectangle.
    const QSizeF shown = m_bounds->pictureSize() * fitFactor();
    return {(m_transform.width() - shown.width()) / 2, (m_transform.height() - shown.height()) / 2};
}

double MapsController::pictureLeft() const { return m_transform.x() + m_transform.scaleX() * fitOffset().x(); }

double MapsController::pictureTop() const { return m_transform.y() + m_transform.scaleY() * fitOffset().y(); }

double MapsController::pictureScaleX() const { return m_transform.scaleX() * fitFactor(); }

double MapsController::pictureScaleY() const { return m_transform.scaleY() * fitFactor(); }

QPointF MapsController::screenPoint(QPointF picturePixel) const
{
    return {pictureLeft() + pictureScaleX() * picturePixel.x(), pictureTop() + pictureScaleY() * picturePixel.y()};
}

void MapsController::zoom(double factorX, double factorY)
{
    if (m_gesturesAttached && m_transform.zoom(factorX, factorY))
        emit transformChanged();
}

void MapsController::pan(double dx, double dy)
{
    if (m_gesturesAttached && m_transform.pan(dx, dy))
        emit transformChanged();
}

} // namespace views
