// Decoding and storing the country tree, side by side with their floors, for growing sizes:
// simdjson's DOM parse of the same bytes (parser reused) for the decode, and one SQLite row
// holding the same JSON bytes for the offline store write. Linux only (reads /proc/self/statm).
//
// Usage: decode-bench [--quick]   (--quick: fewer repetitions)

#include "scratch_home.h"
#include "tree_generator.h"

#include "AirLogger/Logger.h"
#include "model/TestDBData.h"
#include "services/tarvelo/JsonFilter.h"
#include "valueObjects/Countries.h"
#include "valueObjects/RecordJson.h"

#include "localstore/LocalSharedStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <simdjson.h>
#include <sqlite3.h>
#include <unistd.h>
#include <vector>

using services::tarvelo::JsonFilter;
using services::tarvelo::PaddedBytes;

namespace {

using Clock = std::chrono::steady_clock;

// Median of `runs` timings in milliseconds; `prepare` runs untimed before each one.
double medianMs(int runs, const std::function<void()> &work, const std::function<void()> &prepare = {})
{
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(runs));
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        const auto t0 = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

long residentBytes()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

std::size_t heapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The floor for the store write: the same bytes into one row, with the store's settings.
class RawSqliteRow
{
public:
    explicit RawSqliteRow(const QString &path)
    {
        sqlite3_open(QFile::encodeName(path).constData(), &m_db);
        sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(m_db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        sqlite3_exec(m_db, "CREATE TABLE IF NOT EXISTS entries (name TEXT PRIMARY KEY, bytes BLOB)", nullptr, nullptr,
                     nullptr);
    }
    ~RawSqliteRow() { sqlite3_close(m_db); }

    void write(const std::string &bytes)
    {
        sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(m_db, "INSERT OR REPLACE INTO entries (name, bytes) VALUES (?1, ?2)", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, "BirdData", -1, SQLITE_STATIC);
        sqlite3_bind_text64(st, 2, bytes.data(), bytes.size(), SQLITE_STATIC, SQLITE_UTF8);
        sqlite3_step(st);
        sqlite3_finalize(st);
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    }

private:
    sqlite3 *m_db = nullptr;
};

struct Row {
    long long comments;
    double jsonMB;
    double domMs;
    double decodeMs;
    double writerMs;
    double storeMs;
    double sqliteMs;
    double auditMs;
    double logWriteMs;
    double rssPerComment;
    double heapPerComment;
};

Row measure(const bench::TreeShape &shape, int runs, const QString &dataDir)
{
    Row row{};
    row.comments = shape.comments();
    const std::string json = bench::generateCountriesJson(shape);
    row.jsonMB = double(json.size()) / 1e6;
    const PaddedBytes padded{std::string_view(json)};

    // Floor: DOM parse, parser reused (its buffers allocated by the untimed first parse).
    simdjson::dom::parser dom;
    simdjson::padded_string_view view(padded.data(), padded.size(), padded.capacity());
    if (dom.parse(view).error())
        std::fprintf(stderr, "decode-bench: simdjson refused the generated tree\n");
    row.domMs = medianMs(runs, [&] { (void)dom.parse(view).error(); });

    // Our decode; each tree is destroyed outside the timed part.
    valueObjects::CountryTree tree = JsonFilter::decodeCountries(padded).value;
    if (!tree)
        std::fprintf(stderr, "decode-bench: the decoder refused the generated tree\n");
    row.decodeMs = medianMs(runs, [&] { tree = JsonFilter::decodeCountries(padded).value; }, [&] { tree.reset(); });

    // Memory of one tree: records, lists and the text buffer.
    tree.reset();
    malloc_trim(0);
    const long rss0 = residentBytes();
    const std::size_t heap0 = heapBytes();
    tree = JsonFilter::decodeCountries(padded).value;
    row.rssPerComment = double(residentBytes() - rss0) / double(row.comments);
    row.heapPerComment = double(heapBytes() - heap0) / double(row.comments);

    row.writerMs = medianMs(runs, [&] { (void)valueObjects::RecordJson::writeTree(tree); });

    // The offline store write exactly as the country holder does it: serialise, set, flush.
    auto &store = platform::LocalSharedStore::open(QStringLiteral("bench%1").arg(row.comments));
    const QString entry = QStringLiteral("BirdData");
    row.storeMs = medianMs(runs, [&] {
        store.set(entry, tree, valueObjects::RecordJson::writeTree(tree));
        store.flush();
    });

    RawSqliteRow raw(QDir(dataDir).filePath(QStringLiteral("raw%1.sqlite").arg(row.comments)));
    const std::string written = valueObjects::RecordJson::writeTree(tree);
    row.sqliteMs = medianMs(runs, [&] { raw.write(written); });

    // The audit: its cost on the UI thread, then how long its log entries still took to reach
    // the file on the writer thread once it had returned.
    std::vector<double> logWrites;
    row.auditMs = medianMs(runs, [&] { model::TestDBData().TestData(tree); }, [&] {
        const auto t0 = Clock::now();
        AirLogger::Logger::waitForWrites();
        logWrites.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    });
    const auto t0 = Clock::now();
    AirLogger::Logger::waitForWrites();
    logWrites.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    logWrites.erase(logWrites.begin()); // the first wait precedes any audit
    std::sort(logWrites.begin(), logWrites.end());
    row.logWriteMs = logWrites.empty() ? 0 : logWrites[logWrites.size() / 2];
    return row;
}

} // namespace

int main(int argc, char **argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;

    const ScratchHome scratch;
    QCoreApplication app(argc, argv);

    std::printf("simdjson %s: DOM kernel %s (run time); decoder walk kernel %s (compile time), structure and strings %s (run time)\n",
                SIMDJSON_STRINGIFY(SIMDJSON_VERSION), simdjson::get_active_implementation()->name().c_str(), JsonFilter::compiledKernel(),
                JsonFilter::runtimeKernel());
    std::printf("times are medians in ms; x = ratio to the floor on its left\n\n");
    std::printf("%9s %8s | %8s %8s %5s %8s | %8s %8s %8s %5s | %8s %8s | %9s %9s\n", "comments", "JSON MB", "DOM",
                "decode", "x", "ns/cmt", "writer", "store", "1 row", "x", "audit", "log wait", "RSS B/cmt", "heap B/cmt");

    const bench::TreeShape shapes[] = {{10, 10, 10, 1}, {10, 100, 10, 2}, {10, 100, 100, 3}};
    for (const bench::TreeShape &shape : shapes) {
        const int runs = quick ? 3 : (shape.comments() >= 100000 ? 11 : 31);
        const Row r = measure(shape, runs, scratch.storeDir());
        std::printf("%9lld %8.2f | %8.2f %8.2f %5.2f %8.0f | %8.2f %8.2f %8.2f %5.2f | %8.2f %8.2f | %9.0f %9.0f\n",
                    r.comments, r.jsonMB, r.domMs, r.decodeMs, r.decodeMs / r.domMs, r.decodeMs * 1e6 / double(r.comments),
                    r.writerMs, r.storeMs, r.sqliteMs, r.storeMs / r.sqliteMs, r.auditMs, r.logWriteMs, r.rssPerComment,
                    r.heapPerComment);
        std::fflush(stdout);
    }
    platform::LocalSharedStore::closeAll();
    return 0;
}
