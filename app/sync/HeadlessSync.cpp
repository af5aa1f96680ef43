#include "HeadlessSync.h"

#include "AirLogger/Logger.h"
#include "model/proxy/CountriesProxy.h"
#include "services/tarvelo/Tarvelo.h"
#include "valueObjects/Countries.h"
#include "valueObjects/Sites.h"

#include <QTextStream>

#include <cstdio>

namespace headless {

namespace {

struct Counts {
    std::size_t countries = 0;
    std::size_t sites = 0;
    std::size_t comments = 0;
};

Counts count(const valueObjects::CountryTree &tree)
{
    Counts c;
    if (!tree)
        return c;
    c.countries = tree->size();
    for (const auto &country : *tree) {
        if (!country || !country->sites())
            continue;
        c.sites += country->sites()->size();
        for (const auto &site : *country->sites())
            if (site && site->comments())
                c.comments += site->comments()->size();
    }
    return c;
}

} // namespace

HeadlessSync::HeadlessSync(QObject *parent) : QObject(parent), m_service(std::make_unique<services::tarvelo::Tarvelo>()) {}

HeadlessSync::~HeadlessSync() = default;

void HeadlessSync::start(const QString &userId, const QString &sessionId)
{
    connect(m_service.get(), &services::tarvelo::Tarvelo::result, this, &HeadlessSync::ResultHandler);
    connect(m_service.get(), &services::tarvelo::Tarvelo::fault, this, &HeadlessSync::FaultHandler);
    m_token = m_service->getCountries(userId, sessionId);
}

void HeadlessSync::ResultHandler(const QVariant &result, const services::tarvelo::AsyncTokenPtr &token)
{
    if (m_done || token != m_token)
        return;
    if (!result.isNull() && !result.canConvert<valueObjects::CountryTree>()) {
        finish(1, QStringLiteral("tarvelo-sync: synchronisation failed: the answer holds no country tree"), true);
        return;
    }
    // As the app does: the answer goes to the store as received (nothing clears the tree).
    const auto tree = result.value<valueObjects::CountryTree>();
    const bool stored = model::proxy::CountriesProxy::setCountries(tree, token->entityTag(), token->takeAnswerBytes());
    if (!AirLogger::Logger::waitForWrites(60000))
        std::fputs("tarvelo-sync: the diagnostic log is still being written\n", stderr);
    if (!stored) {
        finish(1, QStringLiteral("tarvelo-sync: synchronisation failed: the country tree could not be written to the offline store"), true);
        return;
    }
    const Counts c = count(tree);
    finish(0, QStringLiteral("synchronised: %1 countries, %2 sites, %3 comments").arg(c.countries).arg(c.sites).arg(c.comments), false);
}

void HeadlessSync::FaultHandler(const services::tarvelo::Fault &fault, const services::tarvelo::AsyncTokenPtr &token)
{
    if (m_done || token != m_token)
        return;
    // The fault's message names the operation and the cause, never the request's address or
    // parameters, so the session id cannot leak here.
    finish(1, QStringLiteral("tarvelo-sync: synchronisation failed: %1").arg(fault.message), true);
}

void HeadlessSync::finish(int exitCode, const QString &line, bool toStandardError)
{
    m_done = true;
    disconnect(m_service.get(), nullptr, this, nullptr);
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), toStandardError ? stderr : stdout);
    std::fflush(toStandardError ? stderr : stdout);
    emit finished(exitCode);
}

} // namespace headless
