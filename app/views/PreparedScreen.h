#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlIncubator>
#include <QQuickItem>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQmlComponent;

namespace views {

// The screen a tap on this screen will most likely push, made ahead while this screen is idle,
// so the push only shows an object that already exists. While `active`, it loads `source` and
// incubates one instance off the critical path (in small steps between frames where the engine
// has an incubation controller), at the size of `view`, the StackView it will be pushed on.
// take() hands the instance over (null while none is ready; the caller then pushes the file as
// before) and gives it to the view: it follows the view's size like a screen the view made
// itself, and it is deleted once the view lets go of it (popped, replaced or cleared).
// Going inactive stops an incubation under way, so nothing is built during the push
// transition; a ready instance waits for the next take.
class PreparedScreen : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged)

public:
    explicit PreparedScreen(QObject *parent = nullptr);
    ~PreparedScreen() override;

    [[nodiscard]] const QUrl &source() const { return m_source; }
    void setSource(const QUrl &source);
    [[nodiscard]] QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);
    [[nodiscard]] bool isActive() const { return m_active; }
    void setActive(bool active);
    [[nodiscard]] bool isReady() const { return m_ready != nullptr; }

    // The ready instance, now the view's to push; null when none is ready.
    Q_INVOKABLE QQuickItem *take();

signals:
    void sourceChanged();
    void viewChanged();
    void activeChanged();
    void readyChanged();

private:
    class Incubator;
    // Asks for a start on the next turn of the event loop, outside the binding or handler
    // that made this screen idle.
    void prepare();
    void start();
    void componentStatusChanged();
    void incubated(QObject *object);
    void stop();
    void drop();
    void followView(QQuickItem *item) const;

    QUrl m_source;
    QPointer<QQuickItem> m_view;
    bool m_active = false;
    QQmlComponent *m_component = nullptr;
    std::unique_ptr<Incubator> m_incubator;
    QPointer<QQuickItem> m_ready;
    QTimer m_start;
};

} // namespace views
