#include "model/SiteFacts.h"

#include "model/TestDBData.h"
#include "valueObjects/Comments.h"
#include "valueObjects/Sites.h"

#include <cstring>

namespace model {

namespace {

constexpr char Magic[] = "SF1";

void appendNumber(std::string &out, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(char((value >> (8 * i)) & 0xff));
}

bool readNumber(std::string_view &in, std::uint64_t &value)
{
    if (in.size() < 8)
        return false;
    value = 0;
    for (int i = 0; i < 8; ++i)
        value |= std::uint64_t(static_cast<unsigned char>(in[i])) << (8 * i);
    in.remove_prefix(8);
    return true;
}

} // namespace

SiteFacts SiteFacts::of(const valueObjects::Sites &site)
{
    SiteFacts facts;
    if (site.location().isAbsent() || site.description().isAbsent())
        facts.findings.append(TestDBData::siteLine(site));
    if (const valueObjects::CommentsListPtr &comments = site.comments()) {
        facts.comments = comments->size();
        for (const valueObjects::CommentsPtr &comment : *comments)
            if (comment && (comment->author().isAbsent() || comment->comment().isAbsent()))
                facts.findings.append(TestDBData::commentLine(*comment));
    }
    return facts;
}

std::string SiteFacts::encode() const
{
    std::string out(Magic);
    appendNumber(out, comments);
    appendNumber(out, std::uint64_t(findings.size()));
    for (const QByteArray &line : findings) {
        appendNumber(out, std::uint64_t(line.size()));
        out.append(line.constData(), std::size_t(line.size()));
    }
    return out;
}

std::optional<SiteFacts> SiteFacts::decode(std::string_view bytes)
{
    const std::size_t magic = std::strlen(Magic);
    if (bytes.substr(0, magic) != Magic)
        return std::nullopt;
    bytes.remove_prefix(magic);
    SiteFacts facts;
    std::uint64_t lines = 0;
    if (!readNumber(bytes, facts.comments) || !readNumber(bytes, lines) || lines > bytes.size())
        return std::nullopt;
    for (std::uint64_t i = 0; i < lines; ++i) {
        std::uint64_t size = 0;
        if (!readNumber(bytes, size) || size > bytes.size())
            return std::nullopt;
        facts.findings.append(QByteArray(bytes.data(), qsizetype(size)));
        bytes.remove_prefix(std::size_t(size));
    }
    if (!bytes.empty())
        return std::nullopt;
    return facts;
}

} // namespace model
