#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "UiDriver.h"

class QQuickWindow;

namespace tour {

// The start-up measured for the benchmarks (tarvelo-tour --measure): follows the start-up
// from inside the running app and prints one line per milestone on standard output
// ("measure <name> <value>"): the answer handled (or the failure), the Countries list
// filled, a tap on its first row up to the Sites screen's first frame and its filled list,
// then a tap on the first site up to the Latest information screen's first frame and its
// filled list, the longest stall of the UI thread during the start-up, and resident memory.
// Then the app quits. It only watches and taps, as a screen reader user would: the Countries
// tab and then the list's first row, found by their accessible role and name, pressed through
// their accessible press action (which the splash picture does not hold back). A tap comes
// once the screen has settled (what it prepares for the next tap is ready, or a second has
// passed; the wait is reported too), not in the same instant its list appears. Nothing of the
// start-up changes.
class StartupProbe : public QObject
{
    Q_OBJECT

public:
    // Starts watching the app whose root object is `main` in `window`.
    StartupProbe(QObject *main, QQuickWindow *window);

private:
    enum class Step { Answer, Countries, Sites, LatestInfo, Done };
    void tick();
    // Waits for `screen` to be filled and settled, then taps its first row; true once tapped.
    bool tapWhenSettled(QObject *screen, double atMs, const char *prefix);
    void report(const QByteArray &name, double value);
    void reportMemory(const char *when);
    [[nodiscard]] QObject *topOf(int tab) const;
    [[nodiscard]] static bool filled(QObject *screen);
    [[nodiscard]] static bool settled(QObject *screen);

    QPointer<QObject> m_main;
    QPointer<QQuickWindow> m_window;
    UiDriver m_ui;
    QTimer m_ticker;
    QElapsedTimer m_clock;
    qint64 m_lastTickNs = 0;
    double m_longestStallMs = 0;
    double m_filledAtMs = -1;
    double m_tapAtMs = 0;
    QByteArray m_framePrefix; // the tap whose first frame is awaited; empty once seen
    Step m_step = Step::Answer;
    bool m_answerReported = false;
};

} // namespace tour
