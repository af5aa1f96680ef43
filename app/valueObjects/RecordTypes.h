#pragma once

#include "valueObjects/ObservableList.h"
#include "valueObjects/Text.h"

#include <QMetaType>

#include <memory>

namespace valueObjects {

class Countries;
class Sites;
class Comments;
class SetSightingReturn;

using CountriesPtr = std::shared_ptr<Countries>;
using SitesPtr = std::shared_ptr<Sites>;
using CommentsPtr = std::shared_ptr<Comments>;
using SetSightingReturnPtr = std::shared_ptr<SetSightingReturn>;

using TextList = ObservableList<Text>;
using CountriesList = ObservableList<CountriesPtr>;
using SitesList = ObservableList<SitesPtr>;
using CommentsList = ObservableList<CommentsPtr>;
using SetSightingReturnList = ObservableList<SetSightingReturnPtr>;

// A null pointer is an absent list field.
using TextListPtr = std::shared_ptr<TextList>;
using CountriesListPtr = std::shared_ptr<CountriesList>;
using SitesListPtr = std::shared_ptr<SitesList>;
using CommentsListPtr = std::shared_ptr<CommentsList>;
using SetSightingReturnListPtr = std::shared_ptr<SetSightingReturnList>;

// The country tree: every country with its sites, each with its comments, in answer order.
using CountryTree = CountriesListPtr;

} // namespace valueObjects

Q_DECLARE_METATYPE(valueObjects::CountriesPtr)
Q_DECLARE_METATYPE(valueObjects::SitesPtr)
Q_DECLARE_METATYPE(valueObjects::CommentsPtr)
Q_DECLARE_METATYPE(valueObjects::SetSightingReturnPtr)
Q_DECLARE_METATYPE(valueObjects::TextListPtr)
Q_DECLARE_METATYPE(valueObjects::CountriesListPtr)
Q_DECLARE_METATYPE(valueObjects::SitesListPtr)
Q_DECLARE_METATYPE(valueObjects::CommentsListPtr)
Q_DECLARE_METATYPE(valueObjects::SetSightingReturnListPtr)
