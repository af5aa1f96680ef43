/*
 * Walks a running app from its start through the Countries tab to a LatestInfo screen and prints
 * timings and memory figures as "measure" lines on standard output. A 1 ms timer drives a small
 * state machine: each tick looks at the current step's screen through its properties and returns
 * at once if that screen isn't ready, so waiting never blocks the UI thread. Tap time, fill time
 * and frame prefix carry over between ticks and link a tap to the screen it opens. Reaching the
 * last screen ends the application with exit code 0.
 */
#include "StartupProbe.h"

#include "views/PreparedScreen.h"

#include "memory/ProcessMemory.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextStream>
#include <QVariant>

#include <algorithm>

namespace tour {

namespace {
constexpr int CountriesTab = 1; // the tab bar's second tab, "Countries"
// The longest a tap waits for its screen to settle after the list is filled.
constexpr double SettleLimitMs = 1000;
}

StartupProbe::StartupProbe(QObject *main, QQuickWindow *window) : QObject(main), m_main(main), m_window(window), m_ui(window)
{
    m_clock.start();
    m_lastTickNs = m_clock.nsecsElapsed();
    // A 1 ms timer on the UI thread: any longer gap between two of its ticks is time the
    // thread spent on something else, which the user sees as a frozen screen.
    m_ticker.setTimerType(Qt::PreciseTimer);
    m_ticker.setInterval(1);
    connect(&m_ticker, &QTimer::timeout, this, &StartupProbe::tick);
    m_ticker.start();
    // With a threaded render loop this signal comes from the render thread; passing this as
    // context runs the handler on the probe's own thread, where tick() also changes the prefix.
    if (m_window)
        connect(m_window, &QQuickWindow::frameSwapped, this, [this] {
            if (m_framePrefix.isEmpty())
                return;
            // Clearing the prefix afterwards limits the report to one frame per tap.
            report(m_framePrefix + "first-frame-ms", double(m_clock.nsecsElapsed()) / 1e6 - m_tapAtMs);
            m_framePrefix.clear();
        });
}

void StartupProbe::report(const QByteArray &name, double value)
{
    QTextStream(stdout) << "measure " << name << ' ' << QString::number(value, 'f', 2) << Qt::endl;
}

void StartupProbe::reportMemory(const char *when)
{
    QTextStream(stdout) << "measure rss-" << when << ' ' << platform::ProcessMemory::residentBytes() << Qt::endl;
    QTextStream(stdout) << "measure peak-rss-" << when << ' ' << platform::ProcessMemory::peakResidentBytes() << Qt::endl;
}

QObject *StartupProbe::topOf(int tab) const
{
    const QVariantList stacks = m_main ? m_main->property("tabStacks").toList() : QVariantList();
    QObject *stack = tab < stacks.size() ? stacks[tab].value<QObject *>() : nullptr;
    // A stack that is still busy counts as having no top screen, so nothing is measured or tapped
    // in mid-transition.
    return stack && !stack->property("busy").toBool() ? stack->property("currentItem").value<QObject *>() : nullptr;
}

bool StartupProbe::filled(QObject *screen)
{
    QObject *controller = screen ? screen->property("controller").value<QObject *>() : nullptr;
    auto *model = controller ? controller->property("model").value<QAbstractItemModel *>() : nullptr;
    // An empty list doesn't count as filled, so the walk waits until there is a row to tap.
    return model && !controller->property("fillPending").toBool() && model->rowCount() > 0;
}

bool StartupProbe::settled(QObject *screen)
{
    const auto prepared = screen->findChildren<views::PreparedScreen *>(Qt::FindDirectChildrenOnly);
    // Inactive children don't hold up the tap, and a screen without such children is settled at
    // once.
    return std::all_of(prepared.begin(), prepared.end(), [](const views::PreparedScreen *p) { return !p->isActive() || p->isReady(); });
}

bool StartupProbe::tapWhenSettled(QObject *screen, double atMs, const char *prefix)
{
    // Kept over the ticks until the tap; a negative value means no fill has been seen yet. Filled
    // at 2400 ms and tapped at 2650 ms gives a wait of 250.00.
    if (m_filledAtMs < 0)
        m_filledAtMs = atMs;
    if (!settled(screen) && atMs - m_filledAtMs < SettleLimitMs)
        return false;
    auto *list = screen->property("list").value<QQuickItem *>();
    QAccessibleInterface *row = m_ui.firstRow(list ? QAccessible::queryAccessibleInterface(list) : nullptr);
    // The row's delegate may come a frame after the list's model filled.
    if (!row)
        return false;
    report(QByteArray(prefix) + "wait-ms", atMs - m_filledAtMs);
    m_filledAtMs = -1;
    m_tapAtMs = atMs;
    m_framePrefix = prefix;
    return UiDriver::press(row);
}

void StartupProbe::tick()
{
    const qint64 now = m_clock.nsecsElapsed();
    // The timer's own interval is taken off: ticks at 10 ms and 47 ms make a stall of 36 ms.
    const double gapMs = double(now - m_lastTickNs) / 1e6 - 1.0;
    m_lastTickNs = now;
    const double atMs = double(now) / 1e6;
    if (!m_main)
        return;

    switch (m_step) {
    case Step::Answer: {
        if (gapMs > m_longestStallMs)
            m_longestStallMs = gapMs;
        QObject *startup = m_main->property("startup").value<QObject *>();
        const QString status = startup ? startup->property("status").toString() : QString();
        if (status.isEmpty() || status == QLatin1String("pending"))
            return;
        // Finding and pressing the tab may take several ticks, which all pass here again.
        if (!m_answerReported) {
            report(status == QLatin1String("answered") ? "answered-ms" : "failed-ms", atMs);
            report("longest-stall-ms", m_longestStallMs);
            reportMemory("answered");
            m_answerReported = true;
        }
        if (UiDriver::press(m_ui.find(QAccessible::PageTab, QStringLiteral("Countries"))))
            m_step = Step::Countries;
        return;
    }
    case Step::Countries: {
        QObject *top = topOf(CountriesTab);
        if (!top || top->objectName() != QLatin1String("Countries") || !filled(top))
            return;
        // Must precede tapWhenSettled(), which sets the fill time and so keeps this report from
        // repeating.
        if (m_filledAtMs < 0)
            report("countries-filled-ms", atMs);
        if (tapWhenSettled(top, atMs, "tap-"))
            m_step = Step::Sites;
        return;
    }
    case Step::Sites: {
        QObject *top = topOf(CountriesTab);
        if (!top || top->objectName() != QLatin1String("Sites") || !filled(top))
            return;
        // Counted from the tap on the Countries row, before tapWhenSettled() overwrites that time
        // with the next tap's.
        if (m_filledAtMs < 0)
            report("tap-sites-filled-ms", atMs - m_tapAtMs);
        if (tapWhenSettled(top, atMs, "tap-info-"))
            m_step = Step::LatestInfo;
        return;
    }
    case Step::LatestInfo: {
        QObject *top = topOf(CountriesTab);
        if (!top || top->objectName() != QLatin1String("LatestInfo") || !filled(top))
            return;
        report("tap-info-filled-ms", atMs - m_tapAtMs);
        reportMemory("end");
        m_step = Step::Done;
        m_ticker.stop();
        QCoreApplication::exit(0);
        return;
    }
    case Step::Done:
        return;
    }
}

} // namespace tour
