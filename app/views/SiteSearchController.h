#pragma once

#include "views/SiteScan.h"
#include "views/SiteSearchListModel.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace platform {
class SiteSearch;
}

namespace views {

// The site search of the Countries screen: as the user types, the sites of every country whose
// name or location has words beginning with each typed word, found in the offline store's
// index; choosing one opens its Latest information screen as the Sites screen does. A tree
// the index does not cover (stored as one entry by an earlier version, until the next
// synchronisation puts it in pieces, or held in memory by a store that cannot write its file)
// is searched in memory by the same rules (SiteScan).
class SiteSearchController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(views::SiteSearchListModel *model READ model CONSTANT)
    // Something is typed: the results stand in for the countries list.
    Q_PROPERTY(bool active READ active NOTIFY textChanged)

public:
    // The most rows the list shows; a longer word narrows it.
    static constexpr std::size_t MaxResults = 50;

    explicit SiteSearchController(QObject *parent = nullptr);
    ~SiteSearchController() override;

    [[nodiscard]] const QString &text() const { return m_text; }
    void setText(const QString &text);
    [[nodiscard]] bool active() const { return !m_text.trimmed().isEmpty(); }
    [[nodiscard]] SiteSearchListModel *model() { return &m_model; }

    // Searches again in the tree held now (the screen became active again).
    Q_INVOKABLE void refresh();
    // The user chose result `row`: the tree's positions of that site become the current ones
    // and its record is handed on. A row the list does not hold, or a site the tree no longer
    // holds there, does nothing.
    Q_INVOKABLE void chooseResult(int row);

signals:
    void textChanged();
    // Push the Latest information screen with this Sites record.
    void siteChosen(const QVariant &record);

private:
    [[nodiscard]] std::vector<SiteSearchRow> find();
    [[nodiscard]] std::vector<SiteSearchRow> scan();

    QString m_text;
    SiteSearchListModel m_model;
    std::unique_ptr<platform::SiteSearch> m_search;
    QString m_searchedFile;
    SiteScan m_scan;
};

} // namespace views
