#pragma once

#include "EntityMetadata.h"
#include "RecordBase.h"
#include "RecordTypes.h"

#include <memory>
#include <vector>

namespace valueObjects {

class _SitesEntityMetadata;

// Fields and behaviour of the Sites record; Sites derives from it and adds nothing.
class _Super_Sites : public RecordBase
{
public:
    static constexpr const char *EntityName = "Sites";

    _Super_Sites();
    ~_Super_Sites();

    [[nodiscard]] const Text &sessionStatus() const { return m_sessionStatus; }
    void setSessionStatus(Text value);
    [[nodiscard]] const Text &site() const { return m_site; }
    void setSite(Text value);
    [[nodiscard]] const Text &index() const { return m_index; }
    void setIndex(Text value);
    [[nodiscard]] const Text &location() const { return m_location; }
    void setLocation(Text value);
    [[nodiscard]] const Text &description() const { return m_description; }
    void setDescription(Text value);
    [[nodiscard]] const Text &mapURL() const { return m_mapURL; }
    void setMapURL(Text value);
    [[nodiscard]] const Text &_explicitType() const { return m_explicitType; }
    void set_explicitType(Text value);
    // Any decoded JSON value, kept as its JSON text; null when absent.
    [[nodiscard]] QVariant date() const;
    [[nodiscard]] const Text &dateJson() const { return m_dateJson; }
    void setDate(const QVariant &value);
    void setDateJson(Text json);
    [[nodiscard]] const CommentsListPtr &comments() const { return m_comments; }
    void setComments(CommentsListPtr list);
    void setComments(std::vector<CommentsPtr> items);
    [[nodiscard]] const Text &country() const { return m_country; }
    void setCountry(Text value);
    [[nodiscard]] const Text &observations() const { return m_observations; }
    void setObservations(Text value);

    // The metadata companion, made when first asked for.
    [[nodiscard]] _SitesEntityMetadata &metadata();
    [[nodiscard]] bool isValid();
    [[nodiscard]] QStringList validationFailureMessages();

    [[nodiscard]] static std::span<const FieldDescriptor<_Super_Sites>> fieldTable();

private:
    void fieldAssigned(std::size_t index);

    Text m_sessionStatus;
    Text m_site;
    Text m_index;
    Text m_location;
    Text m_description;
    Text m_mapURL;
    Text m_explicitType;
    Text m_dateJson;
    CommentsListPtr m_comments;
    Text m_country;
    Text m_observations;
    std::unique_ptr<_SitesEntityMetadata> m_metadata;
};

// Describes the fields of Sites records and works out their validity on demand.
class _SitesEntityMetadata : public EntityMetadata<_Super_Sites>
{
public:
    using EntityMetadata::EntityMetadata;
};

} // namespace valueObjects
