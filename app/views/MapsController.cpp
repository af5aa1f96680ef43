#include "views/MapsController.h"

#include "valueObjects/Countries.h"
#include "views/PictureFileRule.h"

namespace views {

MapsController::MapsController(QObject *parent) : QObject(parent) {}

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
