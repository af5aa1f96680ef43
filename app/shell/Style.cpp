#include "shell/Style.h"

#include "shell/Typefaces.h"

namespace shell {

Style::Style(QObject *parent) : QObject(parent) { Typefaces::install(); }

Style *Style::create(QQmlEngine *, QJSEngine *) { return new Style; }

QString Style::myriadPro() const { return Typefaces::myriadProFamily(); }
QString Style::lottaScript() const { return Typefaces::lottaScriptFamily(); }

QFont Style::myriadProStyle10() const
{
    QFont f(myriadPro());
    f.setPixelSize(10);
    return f;
}

QFont Style::myriadProStyle12() const
{
    QFont f(myriadPro());
    f.setPixelSize(12);
    return f;
}

QFont Style::textStyle(const QString &name) const
{
    return name == QLatin1String("MyriadProStyle10") ? myriadProStyle10() : myriadProStyle12();
}

} // namespace shell
