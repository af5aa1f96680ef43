#pragma once

#include "RecordListModel.h"
#include "valueObjects/RecordTypes.h"

namespace views {

// The rows of the Latest information list: author, date and text of each sighting comment, and
// what a screen reader says for the row (the fields that are there, in that order).
class CommentsListModel : public views::RecordListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by LatestInfoController")

public:
    enum Role { AuthorRole = Qt::UserRole + 1, DateRole, CommentRole, SpokenRole };

    explicit CommentsListModel(QObject *parent = nullptr);

    void setList(valueObjects::CommentsListPtr list);
    [[nodiscard]] const valueObjects::CommentsListPtr &list() const { return m_list; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    valueObjects::CommentsListPtr m_list;
};

} // namespace views
