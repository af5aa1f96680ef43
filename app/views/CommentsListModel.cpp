#include "CommentsListModel.h"

#include "TreeLookup.h"
#include "valueObjects/Comments.h"

namespace views {

using namespace valueObjects;

CommentsListModel::CommentsListModel(QObject *parent) : RecordListModel(parent) {}

void CommentsListModel::setList(CommentsListPtr list)
{
    resetTo(m_list, std::move(list));
}

int CommentsListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : sizeOf(m_list);
}

QVariant CommentsListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CommentsPtr record = TreeLookup::elementAt(m_list, index.row());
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
    return {{AuthorRole, "author"}, {DateRole, "date"}, {CommentRole, "comment"}, {SpokenRole, "spoken"}};
}

} // namespace views
