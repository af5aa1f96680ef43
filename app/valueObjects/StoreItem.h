#pragma once

#include "valueObjects/Text.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace valueObjects {

// One item of the store (a DVD, book or pack) as the remoting gateway delivers it. The first
// item of an answer also carries the answer's session status.
struct StoreItem {
    Text title;
    Text description;
    Text link;
    Text image1;
    Text image2;
    Text dvd;
    Text book;
    Text pack;
    Text sessionStatus;

    friend bool operator==(const StoreItem &, const StoreItem &) = default;
};

// The fields of a store item by the names the gateway's answer and the offline store use.
inline constexpr std::array<std::pair<const char *, Text StoreItem::*>, 9> StoreItemFields = {{
    {"title", &StoreItem::title},
    {"description", &StoreItem::description},
    {"link", &StoreItem::link},
    {"image1", &StoreItem::image1},
    {"image2", &StoreItem::image2},
    {"dvd", &StoreItem::dvd},
    {"book", &StoreItem::book},
    {"pack", &StoreItem::pack},
    {"sessionStatus", &StoreItem::sessionStatus},
}};

using StoreItemList = std::vector<StoreItem>;
// The stored list; shared so that a read gives the very list that was last written.
using StoreItemListPtr = std::shared_ptr<StoreItemList>;

} // namespace valueObjects
