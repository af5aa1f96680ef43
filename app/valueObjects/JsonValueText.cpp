#include "JsonValueText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace valueObjects::JsonValueText {

QVariant toVariant(const Text &json)
{
    if (json.isAbsent())
        return {};
    // QJsonDocument reads only arrays and objects at the top level: wrap the value.
    QByteArray wrapped;
    wrapped.reserve(static_cast<qsizetype>(json.utf8().size()) + 2);
    wrapped.append('[').append(json.utf8().data(), static_cast<qsizetype>(json.utf8().size())).append(']');
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped);
    if (!doc.isArray() || doc.array().size() != 1)
        return {};
    return doc.array().at(0).toVariant();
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
