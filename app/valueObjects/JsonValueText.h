#pragma once

#include "valueObjects/Text.h"

#include <QJsonParseError>
#include <QJsonValue>
#include <QVariant>

#include <optional>
#include <string_view>

namespace valueObjects {

// An untyped field keeps the decoded JSON value as its compact JSON text, so a record can
// carry whatever the server sent (text, number, object...) and store it back unchanged.
namespace JsonValueText {
// JSON null and absent both read as a null QVariant.
[[nodiscard]] QVariant toVariant(const Text &json);
// A null QVariant gives an absent text.
[[nodiscard]] Text fromVariant(const QVariant &value);
// Reads exactly one JSON value of any kind, also a bare text, number or literal, which
// QJsonDocument alone does not read. Nothing otherwise; `parseError` then holds the parser's
// complaint, or NoError when the text held more than one value.
[[nodiscard]] std::optional<QJsonValue> parse(std::string_view json, QJsonParseError *parseError = nullptr);
} // namespace JsonValueText

} // namespace valueObjects
