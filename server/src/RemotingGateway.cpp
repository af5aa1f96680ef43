#include "RemotingGateway.h"

#include "BirdingStore.h"
#include "CountriesCache.h"
#include "ServerLog.h"
#include "StoreOutage.h"
#include "StoreUnavailable.h"

#include <amf/Amf.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <variant>

namespace tarvelo::server {

namespace {

// Why a field was refused; the texts are the sessionStatus values clients see.
constexpr const char *kValid = "VALID";
constexpr const char *kInvalidSession = "INVALID_SESSION";
constexpr const char *kUnknownCountry = "UNKNOWN_COUNTRY";
constexpr const char *kUnknownSite = "UNKNOWN_SITE";
constexpr const char *kFieldTooLong = "FIELD_TOO_LONG";
constexpr const char *kInvalidField = "INVALID_FIELD";
constexpr const char *kInvalidPosition = "INVALID_POSITION";

// Characters (code points) of a UTF-8 text; the decoder has already checked the encoding.
std::size_t characterCount(const std::string &text)
{
    std::size_t count = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

// A text member of the argument object: absent (missing, null or undefined) is kept
// apart from the empty text.
struct TextField
{
    std::optional<std::string> value;
    const char *refusal = nullptr; // set when the field cannot be accepted
};

TextField textField(const amf::Value &argument, std::string_view name, std::size_t limit)
{
    const amf::Value *v = argument.find(name);
    if (!v || v->isNull() || v->isUndefined())
        return {};
    if (!v->isString())
        return { std::nullopt, kInvalidField };
    if (characterCount(v->asString()) > limit)
        return { std::nullopt, kFieldTooLong };
    return { v->asString(), nullptr };
}

// The client's id for a create: absent (missing, null or undefined), or a UUID in its
// 8-4-4-4-12 hexadecimal form, kept in lower case so that either case names one record.
TextField clientIdField(const amf::Value &argument)
{
    const amf::Value *v = argument.find("clientId");
    if (!v || v->isNull() || v->isUndefined())
        return {};
    if (!v->isString())
        return { std::nullopt, kInvalidField };
    TextField field { v->asString(), nullptr };
    std::string &id = *field.value;
    bool wellFormed = id.size() == 36;
    for (std::size_t i = 0; wellFormed && i < id.size(); ++i) {
        const char c = id[i];
        if (i == 8 || i == 13 || i == 18 || i == 23)
            wellFormed = c == '-';
        else if (c >= 'A' && c <= 'F')
            id[i] = static_cast<char>(c - 'A' + 'a');
        else
            wellFormed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    }
    if (!wellFormed)
        return { std::nullopt, kInvalidField };
    return field;
}

// A site's position: both members, or neither (missing, null or undefined). Each is an AMF
// number (AMF0 number, AMF3 double or integer); anything else there is a field of the wrong
// type. One without the other, a number that is not finite or one out of range is no position.
struct PositionField
{
    std::optional<SitePosition> value;
    const char *refusal = nullptr;
};

PositionField positionField(const amf::Value &argument)
{
    const auto given = [&](std::string_view name) -> const amf::Value * {
        const amf::Value *v = argument.find(name);
        return v && !v->isNull() && !v->isUndefined() ? v : nullptr;
    };
    const amf::Value *latitude = given("latitude");
    const amf::Value *longitude = given("longitude");
    if (!latitude && !longitude)
        return {};
    if ((latitude && !latitude->isNumber()) || (longitude && !longitude->isNumber()))
        return { std::nullopt, kInvalidField };
    if (!latitude || !longitude || SitePosition::problem(latitude->asDouble(), longitude->asDouble()))
        return { std::nullopt, kInvalidPosition };
    return { SitePosition { latitude->asDouble(), longitude->asDouble() }, nullptr };
}

amf::Value statusAnswer(const char *status)
{
    amf::Value first = amf::Value::object();
    first.set("sessionStatus", amf::Value::string(status));
    return amf::Value::array({ std::move(first) });
}

amf::Value createdAnswer(std::int64_t index)
{
    amf::Value first = amf::Value::object();
    first.set("sessionStatus", amf::Value::string(kValid));
    first.set("index", amf::Value::string(std::to_string(index)));
    return amf::Value::array({ std::move(first) });
}

// A decimal record number without sign or spaces; nothing else names a record.
std::optional<std::int64_t> recordNumber(std::string_view text)
{
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    std::int64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

// A whole number: an AMF integer, or a double without fraction (AMF3 writers send
// numbers outside 29 bits, and some send every number, as doubles).
std::optional<std::int64_t> wholeNumber(const amf::Value *v)
{
    if (!v)
        return std::nullopt;
    if (v->isInteger())
        return v->asInteger();
    if (v->isDouble()) {
        const double d = v->asDouble();
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.0e15)
            return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

// The first refusal among the fields, in the order given.
template<typename... Fields>
const char *firstRefusal(const Fields &...fields)
{
    const char *refusal = nullptr;
    ((refusal = refusal ? refusal : fields.refusal), ...);
    return refusal;
}

} // namespace

RemotingGateway::RemotingGateway(BirdingStore &store, CountriesCache &countries)
    : m_store(store)
    , m_countries(countries)
{
}

RemotingGateway::Reply RemotingGateway::handle(std::span<const std::uint8_t> requestBody)
{
    auto decoded = amf::decodePacket(requestBody);
    if (!decoded || decoded.value().messages.empty())
        return { 400, {} };
    const amf::Packet &request = decoded.value();

    bool headerNotUnderstood = false;
    for (const amf::Header &header : request.headers) {
        // We act on no header, so one marked must-understand cannot be honoured.
        if (header.mustUnderstand)
            headerNotUnderstood = true;
    }

    // The newest change log row the calls wrote.
    std::uint64_t newestChange = 0;
    amf::Packet answer;
    answer.version = request.version;
    for (const amf::Message &call : request.messages) {
        const auto fault = [&](const char *code, const char *description) {
            return amf::makeFault(call.responseUri, amf::makeFaultObject(code, description), request.version)
                .messages.front();
        };
        if (headerNotUnderstood) {
            answer.messages.push_back(fault("HEADER_NOT_UNDERSTOOD", "a header marked must-understand is not supported"));
            continue;
        }
        // Only these three names are ever looked at; the target is never used to find code or files.
        using Handler = amf::Value (RemotingGateway::*)(const amf::Value &, std::uint64_t &);
        Handler handler = nullptr;
        if (call.targetUri == "store.getStoreItems")
            handler = &RemotingGateway::storeItems;
        else if (call.targetUri == "sites.createSite")
            handler = &RemotingGateway::createSite;
        else if (call.targetUri == "siteComments.createUpdatedComment")
            handler = &RemotingGateway::createComment;
        if (!handler) {
            answer.messages.push_back(fault("UNKNOWN_METHOD", "no such remote method"));
            continue;
        }
        const std::vector<amf::Value> arguments = amf::callArguments(call);
        if (arguments.empty() || !arguments.front().isObject()) {
            answer.messages.push_back(fault("BAD_ARGUMENTS", "the call needs one argument object"));
            continue;
        }
        try {
            amf::Value result = (this->*handler)(arguments.front(), newestChange);
            answer.messages.push_back(amf::makeResult(call.responseUri, std::move(result), request.version)
                                          .messages.front());
        } catch (const StoreUnavailable &e) {
            // Not accepted, nothing half-written; the client may send it again later.
            StoreOutage::requestFailed(e.what());
            answer.messages.push_back(fault("SERVICE_UNAVAILABLE", "the database cannot be reached; try again later"));
        } catch (const std::exception &e) {
            // The message comes from the database or the allocator and holds no request data.
            ServerLog::line("gateway: %s failed: %s", call.targetUri.c_str(), e.what());
            answer.messages.push_back(fault("SERVER_ERROR", "the server could not complete the call"));
        }
    }
    // The app fetches the tree right after an accepted addition: the held tree takes it in
    // now, so that request need not wait (any later request holds it anyway).
    if (newestChange != 0)
        m_countries.catchUp(newestChange);
    return { 200, amf::encodePacket(answer) };
}

bool RemotingGateway::sessionIsValid(const amf::Value &argument)
{
    const amf::Value *userId = argument.find("userId");
    const amf::Value *sessionId = argument.find("sessionId");
    if (!userId || !sessionId || !userId->isString() || !sessionId->isString())
        return false;
    if (userId->asString().size() > FieldLimits::kIdentifier || sessionId->asString().size() > FieldLimits::kIdentifier)
        return false;
    return m_store.sessionIsValid(userId->asString(), sessionId->asString());
}

amf::Value RemotingGateway::storeItems(const amf::Value &argument, std::uint64_t &)
{
    if (!sessionIsValid(argument))
        return statusAnswer(kInvalidSession);
    std::vector<StoreItem> items = m_store.storeItems();
    amf::Value answer = amf::Value::array();
    for (StoreItem &item : items) {
        amf::Value v = amf::Value::object();
        if (answer.dense().empty())
            v.set("sessionStatus", amf::Value::string(kValid));
        v.set("title", amf::Value::string(std::move(item.title)));
        v.set("description", amf::Value::string(std::move(item.description)));
        v.set("link", amf::Value::string(std::move(item.link)));
        v.set("image1", amf::Value::string(std::move(item.image1)));
        v.set("image2", amf::Value::string(std::move(item.image2)));
        v.set("dvd", amf::Value::string(std::move(item.dvd)));
        v.set("book", amf::Value::string(std::move(item.book)));
        v.set("pack", amf::Value::string(std::move(item.pack)));
        answer.append(std::move(v));
    }
    // An empty store is an empty array: an element carrying only the status would show
    // up in the app as a blank store item.
    return answer;
}

amf::Value RemotingGateway::createSite(const amf::Value &argument, std::uint64_t &newestChange)
{
    if (!sessionIsValid(argument))
        return statusAnswer(kInvalidSession);
    TextField site = textField(argument, "site", FieldLimits::kSite);
    TextField date = textField(argument, "date", FieldLimits::kDate);
    TextField observations = textField(argument, "observations", FieldLimits::kObservations);
    TextField description = textField(argument, "description", FieldLimits::kDescription);
    TextField location = textField(argument, "location", FieldLimits::kLocation);
    TextField author = textField(argument, "author", FieldLimits::kAuthor);
    TextField clientId = clientIdField(argument);
    PositionField position = positionField(argument);
    if (const char *refusal = firstRefusal(site, date, observations, description, location, author, clientId, position))
        return statusAnswer(refusal);
    const std::optional<std::int64_t> country = wholeNumber(argument.find("country"));
    if (!country)
        return statusAnswer(kUnknownCountry);

    NewSite record;
    record.country = *country;
    record.site = std::move(site.value);
    record.date = std::move(date.value);
    record.observations = std::move(observations.value);
    record.description = std::move(description.value);
    record.location = std::move(location.value);
    record.author = std::move(author.value);
    record.clientId = std::move(clientId.value);
    record.position = position.value;
    const CreateResult result = m_store.createSite(record);
    if (result.outcome == CreateOutcome::UnknownCountry)
        return statusAnswer(kUnknownCountry);
    newestChange = std::max(newestChange, result.changeNumber);
    return createdAnswer(result.index);
}

amf::Value RemotingGateway::createComment(const amf::Value &argument, std::uint64_t &newestChange)
{
    if (!sessionIsValid(argument))
        return statusAnswer(kInvalidSession);
    TextField date = textField(argument, "date", FieldLimits::kDate);
    TextField comment = textField(argument, "comment", FieldLimits::kComment);
    TextField author = textField(argument, "author", FieldLimits::kAuthor);
    TextField clientId = clientIdField(argument);
    if (const char *refusal = firstRefusal(date, comment, author, clientId))
        return statusAnswer(refusal);

    // The site travels as the text of its index; a plain number is taken as well.
    std::optional<std::int64_t> site;
    if (const amf::Value *v = argument.find("site"); v && v->isString())
        site = recordNumber(v->asString());
    else
        site = wholeNumber(v);
    if (!site)
        return statusAnswer(kUnknownSite);

    NewComment record;
    record.site = *site;
    record.date = std::move(date.value);
    record.comment = std::move(comment.value);
    record.author = std::move(author.value);
    record.clientId = std::move(clientId.value);
    const CreateResult result = m_store.createComment(record);
    if (result.outcome == CreateOutcome::UnknownSite)
        return statusAnswer(kUnknownSite);
    newestChange = std::max(newestChange, result.changeNumber);
    return createdAnswer(result.index);
}

} // namespace tarvelo::server
