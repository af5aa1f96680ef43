#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace views {

// Common base of the browsing lists' models: a row count that QML can bind to.
// Derived classes name it in full (views::RecordListModel) so that the QML type registry finds it
// and lint sees its properties.
class RecordListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    [[nodiscard]] int count() const { return rowCount(); }

signals:
    void countChanged();

protected:
    explicit RecordListModel(QObject *parent);

    // Swaps the shown list in one reset; records never change after decoding, and a refreshed
    // tree arrives as a whole new list, so a reset is the only change these models make.
    template <class ListPtr>
    void resetTo(ListPtr &slot, ListPtr list)
    {
        if (slot == list)
            return;
        const int before = rowCount();
        beginResetModel();
        slot = std::move(list);
        endResetModel();
        if (rowCount() != before)
            emit countChanged();
    }

    template <class ListPtr>
    [[nodiscard]] static int sizeOf(const ListPtr &list)
    {
        return list ? static_cast<int>(list->size()) : 0;
    }
};

} // namespace views
