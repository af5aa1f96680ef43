#include "model/GatewayArguments.h"

#include "model/GlobalSettings.h"

namespace model::GatewayArguments {

namespace {
amf::Value text(const QString &s)
{
    const QByteArray utf8 = s.toUtf8();
    return amf::Value::string(std::string(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

amf::Value identified()
{
    amf::Value argument = amf::Value::object();
    argument.set("sessionId", text(GlobalSettings::SessionID()));
    argument.set("userId", text(GlobalSettings::UserID()));
    return argument;
}
} // namespace

amf::Value storeItems() { return identified(); }

amf::Value createSite(const SiteInputs &inputs, int currentCountryIndex)
{
    amf::Value argument = identified();
    argument.set("site", text(inputs.nameTxt));
    argument.set("date", text(inputs.dateTxt));
    argument.set("observations", text(inputs.observationTxt));
    argument.set("description", text(inputs.descriptionTxt));
    argument.set("location", text(inputs.locationTxt));
    argument.set("country", amf::Value::integer(std::int64_t(currentCountryIndex) + 1));
    argument.set("author", text(inputs.authorTxt));
    if (inputs.position) {
        argument.set("latitude", amf::Value::number(inputs.position->latitude));
        argument.set("longitude", amf::Value::number(inputs.position->longitude));
    }
    return argument;
}

amf::Value createComment(const CommentInputs &inputs, const valueObjects::Text &siteIndex)
{
    amf::Value argument = identified();
    // An absent index travels as null rather than as an invented text.
    argument.set("site", siteIndex.isAbsent() ? amf::Value::null()
                                              : amf::Value::string(std::string(siteIndex.utf8())));
    argument.set("date", text(inputs.dateTxt));
    argument.set("comment", text(inputs.observationTxt));
    argument.set("author", text(inputs.authorTxt));
    return argument;
}

} // namespace model::GatewayArguments
