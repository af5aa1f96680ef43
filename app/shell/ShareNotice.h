#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace shell {

// Main.qml's side of the recovery of refused posts (model::proxy::ShareRecovery): says when the
// login screen is wanted on the current tab, and holds the notice of entries not shared.
class ShareNotice : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY textChanged)

public:
    explicit ShareNotice(QObject *parent = nullptr);

    [[nodiscard]] QString text() const;
    [[nodiscard]] bool shown() const { return !text().isEmpty(); }

    Q_INVOKABLE void dismiss();

signals:
    // Push the login screen now, from the handler.
    void loginRequested();
    void textChanged();
};

} // namespace shell
