#include "valueObjects/JsonValueText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace valueObjects::JsonValueText {

std::optional<QJsonValue> parse(std::string_view json, QJsonParseError *parseError)
{
    // QJsonDocument reads only arrays and objects at the top level: wrap the value, and
    // require exactly one element so "1,2" is not taken for a value.
    QByteArray wrapped;
    wrapped.reserve(static_cast<qsizetype>(json.size()) + 2);
    wrapped.append('[').append(json.data(), static_cast<qsizetype>(json.size())).append(']');
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &error);
    if (parseError)
        *parseError = error;
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().at(0);
}

QVariant toVariant(const Text &json)
{
    if (json.isAbsent())
        return {};
    const std::optional<QJsonValue> value = parse(json.utf8());
    return value ? value->toVariant() : QVariant();
}

Text fromVariant(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    const QJsonValue jsonValue = QJsonValue::fromVariant(value);
    if (jsonValue.isNull() || jsonValue.isUndefined())
        return {};
    QByteArray compact = QJsonDocument(QJsonArray{jsonValue}).toJson(QJsonDocument::Compact);
    compact = compact.mid(1, compact.size() - 2); // strip the wrapping brackets
    return Text::owned({compact.constData(), static_cast<std::size_t>(compact.size())});
}

} // namespace valueObjects::JsonValueText
