// GET /metrics on the metrics listener: every line parses as the Prometheus text format,
// counters follow the requests made, histograms are cumulative, and the public listener
// does not serve it.
#include "server/RawSocket.h"
#include "server/ServerProcess.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Fetches the metrics text over HTTP, parses it strictly and compares the numbers with requests
// made just before. scrape does the fetching, and parse turns each sample line into a Sample and
// stops at the first bad line, so a Scrape with an error holds incomplete samples. All tests share
// one server process and its counters keep growing, so the tests mostly compare a scrape from
// before with one from after. The exact count of whole rebuilds in everyLineInTheFormat depends on
// that test running first.
struct Sample
{
    QString name;
    QMap<QString, QString> labels;
    double value = 0;
};

// A scrape, parsed line by line; `error` names the first line that breaks the format.
struct Scrape
{
    QHash<QString, QString> types; // family -> counter, gauge, histogram
    // Families whose HELP line has been read. Together with types it lets parse insist that both
    // lines come before the first sample.
    QSet<QString> helped;
    QList<Sample> samples;
    QString error;

    // The value of the one sample with that name and those labels (all of them), or NaN.
    double value(const QString &name, const QMap<QString, QString> &labels = {}) const
    {
        // Labels are compared as whole maps: asking with route alone does not find a sample that
        // has route and status.
        for (const Sample &s : samples) {
            if (s.name == name && s.labels == labels)
                return s.value;
        }
        // NaN makes every > and >= comparison false, so a missing sample fails such a check
        // without a test of its own.
        return std::nan("");
    }
};

// The family a sample belongs to: a histogram's lines carry a suffix.
QString familyOf(const QString &name, const QHash<QString, QString> &types)
{
    // The suffix is dropped only if the rest is a known histogram; a counter whose own name ends
    // in _count keeps it. This depends on the TYPE line having been read before the sample.
    for (const char *suffix : { "_bucket", "_sum", "_count" }) {
        if (name.endsWith(QLatin1String(suffix))) {
            const QString base = name.chopped(int(qstrlen(suffix)));
            if (types.value(base) == QLatin1String("histogram"))
                return base;
        }
    }
    return name;
}

// Eats the text from the left, one pair at a time: from route="/countries",status="200" the first
// match takes route and its comma, the second takes status up to the end. Empty text is valid and
// gives no labels. On failure, labels keeps the pairs read so far.
bool parseLabels(QString text, QMap<QString, QString> &labels)
{
    // Inside a value a backslash may only precede another backslash, a quote or an n, and a bare
    // quote ends the value. A comma after the last pair is accepted.
    static const QRegularExpression one(QStringLiteral("^([a-zA-Z_][a-zA-Z0-9_]*)=\"((?:[^\"\\\\\\n]|\\\\[\\\\\"n])*)\"(,|$)"));
    while (!text.isEmpty()) {
        const auto m = one.match(text);
        // A label name given twice is refused; the insert below would silently replace the first
        // value.
        if (!m.hasMatch() || labels.contains(m.captured(1)))
            return false;
        QString value = m.captured(2);
        value.replace(QLatin1String("\\n"), QLatin1String("\n")).replace(QLatin1String("\\\""), QLatin1String("\""));
        value.replace(QLatin1String("\\\\"), QLatin1String("\\"));
        labels.insert(m.captured(1), value);
        text = text.mid(m.capturedLength());
    }
    return true;
}

