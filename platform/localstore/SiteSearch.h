#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

// Finds the stored tree's sites by the words of their names and locations as the user types,
// in a store file's search index, through a read-only connection of its own: a write in
// progress on another connection never holds a search up, and a search sees the last commit.
class SiteSearch
{
public:
    struct Hit {
        std::int64_t piece = 0; // the site piece's id
        QString site;
        QString location;
    };

    static constexpr int MaxWords = 16;

    explicit SiteSearch(QString storeFilePath);
    ~SiteSearch();
    SiteSearch(const SiteSearch &) = delete;
    SiteSearch &operator=(const SiteSearch &) = delete;

    // The index query for what the user typed: every word is a prefix and all must match. Each
    // word is quoted, so nothing typed is read as query syntax. Empty when no word is typed.
    // Words past MaxWords (a pasted text) are left out rather than making a query of any size.
    [[nodiscard]] static QString matchExpression(const QString &typed);
    // The words of what the user typed, as matchExpression() takes them.
    [[nodiscard]] static QStringList words(const QString &typed);

    // At most `limit` hits that `accept` lets through (all when it is empty), best match first,
    // then by name. An empty list when nothing is typed; nothing when the file cannot be
    // searched (not there yet, or written by a version without the index).
    [[nodiscard]] std::optional<std::vector<Hit>> find(const QString &typed, std::size_t limit,
                                                       const std::function<bool(std::int64_t piece)> &accept = {});

private:
    bool ensureOpen();
    void close();

    QString m_path;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_query = nullptr;
};

} // namespace platform
