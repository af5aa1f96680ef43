#pragma once

#include "valueObjects/DeferredList.h"
#include "valueObjects/EntityMetadata.h"
#include "valueObjects/RecordTypes.h"

#include <span>
#include <vector>

namespace valueObjects {

class _SitesEntityMetadata;

// Fields and behaviour of the Sites record; Sites derives from it and adds nothing.
class _Super_Sites : public Record<_Super_Sites, _SitesEntityMetadata>
{
public:
    static constexpr const char *EntityName = "Sites";

    _Super_Sites();
    ~_Super_Sites();

    [[nodiscard]] const Text &sessionStatus() const { return m_sessionStatus; }
    void setSessionStatus(Text value) { updateText(m_sessionStatus, std::move(value), "sessionStatus", 0); }
    [[nodiscard]] const Text &site() const { return m_site; }
    void setSite(Text value) { updateText(m_site, std::move(value), "site", 1); }
    [[nodiscard]] const Text &index() const { return m_index; }
    void setIndex(Text value) { updateText(m_index, std::move(value), "index", 2); }
    [[nodiscard]] const Text &location() const { return m_location; }
    void setLocation(Text value) { updateText(m_location, std::move(value), "location", 3); }
    [[nodiscard]] const Text &description() const { return m_description; }
    void setDescription(Text value) { updateText(m_description, std::move(value), "description", 4); }
    [[nodiscard]] const Text &mapURL() const { return m_mapURL; }
    void setMapURL(Text value) { updateText(m_mapURL, std::move(value), "mapURL", 5); }
    [[nodiscard]] const Text &_explicitType() const { return m_explicitType; }
    void set_explicitType(Text value) { updateText(m_explicitType, std::move(value), "_explicitType", 6); }
    // Any decoded JSON value, kept as its compact JSON text; null when absent.
    [[nodiscard]] QVariant date() const;
    [[nodiscard]] const Text &dateJson() const { return m_dateJson; }
    void setDate(const QVariant &value);
    void setDateJson(Text json);
    [[nodiscard]] const CommentsListPtr &comments() const
    {
        m_commentsSource.resolve(m_comments);
        return m_comments;
    }
    // The list itself is held, not a copy; null makes the field absent.
    void setComments(CommentsListPtr list)
    {
        m_commentsSource.resolve(m_comments);
        updateList(m_comments, std::move(list), "comments", 8);
    }
    // The comments are read from `source` at the first comments() (for the offline store,
    // before anyone else sees the record).
    void deferComments(DeferredList<CommentsListPtr>::Source source) { m_commentsSource.set(std::move(source)); }
    [[nodiscard]] bool commentsDeferred() const { return m_commentsSource.pending(); }
    // A plain array is wrapped into a new list over its elements.
    void setComments(std::vector<CommentsPtr> items) { setComments(CommentsList::create(std::move(items))); }
    [[nodiscard]] const Text &country() const { return m_country; }
    void setCountry(Text value) { updateText(m_country, std::move(value), "country", 9); }
    [[nodiscard]] const Text &observations() const { return m_observations; }
    void setObservations(Text value) { updateText(m_observations, std::move(value), "observations", 10); }

    [[nodiscard]] static std::span<const FieldDescriptor<_Super_Sites>> fieldTable();

    // Every text field in place, without change notices (for the decoder, before anyone
    // else sees the record).
    template <class Visit>
    void forEachText(Visit &&visit)
    {
        visit(m_sessionStatus);
        visit(m_site);
        visit(m_index);
        visit(m_location);
        visit(m_description);
        visit(m_mapURL);
        visit(m_explicitType);
        visit(m_dateJson);
        visit(m_country);
        visit(m_observations);
    }

private:
    Text m_sessionStatus;
    Text m_site;
    Text m_index;
    Text m_location;
    Text m_description;
    Text m_mapURL;
    Text m_explicitType;
    Text m_dateJson;
    mutable CommentsListPtr m_comments;
    DeferredList<CommentsListPtr> m_commentsSource;
    Text m_country;
    Text m_observations;
};

// Describes the fields of Sites records and works out their validity on demand.
class _SitesEntityMetadata : public EntityMetadata<_Super_Sites>
{
public:
    using EntityMetadata::EntityMetadata;
};

} // namespace valueObjects
