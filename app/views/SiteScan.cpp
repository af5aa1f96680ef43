#include "views/SiteScan.h"

#include "valueObjects/Countries.h"
#include "valueObjects/Sites.h"
#include "views/TreeLookup.h"

#include "localstore/SiteSearch.h"

#include <algorithm>

namespace views {

namespace {

QStringList foldedWords(const QString &text) { return platform::SiteSearch::words(SiteScan::folded(text)); }

bool anyStartsWith(const QStringList &words, const QString &prefix)
{
    return std::any_of(words.begin(), words.end(), [&](const QString &word) { return word.startsWith(prefix); });
}

} // namespace

QString SiteScan::folded(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (!c.isMark())
            out += c;
    return out.toCaseFolded();
}

void SiteScan::learn(const valueObjects::CountryTree &tree)
{
    // Records never change once decoded, and a refresh brings a new tree: the same tree has
    // the same words.
    if (tree && m_tree.lock() == tree)
        return;
    m_tree = tree;
    m_sites.clear();
    for (std::size_t c = 0; tree && c < tree->size(); ++c) {
        const valueObjects::SitesListPtr sites = TreeLookup::sitesAt(tree, static_cast<int>(c));
        for (std::size_t s = 0; sites && s < sites->size(); ++s) {
            const valueObjects::SitesPtr &site = sites->at(s);
            if (!site)
                continue;
            const QString name = site->site().toString();
            m_sites.push_back({{static_cast<int>(c), static_cast<int>(s), name}, foldedWords(name),
                               foldedWords(site->location().toString())});
        }
    }
}

std::vector<SiteScan::Hit> SiteScan::find(const valueObjects::CountryTree &tree, const QString &typed, std::size_t limit)
{
    QStringList wanted;
    for (const QString &word : platform::SiteSearch::words(typed))
        wanted << folded(word);
    if (wanted.isEmpty())
        return {};
    learn(tree);
    struct Scored {
        const Site *site;
        int inName;
    };
    std::vector<Scored> found;
    for (const Site &site : m_sites) {
        int inName = 0;
        bool all = true;
        for (const QString &word : wanted) {
            const bool byName = anyStartsWith(site.nameWords, word);
            inName += byName ? 1 : 0;
            if (!byName && !anyStartsWith(site.placeWords, word)) {
                all = false;
                break;
            }
        }
        if (all)
            found.push_back({&site, inName});
    }
    std::stable_sort(found.begin(), found.end(), [](const Scored &a, const Scored &b) {
        if (a.inName != b.inName)
            return a.inName > b.inName;
        return a.site->hit.name.compare(b.site->hit.name, Qt::CaseInsensitive) < 0;
    });
    std::vector<Hit> hits;
    for (std::size_t i = 0; i < found.size() && i < limit; ++i)
        hits.push_back(found[i].site->hit);
    return hits;
}

} // namespace views
