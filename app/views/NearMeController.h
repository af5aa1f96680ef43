#pragma once

#include "views/NearbySitesModel.h"
#include "model/PositionRequest.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace views {

// The rules of the Countries screen's Near me: shown, it asks for the user's position and
// lists the stored tree's sites that have one, nearest first; a chosen row opens that site's
// Latest information as the Sites screen does. While it waits it is busy; a failure, or a
// tree without a site to measure, is a message.
class NearMeController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    // Why the list is empty; empty while it waits or lists sites.
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    Q_PROPERTY(views::NearbySitesModel *model READ model CONSTANT)

public:
    explicit NearMeController(QObject *parent = nullptr);

    [[nodiscard]] bool shown() const { return m_shown; }
    [[nodiscard]] bool busy() const { return m_position.running(); }
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] NearbySitesModel *model() { return &m_model; }
    [[nodiscard]] model::PositionRequest &positionRequest() { return m_position; }

    // Shows the list and asks for the position (again: the user may have moved).
    Q_INVOKABLE void show();
    // Back to the countries list.
    Q_INVOKABLE void hide();
    // Asks for the position once more, the list staying shown.
    Q_INVOKABLE void locate();
    // The user chose row i: the current country and site become that site's positions in the
    // tree, and its Latest information screen is asked for. A row the list does not hold does
    // nothing.
    Q_INVOKABLE void chooseSite(int row);

signals:
    void shownChanged();
    void stateChanged();
    // Push the Latest information screen with this Sites record.
    void siteChosen(const QVariant &record);

private:
    void located(const model::GeoPoint &position);
    void fill();

    model::PositionRequest m_position;
    NearbySitesModel m_model;
    std::optional<model::GeoPoint> m_from;
    QString m_message;
    bool m_shown = false;
};

} // namespace views
