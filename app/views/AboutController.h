#pragma once

#include "views/ScreenController.h"

#include <QString>

namespace views {

// The About screen's rules: its layout values per display profile (chosen when the screen
// initialises and again at each change of state), the version text and the `booted` flag
// shared by every About screen of the run.
class AboutController : public views::ScreenController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int titleSize READ titleSize NOTIFY layoutChanged)
    Q_PROPERTY(int infoTextSize READ infoTextSize NOTIFY layoutChanged)
    Q_PROPERTY(QString debugTxt READ debugTxt NOTIFY debugTxtChanged)
    Q_PROPERTY(bool booted READ booted NOTIFY bootedChanged)
    Q_PROPERTY(QString offlineNotice READ offlineNotice CONSTANT)

public:
    explicit AboutController(QObject *parent = nullptr);

    [[nodiscard]] int titleSize() const { return m_titleSize; }
    [[nodiscard]] int infoTextSize() const { return m_infoTextSize; }
    [[nodiscard]] QString debugTxt() const { return m_debugTxt; }
    [[nodiscard]] bool booted() const { return s_booted; }
    [[nodiscard]] static QString offlineNotice();
    [[nodiscard]] static QString versionText();

    // Chooses the layout values of the display profile.
    Q_INVOKABLE void SetupLayout() { setupLayout(); }
    // The screen became active: reads the version afresh; returns the state the screen takes
    // now ("About" once booted), or an empty text to keep its state.
    Q_INVOKABLE QString activated();
    // The screen's state changes from `from` to `to`.
    Q_INVOKABLE void stateChanging(const QString &from, const QString &to);

    // Tests start each case from a fresh run.
    static void resetBootedForTest() { s_booted = false; }

signals:
    void debugTxtChanged();
    void bootedChanged();

protected:
    void applyLayout(views::LayoutSet set) override;

private:
    static bool s_booted; // shared by the whole class, for the whole run
    int m_titleSize = 30;
    int m_infoTextSize = 28;
    QString m_debugTxt;
};

} // namespace views
