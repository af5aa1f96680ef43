#include "localstore/SiteSearch.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <utility>

namespace platform {

namespace {

// A site's name weighs more than where it lies, so "ebro" puts the Ebro Delta before a site
// that is only near the Ebro.
constexpr const char *kQuery = "SELECT rowid, site, location FROM site_search WHERE site_search MATCH ?1 "
                               "ORDER BY bm25(site_search, 4.0, 1.0), site COLLATE NOCASE, rowid";

// Word characters as the index's tokenizer sees them: letters, digits and the marks that
// accents are made of. Everything else separates words.
bool isWordCharacter(char32_t c) { return QChar::isLetterOrNumber(c) || QChar::isMark(c); }

// The length in UTF-16 units of the character at `at` (two for a surrogate pair) and the
// character itself; a lone surrogate is no word character.
std::pair<qsizetype, char32_t> characterAt(const QString &text, qsizetype at)
{
    const QChar c = text.at(at);
    if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
        return {2, QChar::surrogateToUcs4(c, text.at(at + 1))};
    return {1, c.isSurrogate() ? U'\uFFFD' : char32_t(c.unicode())};
}

QString columnString(sqlite3_stmt *st, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(st, column)) : QString();
}

} // namespace

SiteSearch::SiteSearch(QString storeFilePath) : m_path(std::move(storeFilePath)) {}

SiteSearch::~SiteSearch() { close(); }

void SiteSearch::close()
{
    sqlite3_finalize(m_query);
    m_query = nullptr;
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

QStringList SiteSearch::words(const QString &typed)
{
    // Composed first, so an accent typed as a separate mark stays with its letter.
    const QString text = typed.normalized(QString::NormalizationForm_C);
    QStringList found;
    qsizetype at = 0;
    // Moves `at` over characters while they are (or are not) word characters.
    const auto skip = [&](bool word) {
        while (at < text.size()) {
            const auto [length, c] = characterAt(text, at);
            if (isWordCharacter(c) != word)
                break;
            at += length;
        }
    };
    while (at < text.size() && found.size() < MaxWords) {
        skip(false);
        const qsizetype start = at;
        skip(true);
        if (at > start)
            found << text.mid(start, at - start);
    }
    return found;
}

QString SiteSearch::matchExpression(const QString &typed)
{
    // Only word characters are left, and they are quoted besides: AND, NEAR or a lone letter
    // are plain words here, never operators.
    QString expression;
    for (const QString &word : words(typed)) {
        if (!expression.isEmpty())
            expression += QLatin1Char(' ');
        expression += QLatin1Char('"') + word + QLatin1String("\"*");
    }
    return expression;
}

bool SiteSearch::ensureOpen()
{
    if (m_query)
        return true;
    close();
    // Opening read-only does not create the file: until the store has made it there is
    // nothing to search.
    if (!QFileInfo::exists(m_path))
        return false;
    if (sqlite3_open_v2(QFile::encodeName(m_path).constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        close();
        return false;
    }
    // The store's own connection may hold the file for a moment (a checkpoint); a keystroke
    // waits at most this long.
    sqlite3_busy_timeout(m_db, 200);
    if (sqlite3_prepare_v3(m_db, kQuery, -1, SQLITE_PREPARE_PERSISTENT, &m_query, nullptr) != SQLITE_OK) {
        close(); // no index in this file (yet)
        return false;
    }
    return true;
}

std::optional<std::vector<SiteSearch::Hit>> SiteSearch::find(const QString &typed, std::size_t limit,
                                                            const std::function<bool(std::int64_t)> &accept)
{
    const QString expression = matchExpression(typed);
    if (expression.isEmpty())
        return std::vector<Hit>();
    if (!ensureOpen())
        return std::nullopt;
    const QByteArray utf8 = expression.toUtf8();
    sqlite3_reset(m_query);
    sqlite3_bind_text(m_query, 1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_STATIC);
    std::vector<Hit> hits;
    int rc = SQLITE_DONE;
    while (hits.size() < limit && (rc = sqlite3_step(m_query)) == SQLITE_ROW) {
        const std::int64_t piece = sqlite3_column_int64(m_query, 0);
        if (accept && !accept(piece))
            continue;
        hits.push_back(Hit{piece, columnString(m_query, 1), columnString(m_query, 2)});
    }
    const bool complete = hits.size() >= limit || rc == SQLITE_DONE;
    sqlite3_reset(m_query);
    sqlite3_clear_bindings(m_query);
    if (!complete) {
        // A failure of the moment (busy) or a file replaced underneath: open afresh next time.
        close();
        return std::nullopt;
    }
    return hits;
}

} // namespace platform