Scrape parse(const QByteArray &body)
{
    Scrape out;
    // Stricter than a general comment: a line with # that is neither HELP nor TYPE, or has nothing
    // after the family name, is an error.
    static const QRegularExpression comment(QStringLiteral("^# (HELP|TYPE) ([a-zA-Z_:][a-zA-Z0-9_:]*) (.+)$"));
    // The label part runs to the last closing brace, so braces inside a label value do no harm.
    // Just one word may follow it, so a line with a timestamp after the value is refused.
    static const QRegularExpression sample(QStringLiteral("^([a-zA-Z_:][a-zA-Z0-9_:]*)(?:\\{(.*)\\})? (\\S+)$"));
    if (!body.endsWith('\n'))
        out.error = QStringLiteral("no newline at the end");
    // The final newline is cut off so that split does not give an empty last line. A blank line
    // anywhere else stays, fails the sample pattern and is reported.
    const QList<QByteArray> lines = body.chopped(body.endsWith('\n') ? 1 : 0).split('\n');
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromUtf8(raw);
        // Catches the missing newline found before the loop and errors in comment lines, which do
        // not leave the loop themselves.
        if (!out.error.isEmpty())
            break;
        if (line.startsWith(QLatin1Char('#'))) {
            const auto m = comment.match(line);
            if (!m.hasMatch()) {
                out.error = line;
            } else if (m.captured(1) == QLatin1String("HELP")) {
                out.helped.insert(m.captured(2));
            } else {
                static const QSet<QString> kinds { QStringLiteral("counter"), QStringLiteral("gauge"), QStringLiteral("histogram") };
                // Kinds outside the three are refused, and so is a second TYPE line for the same
                // family.
                if (!kinds.contains(m.captured(3)) || out.types.contains(m.captured(2)))
                    out.error = line;
                out.types.insert(m.captured(2), m.captured(3));
            }
            continue;
        }
        const auto m = sample.match(line);
        Sample s;
        bool number = false;
        if (m.hasMatch()) {
            s.name = m.captured(1);
            const QString value = m.captured(3);
            s.value = value == QLatin1String("+Inf") ? INFINITY : value.toDouble(&number);
            number = number || value == QLatin1String("+Inf");
        }
        // If the line did not match, the name is empty and so is the family; the condition below
        // tests the match first. parseLabels also runs inside that condition and fills s.labels on
        // the way.
        const QString family = familyOf(s.name, out.types);
        // A sample comes after its family's HELP and TYPE.
        if (!m.hasMatch() || !number || !parseLabels(m.captured(2), s.labels) || !out.types.contains(family)
            || !out.helped.contains(family)) {
            out.error = line;
            break;
        }
        out.samples << s;
    }
    return out;
}

} // namespace

class TestServerMetrics : public QObject
{
    Q_OBJECT

private:
    ServerProcess m_server;
    QString m_session;
    int m_metricsPort = 0;

    // A wrong status or content type is put into error as well, so callers have one place to look
    // for any failure. The content type must match to the letter, version and charset included.
    Scrape scrape()
    {
        QUrl u = m_server.url(QStringLiteral("/metrics"));
        u.setPort(m_metricsPort);
        const auto reply = m_server.get(u);
        if (reply.status != 200 || reply.contentType != "text/plain; version=0.0.4; charset=utf-8") {
            Scrape failed;
            failed.error = QStringLiteral("answered %1, %2").arg(reply.status).arg(QString::fromLatin1(reply.contentType));
            return failed;
        }
        return parse(reply.body);
    }

    // The fields for signing in only; rebuildsCounted adds the site name and country to them.
    amf::Value account() const
    {
        amf::Value arg = amf::Value::object();
        arg.set("sessionId", amf::Value::string(m_session.toStdString()));
        arg.set("userId", amf::Value::string("1"));
        return arg;
    }

private slots:
    void initTestCase()
    {
        m_session = m_server.addAccount(QStringLiteral("1"));
        QVERIFY(!m_session.isEmpty());
        QVERIFY(m_server.start(/*sampleData=*/true, { QStringLiteral("--metrics-listen"), QStringLiteral("127.0.0.1:0") }));
        // Port 0 in the listen address lets the system pick a free port, so the real number can be
        // asked for only once the server runs.
        m_metricsPort = m_server.metricsPort();
        QVERIFY(m_metricsPort > 0);
        QVERIFY(m_metricsPort != m_server.port());
    }

    void cleanupTestCase() { QCOMPARE(m_server.stop(), 0); }

