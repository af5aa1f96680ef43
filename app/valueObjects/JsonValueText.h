#pragma once

#include "Text.h"

#include <QVariant>

namespace valueObjects {

// An untyped field keeps the decoded JSON value as its compact JSON text, so a record can
// carry whatever the server sent (text, number, object...) and store it back unchanged.
namespace JsonValueText {
// JSON null and absent both read as a null QVariant.
[[nodiscard]] QVariant toVariant(const Text &json);
// A null QVariant gives an absent text.
[[nodiscard]] Text fromVariant(const QVariant &value);
} // namespace JsonValueText

} // namespace valueObjects
