/*
 * Turns the store items into compact JSON and back. Both directions walk the same
 * valueObjects::StoreItemFields table of key and member, so a field added there is written and
 * read without a change here. Reading is all or nothing: one bad element or field refuses the
 * whole list.
 */
#include "model/proxy/StoreItemsJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace model::proxy {

std::string StoreItemsJson::write(const valueObjects::StoreItemList &items)
{
    QJsonArray array;
    for (const valueObjects::StoreItem &item : items) {
        QJsonObject object;
        for (const auto &[key, field] : valueObjects::StoreItemFields) {
            const valueObjects::Text &text = item.*field;
            // An absent text is written as null and an empty one as "", so read() can tell them
            // apart.
            object.insert(QLatin1String(key), text.isAbsent() ? QJsonValue(QJsonValue::Null) : QJsonValue(text.toString()));
        }
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString();
}

valueObjects::StoreItemListPtr StoreItemsJson::read(std::string_view bytes, QString *error)
{
    // `error` may be null; the reason is then dropped and only the null result tells of the
    // failure.
    auto fail = [error](QString why) {
        if (error)
            *error = std::move(why);
        return valueObjects::StoreItemListPtr();
    };
    QJsonParseError parseError;
    // The bytes are wrapped, not copied, so they must stay in place until the parse returns.
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(parseError.errorString());
    // An empty array passes and gives an empty list, not null; {} is refused here.
    if (!document.isArray())
        return fail(QStringLiteral("not a list of items"));
    auto items = std::make_shared<valueObjects::StoreItemList>();
    const QJsonArray array = document.array();
    items->reserve(static_cast<std::size_t>(array.size()));
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            return fail(QStringLiteral("an item is not an object"));
        const QJsonObject object = element.toObject();
        valueObjects::StoreItem item;
        for (const auto &[key, field] : valueObjects::StoreItemFields) {
            const QJsonValue value = object.value(QLatin1String(key));
            if (value.isString())
                item.*field = valueObjects::Text::owned(value.toString().toUtf8().toStdString());
            else if (!value.isNull() && !value.isUndefined())
                return fail(QStringLiteral("field %1 is not a text").arg(QLatin1String(key)));
        }
        items->push_back(std::move(item));
    }
    return items;
}

} // namespace model::proxy