    void everyLineInTheFormat()
    {
        // One of each kind of answer first, so that every family has samples.
        QCOMPARE(m_server.get(m_server.countriesUrl(QStringLiteral("1"), m_session)).status, 200);
        QCOMPARE(m_server.get(m_server.url(QStringLiteral("/nowhere"))).status, 404);
        const Scrape s = scrape();
        QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
        const QMap<QString, QString> families {
            { QStringLiteral("tarvelo_build_info"), QStringLiteral("gauge") },
            { QStringLiteral("tarvelo_http_requests_total"), QStringLiteral("counter") },
            { QStringLiteral("tarvelo_http_request_duration_seconds"), QStringLiteral("histogram") },
            { QStringLiteral("tarvelo_http_response_bytes_total"), QStringLiteral("counter") },
            { QStringLiteral("tarvelo_http_open_connections"), QStringLiteral("gauge") },
            { QStringLiteral("tarvelo_countries_rebuilds_total"), QStringLiteral("counter") },
            { QStringLiteral("tarvelo_countries_rebuild_seconds_total"), QStringLiteral("counter") },
            { QStringLiteral("tarvelo_store_unavailable_requests_total"), QStringLiteral("counter") },
            { QStringLiteral("tarvelo_store_outage"), QStringLiteral("gauge") },
        };
        // A family that was not declared gives an empty type here and so fails too.
        for (auto it = families.begin(); it != families.end(); ++it)
            QCOMPARE(s.types.value(it.key()), it.value());
        // Counters count up from zero.
        for (const Sample &sample : s.samples) {
            if (s.types.value(familyOf(sample.name, s.types)) == QLatin1String("counter"))
                QVERIFY2(sample.value >= 0, qPrintable(sample.name));
        }
        QCOMPARE(s.value(QStringLiteral("tarvelo_store_outage")), 0.0);
        // Exactly one whole build is expected at this point in a fresh process, after a single
        // countries request.
        QCOMPARE(s.value(QStringLiteral("tarvelo_countries_rebuilds_total"), { { QStringLiteral("kind"), QStringLiteral("whole") } }), 1.0);
        // Searched by hand because value needs the complete label set, and the version text is not
        // known here.
        bool versioned = false;
        for (const Sample &sample : s.samples)
            versioned = versioned || (sample.name == QLatin1String("tarvelo_build_info") && !sample.labels.value(QStringLiteral("version")).isEmpty());
        QVERIFY(versioned);
    }

    void countersFollowRequests()
    {
        // Each map must name all the labels of its series, or the lookup finds nothing.
        const QMap<QString, QString> ok { { QStringLiteral("route"), QStringLiteral("/countries") }, { QStringLiteral("status"), QStringLiteral("200") } };
        const QMap<QString, QString> refused { { QStringLiteral("route"), QStringLiteral("/countries") }, { QStringLiteral("status"), QStringLiteral("403") } };
        const QMap<QString, QString> route { { QStringLiteral("route"), QStringLiteral("/countries") } };
        const Scrape before = scrape();
        QVERIFY2(before.error.isEmpty(), qPrintable(before.error));
        constexpr int kRequests = 3;
        // Adds up body sizes only, so the comparison below also pins down that the byte counter
        // leaves out the headers.
        qint64 bytes = 0;
        for (int i = 0; i < kRequests; ++i) {
            const auto reply = m_server.get(m_server.countriesUrl(QStringLiteral("1"), m_session));
            QCOMPARE(reply.status, 200);
            bytes += reply.body.size();
        }
        const auto wrongSession = m_server.get(m_server.countriesUrl(QStringLiteral("1"), QStringLiteral("nope")));
        QCOMPARE(wrongSession.status, 403);
        bytes += wrongSession.body.size();

        const Scrape after = scrape();
        QVERIFY2(after.error.isEmpty(), qPrintable(after.error));
        // A status that has not occurred yet may have no line at all. Its NaN would make the
        // difference NaN, so it counts as zero.
        const auto orZero = [](double v) { return std::isnan(v) ? 0.0 : v; };
        QCOMPARE(after.value(QStringLiteral("tarvelo_http_requests_total"), ok) - orZero(before.value(QStringLiteral("tarvelo_http_requests_total"), ok)),
                 double(kRequests));
        QCOMPARE(after.value(QStringLiteral("tarvelo_http_requests_total"), refused)
                     - orZero(before.value(QStringLiteral("tarvelo_http_requests_total"), refused)),
                 1.0);
        // The byte and duration series are read without orZero, so they must already be present in
        // the first scrape.
        QCOMPARE(after.value(QStringLiteral("tarvelo_http_response_bytes_total"), route)
                     - before.value(QStringLiteral("tarvelo_http_response_bytes_total"), route),
                 double(bytes));
        // This series has no status label, so the refused request counts as well: 3 + 1 = 4.
        QCOMPARE(after.value(QStringLiteral("tarvelo_http_request_duration_seconds_count"), route)
                     - before.value(QStringLiteral("tarvelo_http_request_duration_seconds_count"), route),
                 double(kRequests + 1));
    }

