#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace amf {
class Value;
struct Message;
}

namespace tarvelo::server {

class BirdingStore;
class CountriesCache;

// Longest accepted texts, in characters, of the fields the gateway stores.
struct FieldLimits
{
    static constexpr std::size_t kSite = 200;
    static constexpr std::size_t kLocation = 500;
    static constexpr std::size_t kDescription = 4000;
    static constexpr std::size_t kObservations = 4000;
    static constexpr std::size_t kComment = 4000;
    static constexpr std::size_t kAuthor = 100;
    static constexpr std::size_t kDate = 100;
    static constexpr std::size_t kIdentifier = 100; // userId, sessionId
};

// The AMF remoting gateway (POST /gateway.php): decodes a packet, runs each allowed call
// and encodes one answer message per call.
//
// Answers are result arrays whose first element's sessionStatus says the outcome:
// "VALID", "INVALID_SESSION", "UNKNOWN_COUNTRY", "UNKNOWN_SITE", "FIELD_TOO_LONG" or
// "INVALID_FIELD" (a field of the wrong type, or a clientId that is not a UUID). A create
// carrying a clientId that an earlier create's record holds is answered as that one was,
// and writes nothing. Calls that cannot be run at all (unknown method, no argument object,
// a header that must be understood, a server error) get an /onStatus fault.
class RemotingGateway
{
public:
    // What to send back over HTTP.
    struct Reply
    {
        int httpStatus = 200;
        std::vector<std::uint8_t> body; // empty for 400
    };

    RemotingGateway(BirdingStore &store, CountriesCache &countries);

    [[nodiscard]] Reply handle(std::span<const std::uint8_t> requestBody);

private:
    // Each call; a create raises `newestChange` to its change log row.
    [[nodiscard]] amf::Value storeItems(const amf::Value &argument, std::uint64_t &newestChange);
    [[nodiscard]] amf::Value createSite(const amf::Value &argument, std::uint64_t &newestChange);
    [[nodiscard]] amf::Value createComment(const amf::Value &argument, std::uint64_t &newestChange);
    [[nodiscard]] bool sessionIsValid(const amf::Value &argument);

    BirdingStore &m_store;
    CountriesCache &m_countries;
};

} // namespace tarvelo::server
