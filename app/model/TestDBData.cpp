#include "model/TestDBData.h"

#include "AirLogger/Logger.h"
#include "model/GlobalSettings.h"
#include "valueObjects/Comments.h"
#include "valueObjects/Countries.h"
#include "valueObjects/Sites.h"

#include <memory>

namespace model {

namespace {

// The audit's Logger, made at the first message of a run and kept to its end.
std::unique_ptr<AirLogger::Logger> &auditLogger()
{
    static std::unique_ptr<AirLogger::Logger> logger;
    return logger;
}

void appendField(QByteArray &line, const char *label, const valueObjects::Text &value)
{
    line.append(label);
    if (value.isAbsent()) {
        line.append("null");
    } else {
        const std::string_view bytes = value.utf8();
        line.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
}

} // namespace

void TestDBData::LogMessage(const QString &message) { logUtf8(message.toUtf8()); }

void TestDBData::logUtf8(const QByteArray &message)
{
    auto &logger = auditLogger();
    if (!logger) {
        logger = std::make_unique<AirLogger::Logger>();
        // A failed write is not the audit's concern: the next entry is tried as usual.
        logger->subscribe(AirLogger::Logger::IOError, [] {});
        logger->SetupLogger(GlobalSettings::loggerDirectory, GlobalSettings::loggerFileName,
                            QString::fromUtf8(message));
        return;
    }
    logger->SaveDataUtf8(message);
}

void TestDBData::TestData(const valueObjects::CountryTree &tree) { LogFindings(Findings(tree)); }

void TestDBData::LogFindings(const QList<QByteArray> &findings)
{
    logUtf8(QByteArrayLiteral("INIT APP"));
    for (const QByteArray &line : findings)
        logUtf8(line);
}

QList<QByteArray> TestDBData::Findings(const valueObjects::CountryTree &tree)
{
    QList<QByteArray> findings;
    if (!tree)
        return findings;
    for (const valueObjects::CountriesPtr &country : *tree) {
        if (!country || !country->sites())
            continue;
        for (const valueObjects::SitesPtr &site : *country->sites()) {
            if (!site)
                continue;
            if (site->location().isAbsent() || site->description().isAbsent())
                findings.append(siteLine(*site));
            if (!site->comments())
                continue;
            for (const valueObjects::CommentsPtr &comment : *site->comments()) {
                if (comment && (comment->author().isAbsent() || comment->comment().isAbsent()))
                    findings.append(commentLine(*comment));
            }
        }
    }
    return findings;
}

QByteArray TestDBData::siteLine(const valueObjects::Sites &site)
{
    QByteArray line;
    line.reserve(160);
    appendField(line, "SITE::    id: ", site.index());
    appendField(line, " site : ", site.site());
    appendField(line, " country: ", site.country());
    appendField(line, " location: ", site.location());
    appendField(line, " map: ", site.mapURL());
    appendField(line, " description: ", site.description());
    appendField(line, " session status : ", site.sessionStatus());
    return line;
}

QByteArray TestDBData::commentLine(const valueObjects::Comments &comment)
{
    QByteArray line;
    line.reserve(160);
    appendField(line, "COMMENT:    id: ", comment.index());
    appendField(line, " author : ", comment.author());
    appendField(line, " comment: ", comment.comment());
    appendField(line, " date: ", comment.date());
    appendField(line, " site: ", comment.site());
    appendField(line, " sessionStatus: ", comment.sessionStatus());
    return line;
}

} // namespace model
