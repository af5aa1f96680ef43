#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace shell {

// The app's style sheet (QML singleton "Style"): the families behind the style names
// "Myriad Pro" and "Lotta Script", the named text styles and the shared colours.
class Style : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString myriadPro READ myriadPro CONSTANT)
    Q_PROPERTY(QString lottaScript READ lottaScript CONSTANT)
    // The text styles "MyriadProStyle10" and "MyriadProStyle12".
    Q_PROPERTY(QFont myriadProStyle10 READ myriadProStyle10 CONSTANT)
    Q_PROPERTY(QFont myriadProStyle12 READ myriadProStyle12 CONSTANT)
    Q_PROPERTY(QColor textColor READ textColor CONSTANT)
    Q_PROPERTY(QColor lightTextColor READ lightTextColor CONSTANT)
    Q_PROPERTY(QColor accentColor READ accentColor CONSTANT)
    Q_PROPERTY(QColor barColor READ barColor CONSTANT)
    Q_PROPERTY(QColor barHighlightColor READ barHighlightColor CONSTANT)
    Q_PROPERTY(QColor separatorColor READ separatorColor CONSTANT)
    Q_PROPERTY(QColor rowColor READ rowColor CONSTANT)
    // The keyboard focus ring's outline.
    Q_PROPERTY(QColor focusColor READ focusColor CONSTANT)

public:
    explicit Style(QObject *parent = nullptr);
    static Style *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    [[nodiscard]] QString myriadPro() const;
    [[nodiscard]] QString lottaScript() const;
    [[nodiscard]] QFont myriadProStyle10() const;
    [[nodiscard]] QFont myriadProStyle12() const;
    // A named text style ("MyriadProStyle10", "MyriadProStyle12"); other names give the
    // 12 px style.
    Q_INVOKABLE QFont textStyle(const QString &name) const;
    [[nodiscard]] QColor textColor() const { return QColor(0x2b, 0x24, 0x1c); }
    [[nodiscard]] QColor lightTextColor() const { return QColor(0xfb, 0xf5, 0xe6); }
    [[nodiscard]] QColor accentColor() const { return QColor(0x3d, 0x6b, 0x35); }
    [[nodiscard]] QColor barColor() const { return QColor(0x3b, 0x2a, 0x1a); }
    [[nodiscard]] QColor barHighlightColor() const { return QColor(0x8a, 0xb0, 0x5a); }
    [[nodiscard]] QColor separatorColor() const { return QColor(0x7a, 0x6a, 0x4f); }
    [[nodiscard]] QColor rowColor() const { return QColor(0xfb, 0xf5, 0xe6, 0xd8); }
    [[nodiscard]] QColor focusColor() const { return QColor(0x2f, 0x6e, 0x2a); }
};

} // namespace shell
