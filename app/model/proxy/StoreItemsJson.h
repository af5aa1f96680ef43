#pragma once

#include "valueObjects/StoreItem.h"

#include <QString>

#include <string>
#include <string_view>

namespace model::proxy {

// The store items as they are kept in the offline store: a JSON array of objects with the
// nine text fields, null for an absent one.
class StoreItemsJson
{
public:
    StoreItemsJson() = delete;

    [[nodiscard]] static std::string write(const valueObjects::StoreItemList &items);
    // Null and an error text when the bytes are not such an array.
    [[nodiscard]] static valueObjects::StoreItemListPtr read(std::string_view bytes, QString *error);
};

} // namespace model::proxy
