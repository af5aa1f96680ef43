// svgrender: renders SVG drawings to PNG/JPEG with Qt Svg and checks their design sizes.
//
// The app shows its art through Qt Svg, so previews, icons and maps are rasterised with the
// same renderer, with the shipped substitute fonts registered under the typeface names that
// the drawings ask for.
//
//   svgrender [--fonts DIR] render IN.svg OUT.(png|jpg) [WIDTH HEIGHT] [--quality Q]
//   svgrender [--fonts DIR] check IN.svg WIDTH HEIGHT [TEXTS]
//       TEXTS: the drawing's text elements in document order, joined by '|'
//   svgrender [--fonts DIR] measure FAMILY SIZE BOLD TEXT   (prints the text's advance width)
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTextStream>
#include <cmath>
#include <cstdio>

namespace {

void registerFonts(const QString &dir)
{
    const QStringList files = QDir(dir).entryList({"*.ttf", "*.otf"}, QDir::Files);
    for (const QString &f : files) {
        if (QFontDatabase::addApplicationFont(QDir(dir).filePath(f)) < 0)
            std::fprintf(stderr, "svgrender: cannot load font %s\n", qPrintable(f));
    }
    // The drawings name the original typefaces; map them onto the shipped free ones.
    QFont::insertSubstitution("Myriad Pro", "Open Sans");
    QFont::insertSubstitution("Lotta Script", "Dancing Script");
}

int render(const QStringList &args)
{
    if (args.size() < 2)
        return 2;
    QSvgRenderer svg(args[0]);
    if (!svg.isValid()) {
        std::fprintf(stderr, "svgrender: invalid SVG %s\n", qPrintable(args[0]));
        return 1;
    }
    QSizeF design = svg.viewBoxF().size();
    QSize size(int(std::ceil(design.width())), int(std::ceil(design.height())));
    int quality = 88;
    for (int i = 2; i < args.size(); ++i) {
        if (args[i] == "--quality" && i + 1 < args.size()) {
            quality = args[++i].toInt();
        } else if (i + 1 < args.size()) {
            size = QSize(args[i].toInt(), args[i + 1].toInt());
            ++i;
        }
    }
    const bool jpeg = args[1].endsWith(".jpg") || args[1].endsWith(".jpeg");
    QImage img(size, jpeg ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    img.fill(jpeg ? Qt::white : Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                         | QPainter::SmoothPixmapTransform);
        svg.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    if (!img.save(args[1], nullptr, jpeg ? quality : -1)) {
        std::fprintf(stderr, "svgrender: cannot write %s\n", qPrintable(args[1]));
        return 1;
    }
    return 0;
}

// Checks that the root element's width, height and viewBox all equal the design size, that
// the drawing avoids what the app's renderer lacks, and optionally which texts it carries.
int check(const QStringList &args)
{
    if (args.size() != 3 && args.size() != 4)
        return 2;
    QFile f(args[0]);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot open\n", qPrintable(args[0]));
        return 1;
    }
    const QString text = QString::fromUtf8(f.readAll());
    const double w = args[1].toDouble();
    const double h = args[2].toDouble();
    QSvgRenderer svg(args[0]);
    int bad = 0;
    auto fail = [&](const char *what) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(args[0]), what);
        ++bad;
    };
    if (!svg.isValid())
        fail("Qt Svg rejects the file");
    const QRectF vb = svg.viewBoxF();
    if (std::abs(vb.width() - w) > 1e-3 || std::abs(vb.height() - h) > 1e-3 || vb.x() != 0
        || vb.y() != 0)
        fail("viewBox differs from the design size");
    const QRegularExpression root("<svg\\b[^>]*>");
    const QString head = root.match(text).captured(0);
    auto attr = [&](const QString &name) {
        const QRegularExpression re("\\s" + name + "=\"([0-9.]+)\"");
        return re.match(head).captured(1).toDouble();
    };
    if (std::abs(attr("width") - w) > 1e-3 || std::abs(attr("height") - h) > 1e-3)
        fail("width/height differ from the design size");
    for (const char *banned : {"<filter", "<style", "<pattern", "<mask", "<clipPath", "<image",
                               "href=\"http", "@import"}) {
        if (text.contains(QLatin1String(banned)))
            fail(qPrintable(QString("uses %1, which the app's renderer lacks or must not load")
                                .arg(banned)));
    }
    if (args.size() == 4) {
        QStringList texts;
        const QRegularExpression textRe("<text\\b[^>]*>([^<]*)</text>");
        for (auto it = textRe.globalMatch(text); it.hasNext();)
            texts << it.next().captured(1);
        const QString found = texts.join('|');
        if (found != args[3]) {
            std::fprintf(stderr, "%s: texts [%s], expected [%s]\n", qPrintable(args[0]),
                         qPrintable(found), qPrintable(args[3]));
            ++bad;
        }
    }
    return bad ? 1 : 0;
}

// Prints the advance width of a text, so that drawings can place text pieces exactly.
int measure(const QStringList &args)
{
    if (args.size() != 4)
        return 2;
    QFont font(args[0]);
    font.setPixelSize(1000);
    font.setBold(args[2] == "1");
    const QFontMetricsF fm(font);
    const double scale = args[1].toDouble() / 1000.0;
    std::printf("%.3f\n", fm.horizontalAdvance(args[3]) * scale);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() >= 2 && args[0] == "--fonts") {
        registerFonts(args[1]);
        args = args.mid(2);
    }
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: svgrender [--fonts DIR] render|check ...\n");
        return 2;
    }
    const QString cmd = args.takeFirst();
    int rc = 2;
    if (cmd == "render")
        rc = render(args);
    else if (cmd == "check")
        rc = check(args);
    else if (cmd == "measure")
        rc = measure(args);
    if (rc == 2)
        std::fprintf(stderr, "usage: svgrender [--fonts DIR] render IN OUT [W H] [--quality Q] | check IN W H\n");
    return rc;
}
