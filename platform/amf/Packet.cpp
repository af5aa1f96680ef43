/*
 * Builds request and answer packets of one message each, and takes received messages apart again.
 * The two answer builders share one helper and differ only in the suffix they put after the
 * response URI of the request, which is how the caller matches an answer to its call.
 * splitAnswerTarget undoes that join, and callArguments undoes the array that makeRequest wraps
 * around its argument.
 */
#include "amf/Packet.h"

#include <string>

namespace amf {

Packet makeRequest(std::string_view serviceMethod, unsigned counter, Value argument)
{
    Packet p;
    p.version = 3;
    Message m;
    m.targetUri.assign(serviceMethod);
    m.responseUri = "/" + std::to_string(counter);
    m.format = BodyFormat::ArgumentList;
    // The wrapper is added even when the argument is itself an array: [1,2] travels as [[1,2]],
    // and callArguments gives back one argument, not two.
    m.body = Value::array();
    m.body.append(std::move(argument));
    p.messages.push_back(std::move(m));
    return p;
}

namespace {

Packet makeAnswer(std::string_view requestResponseUri, std::string_view suffix, Value body,
                  std::uint16_t version)
{
    Packet p;
    p.version = version;
    Message m;
    m.targetUri.assign(requestResponseUri);
    m.targetUri += suffix;
    m.responseUri = "null";
    m.format = BodyFormat::Amf3;
    m.body = std::move(body);
    p.messages.push_back(std::move(m));
    return p;
}

} // namespace

Packet makeResult(std::string_view requestResponseUri, Value result, std::uint16_t version)
{
    return makeAnswer(requestResponseUri, "/onResult", std::move(result), version);
}

Packet makeFault(std::string_view requestResponseUri, Value fault, std::uint16_t version)
{
    return makeAnswer(requestResponseUri, "/onStatus", std::move(fault), version);
}

Value makeFaultObject(std::string code, std::string description, std::string details)
{
    Value fault = Value::object();
    fault.set("level", Value::string("error"));
    fault.set("code", Value::string(std::move(code)));
    fault.set("description", Value::string(std::move(description)));
    if (!details.empty())
        fault.set("details", Value::string(std::move(details)));
    return fault;
}

std::optional<AnswerTarget> splitAnswerTarget(std::string_view targetUri)
{
    if (targetUri.size() < 2 || targetUri.front() != '/')
        return std::nullopt;
    // Searching from 1 steps over the leading slash. "/1" has no second slash and gives nullopt,
    // while "/1/" gives "/1" with an empty suffix.
    const auto cut = targetUri.find('/', 1);
    if (cut == std::string_view::npos)
        return std::nullopt;
    return AnswerTarget{std::string(targetUri.substr(0, cut)),
                        std::string(targetUri.substr(cut + 1))};
}

std::vector<Value> callArguments(const Message &request)
{
    // An AMF0 strict array, or 11 + an AMF3 array: the dense elements are the arguments.
    if ((request.format == BodyFormat::ArgumentList || request.format == BodyFormat::Amf3)
        && request.body.isArray())
        return request.body.dense();
    // An array in plain Amf0 format also ends here and counts as one argument.
    return {request.body};
}

} // namespace amf
