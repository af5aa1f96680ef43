// Which installed picture a name from the server stands for: only files inside its folder.
#include "views/PictureFileRule.h"

#include <QtTest>

using views::PictureFileRule;
// Turns picture names into verdicts and addresses, row by row: an accepted name gives an address
// in the folder, a refused one an empty address. names_data() fills the table; names() runs once
// per row and asks judge(), then pictureUrl(), about the same name. The metatype declaration lets
// a Verdict travel through the table as a QVariant.
Q_DECLARE_METATYPE(PictureFileRule::Verdict)

class TestPictureFileRule : public QObject
{
    Q_OBJECT

private slots:
    void names_data();
    void names();
};

void TestPictureFileRule::names_data()
{
    QTest::addColumn<bool>("absent");
    QTest::addColumn<QString>("name");
    QTest::addColumn<PictureFileRule::Verdict>("verdict");
    QTest::addColumn<QString>("url");

    const QString folder = QStringLiteral("qrc:/Tarvelo/assets/maps/");
    using V = PictureFileRule::Verdict;
    // Absent and empty reach the rule differently, as a default-built Text and as a Text over "",
    // yet share one verdict.
    QTest::newRow("absent") << true << QString() << V::NoName << QString();
    QTest::newRow("empty") << false << "" << V::NoName << QString();
    QTest::newRow("plain file name") << false << "spain.png" << V::Shown << folder + "spain.png";
    QTest::newRow("blank inside the name is encoded")
        << false << "costa rica.png" << V::Shown << folder + "costa%20rica.png";
    QTest::newRow("query and fragment characters stay part of the name")
        << false << "a?b#c.png" << V::Shown << folder + "a%3Fb%23c.png";
    // Unlike the single letter in "C:map.png" below, this longer prefix is accepted, with its
    // colon written as %3A.
    QTest::newRow("a scheme-like prefix stays a file name")
        << false << "http:evil.png" << V::Shown << folder + "http%3Aevil.png";
    QTest::newRow("parent folder") << false << "../secret.png" << V::LeavesFolder << QString();
    QTest::newRow("just dot dot") << false << ".." << V::LeavesFolder << QString();
    // Two dots in a row are refused even here, where they climb nowhere.
    QTest::newRow("dot dot inside the name") << false << "spain..png" << V::LeavesFolder << QString();
    QTest::newRow("subfolder") << false << "europe/spain.png" << V::LeavesFolder << QString();
    QTest::newRow("absolute path") << false << "/etc/passwd" << V::LeavesFolder << QString();
    QTest::newRow("backslash") << false << "..\\boot.ini" << V::LeavesFolder << QString();
    QTest::newRow("drive letter") << false << "C:map.png" << V::LeavesFolder << QString();
    QTest::newRow("absolute drive path") << false << "C:\\maps\\spain.png" << V::LeavesFolder << QString();
    QTest::newRow("url to elsewhere") << false << "https://example.org/x.png" << V::LeavesFolder << QString();
}

void TestPictureFileRule::names()
{
    QFETCH(bool, absent);
    QFETCH(QString, name);

    // Held in a local so the pointer from constData() stays valid through the checks below.
    const QByteArray utf8 = name.toUtf8();
    const valueObjects::Text mapURL = absent ? valueObjects::Text() : valueObjects::Text(utf8.constData());
    QTEST(PictureFileRule::judge(mapURL), "verdict");
    // FullyEncoded keeps the blank as %20, as the table writes it; the default form would show a
    // space and fail the "costa rica.png" row.
    QTEST(PictureFileRule::pictureUrl(QUrl(QStringLiteral("qrc:/Tarvelo/assets/maps/")), mapURL).toString(QUrl::FullyEncoded), "url");
    // A folder given without its closing slash means the same folder.
    QTEST(PictureFileRule::pictureUrl(QUrl(QStringLiteral("qrc:/Tarvelo/assets/maps")), mapURL).toString(QUrl::FullyEncoded), "url");
}

QTEST_APPLESS_MAIN(TestPictureFileRule)
#include "tst_picturefilerule.moc"
