#include "views/PreparedScreen.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlIncubationController>

namespace views {

class PreparedScreen::Incubator : public QQmlIncubator
{
public:
    Incubator(PreparedScreen *owner, IncubationMode mode) : QQmlIncubator(mode), m_owner(owner) {}

protected:
    void statusChanged(Status status) override
    {
        if (status == Ready)
            m_owner->incubated(object());
        else if (status == Error)
            m_owner->incubated(nullptr);
    }

private:
    PreparedScreen *m_owner;
};

PreparedScreen::PreparedScreen(QObject *parent) : QObject(parent)
{
    m_start.setSingleShot(true);
    m_start.setInterval(0);
    connect(&m_start, &QTimer::timeout, this, &PreparedScreen::start);
}

// A waiting instance is a child object and goes with this one.
PreparedScreen::~PreparedScreen()
{
    stop();
}

void PreparedScreen::setSource(const QUrl &source)
{
    if (source == m_source)
        return;
    stop();
    drop();
    delete m_component;
    m_component = nullptr;
    m_source = source;
    emit sourceChanged();
    prepare();
}

void PreparedScreen::setView(QQuickItem *view)
{
    if (view == m_view)
        return;
    stop();
    drop();
    m_view = view;
    emit viewChanged();
    prepare();
}

void PreparedScreen::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged();
    if (m_active)
        prepare();
    else
        stop();
}

void PreparedScreen::prepare()
{
    if (m_active && !m_ready && !m_incubator && m_view && !m_source.isEmpty())
        m_start.start();
}

void PreparedScreen::start()
{
    if (!m_active || m_ready || m_incubator || !m_view || m_source.isEmpty())
        return;
    QQmlEngine *engine = qmlEngine(m_view);
    if (!engine)
        return;
    if (!m_component) {
        m_component = new QQmlComponent(engine, m_source, QQmlComponent::Asynchronous, this);
        connect(m_component, &QQmlComponent::statusChanged, this, &PreparedScreen::componentStatusChanged);
    }
    if (m_component->isLoading())
        return;
    if (!m_component->isReady()) {
        qWarning().noquote() << "PreparedScreen:" << m_component->errorString();
        return;
    }
    // Without an incubation controller nothing would drive an asynchronous incubation: the
    // instance is then made in one go, still only while this screen is idle.
    const bool stepped = engine->incubationController() != nullptr;
    m_incubator = std::make_unique<Incubator>(this, stepped ? QQmlIncubator::Asynchronous : QQmlIncubator::Synchronous);
    // Made at the view's size, so nothing is laid out again when it is pushed.
    m_incubator->setInitialProperties({{QStringLiteral("width"), m_view->width()}, {QStringLiteral("height"), m_view->height()}});
    // In the view's context, as the view makes the screens pushed on it by file.
    QQmlContext *context = qmlContext(m_view);
    m_component->create(*m_incubator, context ? context : engine->rootContext());
}

void PreparedScreen::componentStatusChanged()
{
    if (m_component && !m_component->isLoading())
        start();
}

void PreparedScreen::incubated(QObject *object)
{
    // Called from within the incubator: it is released on the next turn of the event loop.
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        if (object)
            object->deleteLater();
        else if (m_incubator)
            for (const QQmlError &error : m_incubator->errors())
                qWarning().noquote() << "PreparedScreen:" << error.toString();
        QMetaObject::invokeMethod(this, [this] { m_incubator.reset(); }, Qt::QueuedConnection);
        return;
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setParent(this);
    followView(item);
    m_ready = item;
    QMetaObject::invokeMethod(this, [this] { m_incubator.reset(); }, Qt::QueuedConnection);
    emit readyChanged();
}

void PreparedScreen::followView(QQuickItem *item) const
{
    // A screen the view makes itself fills the view and follows its size; so does this one.
    QQuickItem *view = m_view;
    connect(view, &QQuickItem::widthChanged, item, [item, view] { item->setWidth(view->width()); });
    connect(view, &QQuickItem::heightChanged, item, [item, view] { item->setHeight(view->height()); });
}

QQuickItem *PreparedScreen::take()
{
    QQuickItem *item = m_ready;
    if (!item || !m_view)
        return nullptr;
    m_ready = nullptr;
    // The view owns it from now on; once the view lets it go (the screen is popped, replaced or
    // the stack cleared) its parent item is reset, and the screen is done with.
    item->setParent(m_view);
    connect(item, &QQuickItem::parentChanged, item, [item](QQuickItem *parent) {
        if (!parent)
            item->deleteLater();
    });
    emit readyChanged();
    // The next one is prepared when this screen is idle again.
    prepare();
    return item;
}

void PreparedScreen::stop()
{
    m_start.stop();
    // A ready incubator has handed its instance over and is released on its own.
    if (m_incubator && m_incubator->isLoading()) {
        m_incubator->clear();
        m_incubator.reset();
    }
}

void PreparedScreen::drop()
{
    if (m_ready) {
        m_ready->deleteLater();
        m_ready = nullptr;
        emit readyChanged();
    }
}

} // namespace views
