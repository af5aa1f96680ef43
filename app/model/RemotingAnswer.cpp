#include "model/RemotingAnswer.h"

#include <cmath>

namespace model::RemotingAnswer {

namespace {
// Item fields are texts; a gateway that sends a number or boolean there means its text.
valueObjects::Text textOf(const amf::Value &element, const char *name)
{
    const amf::Value *v = element.find(name);
    if (!v || v->isNull() || v->isUndefined())
        return {};
    if (v->isString())
        return valueObjects::Text::owned(v->asString());
    if (v->isBoolean())
        return valueObjects::Text(v->asBool() ? "true" : "false");
    if (v->isInteger())
        return valueObjects::Text::owned(std::to_string(v->asInteger()));
    return {};
}
} // namespace

std::optional<std::string> sessionStatus(const amf::Value &answer)
{
    const amf::Value *first = answer.isArray() ? answer.at(0) : nullptr;
    if (!first)
        return std::nullopt;
    const amf::Value *status = first->find("sessionStatus");
    if (!status || !status->isString())
        return std::nullopt;
    return status->asString();
}

bool isAccepted(const amf::Value &answer)
{
    const auto status = sessionStatus(answer);
    return status && *status == Valid;
}

valueObjects::StoreItemList storeItems(const amf::Value &answer)
{
    valueObjects::StoreItemList items;
    if (!answer.isArray())
        return items;
    for (const amf::Value &element : answer.dense()) {
        valueObjects::StoreItem item;
        for (const auto &[name, field] : valueObjects::StoreItemFields)
            item.*field = textOf(element, name);
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace model::RemotingAnswer
