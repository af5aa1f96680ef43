#pragma once

#include "amf/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace amf {

// How a header value or message body is laid out in the AMF0 envelope.
enum class BodyFormat : std::uint8_t {
    Amf3,         // 11 followed by one AMF3 value (answers of AMF3 gateways)
    ArgumentList, // AMF0 strict array whose elements are each written as 11 + AMF3 (requests);
                  // the value is an array whose dense part holds the arguments
    Amf0,         // one plain AMF0 value
};

// A packet header; we send none but accept them.
struct Header
{
    std::string name;
    bool mustUnderstand = false;
    Value value;
    BodyFormat format = BodyFormat::Amf3;

    friend bool operator==(const Header &, const Header &) = default;
};

// One call ("service.method", "/1") or one answer ("/1/onResult", "null").
struct Message
{
    std::string targetUri;
    std::string responseUri;
    Value body;
    BodyFormat format = BodyFormat::Amf3;

    friend bool operator==(const Message &, const Message &) = default;
};

// An AMF remoting packet: the envelope of one HTTP request or answer body.
struct Packet
{
    std::uint16_t version = 3;
    std::vector<Header> headers;
    std::vector<Message> messages;

    friend bool operator==(const Packet &, const Packet &) = default;
};

// A request of one call: version 3, target "service.method", response URI "/<counter>",
// body an AMF0 strict array holding the single argument as AMF3.
[[nodiscard]] Packet makeRequest(std::string_view serviceMethod, unsigned counter, Value argument);

// A success answer to the request message whose response URI is given ("/1" -> "/1/onResult"),
// response URI "null", body 11 + AMF3 value. The version is echoed from the request.
[[nodiscard]] Packet makeResult(std::string_view requestResponseUri, Value result,
                                std::uint16_t version = 3);

// A fault answer ("/1" -> "/1/onStatus"), laid out like makeResult.
[[nodiscard]] Packet makeFault(std::string_view requestResponseUri, Value fault,
                               std::uint16_t version = 3);

// The fault body we send: {level:"error", code, description[, details]}.
[[nodiscard]] Value makeFaultObject(std::string code, std::string description,
                                    std::string details = {});

// An answer target cut at the first '/' after position 0: "/1/onResult" -> {"/1", "onResult"}.
struct AnswerTarget
{
    std::string responseUri;
    std::string suffix;
};
[[nodiscard]] std::optional<AnswerTarget> splitAnswerTarget(std::string_view targetUri);

// The call arguments of a request message: the elements of an AMF0 strict array, the dense part
// of a single AMF3 array, or otherwise the body itself as the only argument.
[[nodiscard]] std::vector<Value> callArguments(const Message &request);

} // namespace amf
