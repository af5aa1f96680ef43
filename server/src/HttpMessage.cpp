#include "HttpMessage.h"

#include "JsonText.h"

#include <strings.h>

namespace tarvelo::server {

const std::string *HttpRequest::queryValue(std::string_view name) const
{
    for (const auto &[key, value] : query) {
        if (key == name)
            return &value;
    }
    return nullptr;
}

std::string_view HttpRequest::header(std::string_view name) const
{
    for (const auto &[key, value] : headers) {
        if (key.size() == name.size() && ::strncasecmp(key.data(), name.data(), name.size()) == 0)
            return value;
    }
    return {};
}

void HttpResponse::setHeader(std::string name, std::string value)
{
    for (auto &[key, existing] : headers) {
        if (key.size() == name.size() && ::strncasecmp(key.data(), name.data(), name.size()) == 0) {
            existing = std::move(value);
            return;
        }
    }
    headers.emplace_back(std::move(name), std::move(value));
}

void HttpResponse::setContent(std::string content, std::string type)
{
    setSharedContent(std::make_shared<const std::string>(std::move(content)), std::move(type));
}

void HttpResponse::setSharedContent(std::shared_ptr<const std::string> content, std::string type)
{
    body = std::move(content);
    pieces.reset();
    piecesSize = 0;
    contentType = std::move(type);
}

void HttpResponse::setSharedPieces(std::shared_ptr<const PieceRuns> content, std::size_t size, std::string type)
{
    body.reset();
    pieces = std::move(content);
    piecesSize = size;
    contentType = std::move(type);
}

void HttpResponse::setJsonError(int errorStatus, std::string_view message)
{
    status = errorStatus;
    setHeader("Cache-Control", "no-store");
    std::string json = R"({"error":)";
    JsonText::appendString(json, message);
    json.push_back('}');
    setContent(std::move(json), "application/json");
}

} // namespace tarvelo::server
