#include "views/RecordListModel.h"

namespace views {

RecordListModel::RecordListModel(QObject *parent) : QAbstractListModel(parent) {}

} // namespace views
