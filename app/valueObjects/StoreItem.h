#pragma once

#include "Text.h"

#include <memory>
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

using StoreItemList = std::vector<StoreItem>;
// The stored list; shared so that a read gives the very list that was last written.
using StoreItemListPtr = std::shared_ptr<StoreItemList>;

} // namespace valueObjects
