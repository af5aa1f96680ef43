#pragma once

#include "EntityMetadata.h"
#include "RecordBase.h"
#include "RecordTypes.h"

#include <memory>
#include <vector>

namespace valueObjects {

class _CountriesEntityMetadata;

// Fields and behaviour of the Countries record; Countries derives from it and adds nothing.
class _Super_Countries : public RecordBase
{
public:
    static constexpr const char *EntityName = "Countries";

    _Super_Countries();
    ~_Super_Countries();

    [[nodiscard]] const Text &site() const { return m_site; }
    void setSite(Text value);
    [[nodiscard]] const TextListPtr &comments() const { return m_comments; }
    void setComments(TextListPtr list);
    void setComments(std::vector<Text> items);
    [[nodiscard]] const Text &sessionStatus() const { return m_sessionStatus; }
    void setSessionStatus(Text value);
    [[nodiscard]] const SitesListPtr &sites() const { return m_sites; }
    void setSites(SitesListPtr list);
    void setSites(std::vector<SitesPtr> items);
    [[nodiscard]] const Text &index() const { return m_index; }
    void setIndex(Text value);
    [[nodiscard]] const Text &mapURL() const { return m_mapURL; }
    void setMapURL(Text value);
    [[nodiscard]] const Text &_explicitType() const { return m_explicitType; }
    void set_explicitType(Text value);
    [[nodiscard]] const Text &country() const { return m_country; }
    void setCountry(Text value);

    // The metadata companion, made when first asked for.
    [[nodiscard]] _CountriesEntityMetadata &metadata();
    [[nodiscard]] bool isValid();
    [[nodiscard]] QStringList validationFailureMessages();

    [[nodiscard]] static std::span<const FieldDescriptor<_Super_Countries>> fieldTable();

private:
    void fieldAssigned(std::size_t index);

    Text m_site;
    TextListPtr m_comments;
    Text m_sessionStatus;
    SitesListPtr m_sites;
    Text m_index;
    Text m_mapURL;
    Text m_explicitType;
    Text m_country;
    std::unique_ptr<_CountriesEntityMetadata> m_metadata;
};

// Describes the fields of Countries records and works out their validity on demand.
class _CountriesEntityMetadata : public EntityMetadata<_Super_Countries>
{
public:
    using EntityMetadata::EntityMetadata;
};

} // namespace valueObjects
