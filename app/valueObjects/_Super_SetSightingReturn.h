#pragma once

#include "EntityMetadata.h"
#include "RecordBase.h"
#include "RecordTypes.h"

#include <memory>
#include <vector>

namespace valueObjects {

class _SetSightingReturnEntityMetadata;

// Fields and behaviour of the SetSightingReturn record; SetSightingReturn derives from it and adds nothing.
class _Super_SetSightingReturn : public RecordBase
{
public:
    static constexpr const char *EntityName = "SetSightingReturn";

    _Super_SetSightingReturn();
    ~_Super_SetSightingReturn();

    [[nodiscard]] const Text &sessionStatus() const { return m_sessionStatus; }
    void setSessionStatus(Text value);
    [[nodiscard]] const Text &site() const { return m_site; }
    void setSite(Text value);
    [[nodiscard]] const Text &index() const { return m_index; }
    void setIndex(Text value);
    [[nodiscard]] const Text &mapURL() const { return m_mapURL; }
    void setMapURL(Text value);
    [[nodiscard]] const Text &_explicitType() const { return m_explicitType; }
    void set_explicitType(Text value);
    [[nodiscard]] const TextListPtr &comments() const { return m_comments; }
    void setComments(TextListPtr list);
    void setComments(std::vector<Text> items);

    // The metadata companion, made when first asked for.
    [[nodiscard]] _SetSightingReturnEntityMetadata &metadata();
    [[nodiscard]] bool isValid();
    [[nodiscard]] QStringList validationFailureMessages();

    [[nodiscard]] static std::span<const FieldDescriptor<_Super_SetSightingReturn>> fieldTable();

private:
    void fieldAssigned(std::size_t index);

    Text m_sessionStatus;
    Text m_site;
    Text m_index;
    Text m_mapURL;
    Text m_explicitType;
    TextListPtr m_comments;
    std::unique_ptr<_SetSightingReturnEntityMetadata> m_metadata;
};

// Describes the fields of SetSightingReturn records and works out their validity on demand.
class _SetSightingReturnEntityMetadata : public EntityMetadata<_Super_SetSightingReturn>
{
public:
    using EntityMetadata::EntityMetadata;
};

} // namespace valueObjects
