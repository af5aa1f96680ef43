#pragma once

#include "valueObjects/Text.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace valueObjects {

// The fields of a store item, in the order the gateway's answer and the offline store use,
// by the names they use there.
#define TARVELO_STORE_ITEM_FIELDS(FIELD) \
    FIELD(title)                         \
    FIELD(description)                   \
    FIELD(link)                          \
    FIELD(image1)                        \
    FIELD(image2)                        \
    FIELD(dvd)                           \
    FIELD(book)                          \
    FIELD(pack)                          \
    FIELD(sessionStatus)

#define TARVELO_STORE_ITEM_MEMBER(name) Text name;
#define TARVELO_STORE_ITEM_ENTRY(name) std::pair<const char *, Text StoreItem::*>{#name, &StoreItem::name},

// One item of the store (a DVD, book or pack) as the remoting gateway delivers it. The first
// item of an answer also carries the answer's session status.
struct StoreItem {
    TARVELO_STORE_ITEM_FIELDS(TARVELO_STORE_ITEM_MEMBER)

    friend bool operator==(const StoreItem &, const StoreItem &) = default;
};

// The fields of a store item by name, for the gateway's answer and the offline store.
inline constexpr std::array StoreItemFields = {TARVELO_STORE_ITEM_FIELDS(TARVELO_STORE_ITEM_ENTRY)};

using StoreItemList = std::vector<StoreItem>;
// The stored list; shared so that a read gives the very list that was last written.
using StoreItemListPtr = std::shared_ptr<StoreItemList>;

} // namespace valueObjects
