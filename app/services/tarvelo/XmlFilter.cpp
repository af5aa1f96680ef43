/*
 * Decodes XML into nested maps in one pass over the reader's tokens. Open elements wait on a
 * stack: a start pushes, text goes to the top, and an end pops the element and files its value
 * under its parent, or makes it the result if it was the root. A refusal returns at once with an
 * error and an empty value.
 */
#include "services/tarvelo/XmlFilter.h"

#include <QXmlStreamReader>

#include <vector>

namespace services::tarvelo {

namespace {

struct Element {
    QString name;
    QVariantMap map; // attributes and children
    QString text;

    // An element with attribute x of 1 and text t becomes a map of "@x" to 1 and "#text" to t.
    // White space between children is left out.
    [[nodiscard]] QVariant value() const
    {
        if (map.isEmpty())
            return text;
        QVariantMap out = map;
        if (!text.trimmed().isEmpty())
            out.insert(QStringLiteral("#text"), text);
        return out;
    }
};

// Values for one name grow from a to [a, b] to [a, b, c]. Element values are strings or maps, so a
// list found here was made by this function.
void addChild(QVariantMap &map, const QString &name, const QVariant &value)
{
    auto it = map.find(name);
    if (it == map.end()) {
        map.insert(name, value);
        return;
    }
    if (it->metaType() == QMetaType::fromType<QVariantList>()) {
        QVariantList list = it->toList();
        list.append(value);
        *it = list;
    } else {
        *it = QVariantList{*it, value};
    }
}

} // namespace

Decoded<QVariant> XmlFilter::decode(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    std::vector<Element> stack;
    QVariant result;
    bool haveRoot = false;

    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return {{}, QStringLiteral("the answer declares a DTD, which is not accepted")};
        case QXmlStreamReader::EntityReference:
            return {{}, QStringLiteral("the answer uses an undeclared entity")};
        case QXmlStreamReader::StartElement: {
            // With 64 elements open, the 65th is refused.
            if (static_cast<int>(stack.size()) >= MaxDepth)
                return {{}, QStringLiteral("the answer nests elements too deeply")};
            Element element;
            element.name = reader.name().toString();
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                element.map.insert(QLatin1Char('@') + attribute.qualifiedName().toString(), attribute.value().toString());
            stack.push_back(std::move(element));
            break;
        }
        // Text can come in several tokens, before and after a child, so it is appended.
        case QXmlStreamReader::Characters:
            if (!stack.empty())
                stack.back().text += reader.text();
            break;
        case QXmlStreamReader::EndElement: {
            Element done = std::move(stack.back());
            stack.pop_back();
            if (stack.empty()) {
                result = QVariantMap{{done.name, done.value()}};
                haveRoot = true;
            } else {
                addChild(stack.back().map, done.name, done.value());
            }
            break;
        }
        default:
            break;
        }
    }
    // An error also ends the loop, possibly behind a complete root, so it is tested before the
    // result.
    if (reader.hasError())
        return {{}, QStringLiteral("the answer is not well-formed XML (%1)").arg(reader.errorString())};
    if (!haveRoot)
        return {{}, QStringLiteral("the answer holds no XML element")};
    return {result, {}};
}

} // namespace services::tarvelo
