#pragma once

#include "valueObjects/StoreItem.h"

#include <QString>
#include <QStringView>
#include <QUrl>

#include <array>
#include <optional>

namespace views {

// The three kinds an item of the store can come in, in the order a row shows them.
enum class StoreKind { Dvd, Book, Pack };

// One picture slot of a row: hidden when the item names no picture; shown but empty when the
// name is refused or the picture is not installed.
struct StorePictureSlot {
    bool shown = false;
    QUrl source; // empty: nothing to draw in the slot
};

// One kind group of a row: shown or not, and the kind's own address (empty: the item's).
struct StoreKindGroup {
    bool shown = false;
    QString ownLink;
};

// What a StoreItem row shows and where its kind groups lead.
struct StoreItemRow {
    QString title;
    QString description;
    QString link;
    StorePictureSlot image1;
    StorePictureSlot image2;
    std::array<StoreKindGroup, 3> kinds;

    [[nodiscard]] const StoreKindGroup &group(StoreKind kind) const { return kinds[static_cast<std::size_t>(kind)]; }
    // The address a tap on the kind's group opens: its own link, else the item's link.
    [[nodiscard]] QString target(StoreKind kind) const;
};

// Derives a row from a store item. Fields the item lacks show as empty text, no picture and
// no group: an item that does not say it comes as a DVD does not offer one.
class StoreItemRule
{
public:
    StoreItemRule() = delete;

    // Pictures are named by this folder followed by a file name.
    static constexpr const char *PicturePrefix = "../assets/storeImages/";

    [[nodiscard]] static StoreItemRow row(const valueObjects::StoreItem &item, const QUrl &picturesFolder);
    // A picture field: hidden when empty or naming only the folder; the file is looked up only
    // inside picturesFolder, and a name that would leave it leaves the slot empty.
    [[nodiscard]] static StorePictureSlot picture(const valueObjects::Text &field, const QUrl &picturesFolder);
    // A kind field: "true" shows the group, "false" or absent hides it, any other text shows it
    // with that text as the kind's own link.
    [[nodiscard]] static StoreKindGroup kind(const valueObjects::Text &field);
    // "dvd", "book" or "pack".
    [[nodiscard]] static std::optional<StoreKind> kindNamed(QStringView name);
};

} // namespace views
