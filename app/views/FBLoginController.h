#pragma once

#include "social/LoginFlow.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace views {

// The Facebook login screen's rules: each time the screen becomes active it asks the social
// network client for a session held for the app; without one it shows the OAuth dialog in a
// fresh web view with the permission list. A session stores its token in UserProxy.Token and
// the screen leaves. A cancelled dialog is offered again once; a second cancel in a row, a
// page that cannot load, a web view that cannot be made or an answer that fails its checks
// show a short message with "Try again" and "Cancel", so no attempt follows another without
// the user's action. A page that makes no progress for a call's time limit counts as a page
// that cannot load, so a silent login server never leaves the screen blank.
class FBLoginController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // "initialising", "loggingIn", "message" or "done"
    Q_PROPERTY(QString stage READ stage NOTIFY stageChanged)
    // Whether the screen shows a web view now; it goes false and true again for each fresh one.
    Q_PROPERTY(bool webViewWanted READ webViewWanted NOTIFY webViewWantedChanged)
    // The address the fresh web view opens: the dialog of the current login.
    Q_PROPERTY(QUrl dialogAddress READ dialogAddress NOTIFY webViewWantedChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    // How many web views this screen has made: one per try at the dialog.
    Q_PROPERTY(int attempts READ attempts NOTIFY webViewWantedChanged)
    // False where no web view can be shown (a window system without graphics, such as the
    // offscreen platform): the screen then shows its message at once.
    Q_PROPERTY(bool webViewPossible READ webViewPossible WRITE setWebViewPossible NOTIFY webViewPossibleChanged)
    // Milliseconds a page of the dialog may load without progress before it counts as a page
    // that cannot load: a call's limit (RequestTimeouts), read for each fresh web view.
    Q_PROPERTY(int pageTimeLimit READ pageTimeLimit NOTIFY webViewWantedChanged)

public:
    // The screen's lifetime is the login's, for posts that wait for it (ShareRecovery).
    explicit FBLoginController(QObject *parent = nullptr);
    ~FBLoginController() override;

    [[nodiscard]] static QStringList permissions();
    [[nodiscard]] QString stage() const { return m_stage; }
    [[nodiscard]] bool webViewWanted() const { return m_webViewWanted; }
    [[nodiscard]] QUrl dialogAddress() const { return m_flow ? m_flow->dialogAddress() : QUrl(); }
    [[nodiscard]] QString message() const { return m_message; }
    [[nodiscard]] int attempts() const { return m_attempts; }
    [[nodiscard]] bool webViewPossible() const { return m_webViewPossible; }
    void setWebViewPossible(bool possible);
    [[nodiscard]] int pageTimeLimit() const;

    // The screen became active: initialise the client, then log in unless a session is held.
    Q_INVOKABLE void activate();
    // The web view went to (or is going to) this address.
    Q_INVOKABLE void addressSeen(const QUrl &address);
    // A page of the dialog could not load.
    Q_INVOKABLE void pageFailed();
    // No web view could be made on this device.
    Q_INVOKABLE void webViewFailed();
    // The message's two buttons.
    Q_INVOKABLE void tryAgain();
    Q_INVOKABLE void cancel();

    // The message texts, for the screen and its tests.
    [[nodiscard]] static QString notLoggedInMessage();
    [[nodiscard]] static QString unreachableMessage();
    [[nodiscard]] static QString noWebViewMessage();
    [[nodiscard]] static QString unconfirmedMessage();

signals:
    void stageChanged();
    void webViewWantedChanged();
    void webViewPossibleChanged();
    void messageChanged();
    // The screen removes itself from its stack.
    void leaveRequested();

private:
    void startLogin();
    void finishWith(const social::SessionRecord &session);
    void showMessage(const QString &text);
    void setStage(const QString &stage);
    void setMessage(const QString &text);
    void setWebViewWanted(bool wanted);

    QPointer<social::LoginFlow> m_flow;
    QString m_stage = QStringLiteral("initialising");
    QString m_message;
    bool m_webViewWanted = false;
    bool m_webViewPossible = true;
    bool m_cancelledBefore = false;
    int m_attempts = 0;
};

} // namespace views
