#pragma once

#include "views/MapPinsModel.h"
#include "views/MapTransform.h"
#include "valueObjects/RecordTypes.h"
#include "views/MapTransform.h"

#include <QObject>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace views {

// The rules of the Maps screen: which picture the country's mapURL names inside the maps
// folder (or the notice instead), zoom and pan of the loaded picture, the gesture
// handlers, attached once the picture has loaded and detached when the screen stops being active,
// and the pins of the country's sites, placed by the bounds file beside the picture.
class MapsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The Countries record the screen was opened with.
    Q_PROPERTY(QVariant record READ record WRITE setRecord NOTIFY recordChanged)
    Q_PROPERTY(QString countryName READ countryName NOTIFY recordChanged)
    // The installed maps folder; pictures are looked up only inside it.
    Q_PROPERTY(QUrl mapsFolder READ mapsFolder WRITE setMapsFolder NOTIFY mapsFolderChanged)
    // The picture's location; empty until an activation names a picture.
    Q_PROPERTY(QUrl mapURL READ mapURL NOTIFY stateChanged)
    Q_PROPERTY(bool imageVisible READ imageVisible NOTIFY stateChanged)
    Q_PROPERTY(bool noticeVisible READ noticeVisible NOTIFY stateChanged)
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool gesturesAttached READ gesturesAttached NOTIFY stateChanged)
    // The screen's size (W, H); bound by the screen.
    Q_PROPERTY(double screenWidth READ screenWidth WRITE setScreenWidth NOTIFY screenSizeChanged)
    Q_PROPERTY(double screenHeight READ screenHeight WRITE setScreenHeight NOTIFY screenSizeChanged)
    // Geometry of MapImage: left and top edges of the scaled picture, its scales and its
    // unscaled size. The screen draws the image at (imageX, imageY) scaled from its top left corner.
    Q_PROPERTY(double imageX READ imageX NOTIFY transformChanged)
    Q_PROPERTY(double imageY READ imageY NOTIFY transformChanged)
    Q_PROPERTY(double imageScaleX READ imageScaleX NOTIFY transformChanged)
    Q_PROPERTY(double imageScaleY READ imageScaleY NOTIFY transformChanged)
    Q_PROPERTY(double imageWidth READ imageWidth NOTIFY transformChanged)
    Q_PROPERTY(double imageHeight READ imageHeight NOTIFY transformChanged)
    // The pins of the sites with a position on the picture (none without its bounds file).
    Q_PROPERTY(views::MapPinsModel *pins READ pins CONSTANT)
    // Where a pixel of the picture is on the screen, zoom and pan included:
    // (pictureLeft + pictureScaleX * x, pictureTop + pictureScaleY * y) in the map area.
    Q_PROPERTY(double pictureLeft READ pictureLeft NOTIFY transformChanged)
    Q_PROPERTY(double pictureTop READ pictureTop NOTIFY transformChanged)
    Q_PROPERTY(double pictureScaleX READ pictureScaleX NOTIFY transformChanged)
    Q_PROPERTY(double pictureScaleY READ pictureScaleY NOTIFY transformChanged)

public:
    static constexpr const char *DefaultMapsFolder = "qrc:/Tarvelo/assets/maps/";

    explicit MapsController(QObject *parent = nullptr);

    [[nodiscard]] QVariant record() const { return QVariant::fromValue(m_record); }
    void setRecord(const QVariant &record);
    [[nodiscard]] QString countryName() const;
    [[nodiscard]] const QUrl &mapsFolder() const { return m_mapsFolder; }
    void setMapsFolder(const QUrl &folder);
    [[nodiscard]] const QUrl &mapURL() const { return m_mapURL; }
    [[nodiscard]] bool imageVisible() const { return m_imageVisible; }
    [[nodiscard]] bool noticeVisible() const { return m_noticeVisible; }
    [[nodiscard]] const QString &noticeText() const { return m_noticeText; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool gesturesAttached() const { return m_gesturesAttached; }
    [[nodiscard]] double screenWidth() const { return m_screenWidth; }
    void setScreenWidth(double width);
    [[nodiscard]] double screenHeight() const { return m_screenHeight; }
    void setScreenHeight(double height);
    [[nodiscard]] double imageX() const { return m_transform.x(); }
    [[nodiscard]] double imageY() const { return m_transform.y(); }
    [[nodiscard]] double imageScaleX() const { return m_transform.scaleX(); }
    [[nodiscard]] double imageScaleY() const { return m_transform.scaleY(); }
    [[nodiscard]] double imageWidth() const { return m_transform.width(); }
    [[nodiscard]] double imageHeight() const { return m_transform.height(); }
    [[nodiscard]] MapPinsModel *pins() { return &m_pins; }
    [[nodiscard]] double pictureLeft() const;
    [[nodiscard]] double pictureTop() const;
    [[nodiscard]] double pictureScaleX() const;
    [[nodiscard]] double pictureScaleY() const;
    // The point of the map area where a pixel of the picture is shown now.
    [[nodiscard]] QPointF screenPoint(QPointF picturePixel) const;

    // The screen became active: names the picture and starts loading it, or shows the notice
    // when the record names no picture, or one outside the maps folder.
    Q_INVOKABLE void screenActivated();
    // The screen stopped being active: the gesture handlers are detached.
    Q_INVOKABLE void screenDeactivated();
    // MapImage finished loading the picture: it takes the screen's size, gestures switch on.
    Q_INVOKABLE void pictureLoaded();
    // MapImage could not load or decode the picture.
    Q_INVOKABLE void pictureFailed();
    // Gesture events; ignored while the handlers are detached.
    Q_INVOKABLE void zoom(double factorX, double factorY);
    Q_INVOKABLE void pan(double dx, double dy);
    // The user chose the pin at this row: remembers the site's position, as choosing it in the
    // Sites list does, and asks for its Latest information screen. A row without a pin does nothing.
    Q_INVOKABLE void choosePin(int row);

signals:
    void recordChanged();
    void mapsFolderChanged();
    void stateChanged();
    void screenSizeChanged();
    void transformChanged();
    // Switch the app's touch input to gesture recognition.
    void gestureInputRequested();
    // Push the Latest information screen with this Sites record.
    void siteChosen(const QVariant &record);

private:
    void showNotice(const QString &text);
    void placePins();
    // The factor and offsets at which MapImage fits the picture into its unscaled size.
    [[nodiscard]] double fitFactor() const;
    [[nodiscard]] QPointF fitOffset() const;

    valueObjects::CountriesPtr m_record;
    QUrl m_mapsFolder{QString::fromLatin1(DefaultMapsFolder)};
    QUrl m_mapURL;
    QUrl m_loadedURL; // the picture MapImage holds, so a return to the screen re-attaches at once
    MapTransform m_transform;
    std::optional<model::MapBounds> m_bounds; // of the picture mapURL names
    MapPinsModel m_pins;
    int m_countryPosition = -1; // where the record's country is in the stored tree
    QString m_noticeText;
    double m_screenWidth = 0;
    double m_screenHeight = 0;
    bool m_imageVisible = false;
    bool m_noticeVisible = false;
    bool m_loading = false;
    bool m_gesturesAttached = false;
    bool m_active = false;
};

} // namespace views
