// The answer's gzip bytes, small and large (compressed in pieces side by side): one gzip
// member that zlib inflates back to exactly the text.
#include "Gzip.h"

#include <QTest>

#include <zlib.h>

#include <random>

using tarvelo::server::Gzip;

namespace {

// Inflates one gzip member; nothing when the bytes are not exactly one whole member.
std::optional<std::string> inflateMember(const std::string &gzip)
{
    z_stream zs {};
    if (inflateInit2(&zs, 15 + 16) != Z_OK)
        return std::nullopt;
    std::string out;
    char buffer[65536];
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(gzip.data()));
    zs.avail_in = static_cast<uInt>(gzip.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef *>(buffer);
        zs.avail_out = sizeof buffer;
        rc = inflate(&zs, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - zs.avail_out);
    }
    const bool whole = rc == Z_STREAM_END && zs.avail_in == 0;
    inflateEnd(&zs);
    return whole ? std::optional<std::string>(out) : std::nullopt;
}

// JSON-like text with some repetition, as a tree is.
std::string text(std::size_t size)
{
    std::mt19937 random(42);
    static const char *words[] = {"{\"site\":", "\"Doñana\"", ",\"comment\":", "\"two spoonbills at dawn\"", "},", "\"index\":\"",
                                  "17\"", "\\u0000", "\n"};
    std::string out;
    while (out.size() < size)
        out += words[random() % 9];
    out.resize(size);
    return out;
}

} // namespace

class TestServerGzip : public QObject
{
    Q_OBJECT

private slots:
    void inflatesToTheText_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("empty") << qsizetype(0);
        QTest::newRow("small") << qsizetype(1000);
        QTest::newRow("just below two pieces") << qsizetype((2 << 20) - 1);
        QTest::newRow("several pieces") << qsizetype(9 * (1 << 20) + 7);
        QTest::newRow("a 100k tree's size") << qsizetype(27 * (1 << 20));
    }

    void inflatesToTheText()
    {
        QFETCH(qsizetype, size);
        const std::string input = text(std::size_t(size));
        const std::string gzip = Gzip::compress(input);
        QVERIFY(gzip.size() < input.size() / 2 || input.size() < 100);
        const auto back = inflateMember(gzip);
        QVERIFY(back);
        QVERIFY(*back == input);
    }
};

QTEST_GUILESS_MAIN(TestServerGzip)
#include "tst_server_gzip.moc"