    void histogramsCumulative()
    {
        const Scrape s = scrape();
        QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
        // Each series of buckets (labels but le alike), in the order written.
        QMap<QString, QList<Sample>> series;
        for (const Sample &sample : s.samples) {
            if (!sample.name.endsWith(QLatin1String("_bucket")))
                continue;
            QMap<QString, QString> key = sample.labels;
            // Without le a bucket has no upper bound and could not be put in order.
            QVERIFY(key.contains(QStringLiteral("le")));
            key.remove(QStringLiteral("le"));
            // values() follows the sorted label names, so lines with the same labels get the same
            // key wherever they stand in the text.
            series[sample.name + QStringList(key.values()).join(QLatin1Char(','))] << sample;
        }
        // Without this check, a scrape with no histogram would pass because the loop below has
        // nothing to do.
        QVERIFY(!series.isEmpty());
        for (const QList<Sample> &buckets : series) {
            // Starting below every number lets the first bucket pass the strict comparison
            // whatever its bound is.
            double bound = -INFINITY;
            double count = 0;
            for (const Sample &b : buckets) {
                const QString le = b.labels.value(QStringLiteral("le"));
                const double next = le == QLatin1String("+Inf") ? INFINITY : le.toDouble();
                // Bounds must rise strictly, while counts may stay level: 3, 5, 5 is fine, 3, 5, 4
                // is not, since each bucket includes the ones before it.
                QVERIFY2(next > bound, qPrintable(le));
                QVERIFY2(b.value >= count, qPrintable(le));
                bound = next;
                count = b.value;
            }
            // The +Inf bucket takes in every observation, so its count, still held in count after
            // the loop, must equal the _count line.
            QCOMPARE(buckets.last().labels.value(QStringLiteral("le")), QStringLiteral("+Inf"));
            QMap<QString, QString> labels = buckets.last().labels;
            labels.remove(QStringLiteral("le"));
            // 7 is the length of "_bucket"; what remains is the family name for the two other
            // lines.
            const QString base = buckets.last().name.chopped(7);
            QCOMPARE(s.value(base + QStringLiteral("_count"), labels), count);
            QVERIFY(s.value(base + QStringLiteral("_sum"), labels) >= 0);
        }
    }

    void rebuildsCounted()
    {
        const QMap<QString, QString> update { { QStringLiteral("kind"), QStringLiteral("update") } };
        const Scrape before = scrape();
        amf::Value site = account();
        site.set("site", amf::Value::string("Counted"));
        site.set("country", amf::Value::integer(1));
        // onResult in the target shows that the call succeeded; a failed AMF call is answered
        // through onStatus. Without this check, a refused create would look like a missing count.
        QCOMPARE(m_server.call("sites.createSite", site).target, std::string("/1/onResult"));
        const Scrape after = scrape();
        // A rise is enough, with no exact number of updates asked for. The series must be there in
        // both scrapes, as a NaN on either side fails the comparison.
        QVERIFY(after.value(QStringLiteral("tarvelo_countries_rebuilds_total"), update)
                > before.value(QStringLiteral("tarvelo_countries_rebuilds_total"), update));
        QVERIFY(after.value(QStringLiteral("tarvelo_countries_rebuild_seconds_total"), update)
                > before.value(QStringLiteral("tarvelo_countries_rebuild_seconds_total"), update));
    }

    void openConnectionsCounted()
    {
        constexpr int kHeld = 5;
        const double before = scrape().value(QStringLiteral("tarvelo_http_open_connections"));
        std::vector<std::unique_ptr<RawSocket>> held;
        for (int i = 0; i < kHeld; ++i)
            held.push_back(std::make_unique<RawSocket>(m_server.port()));
        // The server accepts connections in its own time, so the gauge is polled, with a new
        // scrape each time. At least five more is the condition because other connections may be
        // open too.
        QTRY_VERIFY_WITH_TIMEOUT(scrape().value(QStringLiteral("tarvelo_http_open_connections")) >= before + kHeld, 20000);
        // Destroying the sockets closes them; the gauge must then come back down, which a count
        // that only ever rises would not do.
        held.clear();
        QTRY_VERIFY_WITH_TIMEOUT(scrape().value(QStringLiteral("tarvelo_http_open_connections")) <= before, 20000);
    }

    void eachListenerItsOwnRoutes()
    {
        // Checked both ways: the public port does not know /metrics, and the metrics port does not
        // know /countries even with a valid session.
        QCOMPARE(m_server.get(m_server.url(QStringLiteral("/metrics"))).status, 404);
        QUrl countries = m_server.countriesUrl(QStringLiteral("1"), m_session);
        countries.setPort(m_metricsPort);
        QCOMPARE(m_server.get(countries).status, 404);
    }
};

QTEST_GUILESS_MAIN(TestServerMetrics)
#include "tst_server_metrics.moc"
