#pragma once

#include "valueObjects/RecordTypes.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <memory>
#include <vector>

namespace views {

// Finds sites by the words typed in the tree held in memory, by the rules of the store's search
// index (each word the start of a word of the name or location, accents and capitals aside),
// for a tree the store keeps without that index: one entry written by an earlier version,
// until the next synchronisation puts it in pieces, or a store that cannot be searched. The
// words of the last tree walked are kept for the next keystroke.
class SiteScan
{
public:
    struct Hit {
        int country = -1; // positions in the tree
        int site = -1;
        QString name;
    };

    // At most `limit` sites, those matching by name first, then by name.
    [[nodiscard]] std::vector<Hit> find(const valueObjects::CountryTree &tree, const QString &typed, std::size_t limit);
    // A text as it is compared: accents dropped, case folded.
    [[nodiscard]] static QString folded(const QString &text);

private:
    struct Site {
        Hit hit;
        QStringList nameWords;
        QStringList placeWords;
    };
    void learn(const valueObjects::CountryTree &tree);

    // The tree m_sites was made from, not kept alive by it: a replaced tree goes at once.
    std::weak_ptr<valueObjects::CountriesList> m_tree;
    std::vector<Site> m_sites;
};

} // namespace views
