#pragma once

#include "views/ScreenController.h"
#include "views/StoreListModel.h"

#include <QUrl>

namespace views {

// The rules of the Store screen: the stored items, read once when the screen is made, its
// layout set (with a set of its own for a "playbook"), and the taps on an item's kinds.
class StoreController : public views::ScreenController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(views::StoreListModel *model READ model CONSTANT)
    Q_PROPERTY(double itemScaler READ itemScaler NOTIFY layoutChanged)
    Q_PROPERTY(int titleSize READ titleSize NOTIFY layoutChanged)
    Q_PROPERTY(QString paragraphStyle READ paragraphStyle NOTIFY layoutChanged)

public:
    // The installed store pictures; the only place a picture is looked up.
    static constexpr const char *PicturesFolder = "qrc:/Tarvelo/assets/storeImages/";

    explicit StoreController(QObject *parent = nullptr);

    [[nodiscard]] StoreListModel *model() { return &m_model; }
    [[nodiscard]] double itemScaler() const { return m_itemScaler; }
    [[nodiscard]] int titleSize() const { return m_titleSize; }
    [[nodiscard]] const QString &paragraphStyle() const { return m_paragraphStyle; }

    // A tap on the group of a kind ("dvd", "book", "pack") of a row: opens the kind's own link,
    // else the item's link, when it is a web address. Returns whether an address was opened;
    // a hidden group, a row the list does not hold or a refused address opens nothing.
    Q_INVOKABLE bool openKind(int row, const QString &kind);

protected:
    void applyLayout(views::LayoutSet set) override;

private:
    StoreListModel m_model;
    double m_itemScaler = 1; // until the layout set is chosen
    int m_titleSize = 32;
    QString m_paragraphStyle = QStringLiteral("MyriadProStyle12");
};

} // namespace views
