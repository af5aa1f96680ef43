/*
 * Joins two sources into one flat list: the rows waiting to be sent, then the stored comments.
 * setPending and setList each replace one source, while rowCount and data combine them by the same
 * rule: a row below the pending count is read from m_pending, any other from the stored list after
 * taking that count off.
 */
#include "views/CommentsListModel.h"

#include "valueObjects/Comments.h"
#include "views/TreeLookup.h"

namespace views {

using namespace valueObjects;

CommentsListModel::CommentsListModel(QObject *parent) : RecordListModel(parent) {}

void CommentsListModel::setList(CommentsListPtr list)
{
    resetTo(m_list, std::move(list));
}

void CommentsListModel::setPending(std::vector<PendingRow> rows)
{
    // The swap can change the number of rows, so it happens inside a model reset, which makes
    // views drop their indexes and read the rows again. countChanged comes after it, so a listener
    // that reads the count gets the new one.
    beginResetModel();
    m_pending = std::move(rows);
    endResetModel();
    emit countChanged();
}

int CommentsListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent has no children. With 2 pending rows and 5 stored
    // comments the count is 7.
    return parent.isValid() ? 0 : sizeOf(m_list) + static_cast<int>(m_pending.size());
}

QVariant CommentsListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int pending = static_cast<int>(m_pending.size());
    if (index.row() < pending) {
        const PendingRow &row = m_pending.at(std::size_t(index.row()));
        switch (role) {
        case AuthorRole:
            return row.author;
        case DateRole:
            return row.date;
        case Qt::DisplayRole:
        case CommentRole:
            return row.title;
        case SpokenRole: {
            QStringList parts;
            // Empty fields are left out so the spoken text has no stray commas: author "Ana", no
            // date and title "Two seen" give "Ana, Two seen".
            for (const QString &part : {row.author, row.date, row.title, row.note})
                if (!part.isEmpty())
                    parts << part;
            return parts.join(QStringLiteral(", "));
        }
        case NoteRole:
            return row.note;
        case ClientIdRole:
            return row.clientId;
        case RefusedRole:
            return row.refused;
        default:
            return {};
        }
    }
    // With 2 pending rows, row 2 is stored comment 0.
    const CommentsPtr record = TreeLookup::elementAt(m_list, index.row() - pending);
    // Every role answers with a text, empty for an absent field, so a recycled row never keeps
    // the text of the comment it showed before.
    if (!record)
        return QString();
    switch (role) {
    case AuthorRole:
        return record->author().toString();
    case DateRole:
        return record->date().toString();
    case Qt::DisplayRole:
    case CommentRole:
        return record->comment().toString();
    // A stored comment has no note or client id and is not refused, so these roles answer with
    // fixed values.
    case NoteRole:
    case ClientIdRole:
        return QString();
    case RefusedRole:
        return false;
    case SpokenRole: {
        QStringList parts;
        for (const QString &part : {record->author().toString(), record->date().toString(), record->comment().toString()})
            if (!part.isEmpty())
                parts << part;
        return parts.join(QStringLiteral(", "));
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> CommentsListModel::roleNames() const
{
    return {{AuthorRole, "author"}, {DateRole, "date"}, {CommentRole, "comment"}, {SpokenRole, "spoken"},
            {NoteRole, "note"}, {ClientIdRole, "clientId"}, {RefusedRole, "refused"}};
}

} // namespace views
