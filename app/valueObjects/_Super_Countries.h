#pragma once

#include "valueObjects/DeferredList.h"
#include "valueObjects/EntityMetadata.h"
#include "valueObjects/RecordTypes.h"

#include <span>
#include <vector>

namespace valueObjects {

class _CountriesEntityMetadata;

// Fields and behaviour of the Countries record; Countries derives from it and adds nothing.
class _Super_Countries : public Record<_Super_Countries, _CountriesEntityMetadata>
{
public:
    static constexpr const char *EntityName = "Countries";

    _Super_Countries();
    ~_Super_Countries();

    [[nodiscard]] const Text &site() const { return m_site; }
    void setSite(Text value) { updateText(m_site, std::move(value), "site", 0); }
    [[nodiscard]] const TextListPtr &comments() const { return m_comments; }
    // The list itself is held, not a copy; null makes the field absent.
    void setComments(TextListPtr list) { updateList(m_comments, std::move(list), "comments", 1); }
    // A plain array is wrapped into a new list over its elements.
    void setComments(std::vector<Text> items) { setComments(TextList::create(std::move(items))); }
    [[nodiscard]] const Text &sessionStatus() const { return m_sessionStatus; }
    void setSessionStatus(Text value) { updateText(m_sessionStatus, std::move(value), "sessionStatus", 2); }
    [[nodiscard]] const SitesListPtr &sites() const
    {
        m_sitesSource.resolve(m_sites);
        return m_sites;
    }
    // The list itself is held, not a copy; null makes the field absent.
    void setSites(SitesListPtr list)
    {
        m_sitesSource.resolve(m_sites);
        updateList(m_sites, std::move(list), "sites", 3);
    }
    // The sites are read from `source` at the first sites() (for the offline store, before
    // anyone else sees the record).
    void deferSites(DeferredList<SitesListPtr>::Source source) { m_sitesSource.set(std::move(source)); }
    [[nodiscard]] bool sitesDeferred() const { return m_sitesSource.pending(); }
    // A plain array is wrapped into a new list over its elements.
    void setSites(std::vector<SitesPtr> items) { setSites(SitesList::create(std::move(items))); }
    [[nodiscard]] const Text &index() const { return m_index; }
    void setIndex(Text value) { updateText(m_index, std::move(value), "index", 4); }
    [[nodiscard]] const Text &mapURL() const { return m_mapURL; }
    void setMapURL(Text value) { updateText(m_mapURL, std::move(value), "mapURL", 5); }
    [[nodiscard]] const Text &_explicitType() const { return m_explicitType; }
    void set_explicitType(Text value) { updateText(m_explicitType, std::move(value), "_explicitType", 6); }
    [[nodiscard]] const Text &country() const { return m_country; }
    void setCountry(Text value) { updateText(m_country, std::move(value), "country", 7); }

    [[nodiscard]] static std::span<const FieldDescriptor<_Super_Countries>> fieldTable();

    // Every text field in place, without change notices (for the decoder, before anyone
    // else sees the record).
    template <class Visit>
    void forEachText(Visit &&visit)
    {
        visit(m_site);
        visit(m_sessionStatus);
        visit(m_index);
        visit(m_mapURL);
        visit(m_explicitType);
        visit(m_country);
    }

private:
    Text m_site;
    TextListPtr m_comments;
    Text m_sessionStatus;
    mutable SitesListPtr m_sites;
    DeferredList<SitesListPtr> m_sitesSource;
    Text m_index;
    Text m_mapURL;
    Text m_explicitType;
    Text m_country;
};

// Describes the fields of Countries records and works out their validity on demand.
class _CountriesEntityMetadata : public EntityMetadata<_Super_Countries>
{
public:
    using EntityMetadata::EntityMetadata;
};

} // namespace valueObjects
