#pragma once

#include <QObject>

namespace model::proxy {

// Tells the screens that another country tree is now held (a refresh landed behind them), so
// that a list already shown is filled again from it.
class TreeNotice : public QObject
{
    Q_OBJECT

public:
    [[nodiscard]] static TreeNotice &instance();

signals:
    void treeReplaced();

private:
    TreeNotice() = default;
};

} // namespace model::proxy
