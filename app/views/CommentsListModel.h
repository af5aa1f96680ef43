#pragma once

#include "valueObjects/RecordTypes.h"
#include "views/PendingRows.h"
#include "views/RecordListModel.h"

namespace views {

// The rows of the Latest information list: author, date and text of each sighting comment, and
// what a screen reader says for the row (the fields that are there, in that order). The new
// sightings of the site still waiting to be sent come first, newest first, each with its note.
class CommentsListModel : public views::RecordListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by LatestInfoController")

public:
    enum Role { AuthorRole = Qt::UserRole + 1, DateRole, CommentRole, SpokenRole, NoteRole, ClientIdRole, RefusedRole };

    explicit CommentsListModel(QObject *parent = nullptr);

    void setList(valueObjects::CommentsListPtr list);
    void setPending(std::vector<PendingRow> rows);
    [[nodiscard]] const valueObjects::CommentsListPtr &list() const { return m_list; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    valueObjects::CommentsListPtr m_list;
    std::vector<PendingRow> m_pending;
};

} // namespace views
