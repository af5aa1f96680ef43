#pragma once

#include "services/tarvelo/JsonFilter.h"

#include <QByteArray>
#include <QVariant>

namespace services::tarvelo {

// Decodes an XML answer into an untyped value: a map from the root element's name to its
// value. An element with neither attributes nor child elements is its text; any other element
// is a map with attributes under "@name", children under their names (a repeated name gives a
// list in document order) and non-blank text under "#text".
//
// Documents with a DTD or with entity references other than the predefined ones are refused:
// nothing from the answer can declare or expand entities.
class XmlFilter
{
public:
    static constexpr int MaxDepth = 64;

    [[nodiscard]] static Decoded<QVariant> decode(const QByteArray &xml);
};

} // namespace services::tarvelo
