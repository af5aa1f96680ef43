#pragma once

#include "valueObjects/EntityMetadata.h"
#include "valueObjects/RecordTypes.h"

#include <span>
#include <vector>

namespace valueObjects {

class _SetSightingReturnEntityMetadata;

// Fields and behaviour of the SetSightingReturn record; SetSightingReturn derives from it and adds nothing.
class _Super_SetSightingReturn : public Record<_Super_SetSightingReturn, _SetSightingReturnEntityMetadata>
{
public:
    static constexpr const char *EntityName = "SetSightingReturn";

    _Super_SetSightingReturn();
    ~_Super_SetSightingReturn();

    [[nodiscard]] const Text &sessionStatus() const { return m_sessionStatus; }
    void setSessionStatus(Text value) { updateText(m_sessionStatus, std::move(value), "sessionStatus", 0); }
    [[nodiscard]] const Text &site() const { return m_site; }
    void setSite(Text value) { updateText(m_site, std::move(value), "site", 1); }
    [[nodiscard]] const Text &index() const { return m_index; }
    void setIndex(Text value) { updateText(m_index, std::move(value), "index", 2); }
    [[nodiscard]] const Text &mapURL() const { return m_mapURL; }
    void setMapURL(Text value) { updateText(m_mapURL, std::move(value), "mapURL", 3); }
    [[nodiscard]] const Text &_explicitType() const { return m_explicitType; }
    void set_explicitType(Text value) { updateText(m_explicitType, std::move(value), "_explicitType", 4); }
    [[nodiscard]] const TextListPtr &comments() const { return m_comments; }
    // The list itself is held, not a copy; null makes the field absent.
    void setComments(TextListPtr list) { updateList(m_comments, std::move(list), "comments", 5); }
    // A plain array is wrapped into a new list over its elements.
    void setComments(std::vector<Text> items) { setComments(TextList::create(std::move(items))); }

    [[nodiscard]] static std::span<const FieldDescriptor<_Super_SetSightingReturn>> fieldTable();

    // Every text field in place, without change notices (for the decoder, before anyone
    // else sees the record).
    template <class Visit>
    void forEachText(Visit &&visit)
    {
        visit(m_sessionStatus);
        visit(m_site);
        visit(m_index);
        visit(m_mapURL);
        visit(m_explicitType);
    }

private:
    Text m_sessionStatus;
    Text m_site;
    Text m_index;
    Text m_mapURL;
    Text m_explicitType;
    TextListPtr m_comments;
};

// Describes the fields of SetSightingReturn records and works out their validity on demand.
class _SetSightingReturnEntityMetadata : public EntityMetadata<_Super_SetSightingReturn>
{
public:
    using EntityMetadata::EntityMetadata;
};

} // namespace valueObjects
