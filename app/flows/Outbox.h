#pragma once

#include "model/GatewayArguments.h"

#include "amf/Value.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace flows {

// A new site or sighting the birder entered, kept on the device until the server has it.
struct OutboxEntry
{
    enum class Kind { Site, Comment };
    enum class State { Waiting, Refused };

    QString clientId; // made on the device; the server creates nothing twice for it
    Kind kind = Kind::Site;
    model::SiteInputs site;      // Kind::Site
    int countryPosition = 0; // the country's position in the tree, from 0 (Kind::Site)
    model::CommentInputs comment; // Kind::Comment
    std::optional<QString> siteIndex; // the site's own index (Kind::Comment); absent travels as null
    // The sharing switches as they were when the entry was made.
    bool postToOwnFeed = false;
    bool postToPage = false;
    State state = State::Waiting;
    QString refusal; // why the server refused it

    // The remoting call's name and argument, with the configured identifiers and the client id.
    [[nodiscard]] const char *method() const;
    [[nodiscard]] amf::Value argument() const;
    // The same site or sighting, whatever its id, state and switches.
    [[nodiscard]] bool sameContent(const OutboxEntry &other) const;
};

// The entries waiting to be sent, and those the server refused, in the order they were made.
// They live in the offline store (entry Outbox), written to the device before any call goes out,
// so that neither leaving a form nor a crash loses one. The session id is never stored with
// them: the argument is made at each send. UI thread.
class Outbox : public QObject
{
    Q_OBJECT

public:
    [[nodiscard]] static Outbox &instance();

    [[nodiscard]] std::vector<OutboxEntry> entries();
    [[nodiscard]] std::optional<OutboxEntry> entry(const QString &clientId);
    // Adds the entry (a fresh client id when it has none) and writes it to the device; returns
    // its client id. An entry the device could not take is still kept for the run.
    QString add(OutboxEntry entry);
    void remove(const QString &clientId);
    void markRefused(const QString &clientId, const QString &reason);
    void markWaiting(const QString &clientId);

    // Forgets what was read, so the next use reads the device again (tests, after a restart).
    void reload();

    static constexpr const char *EntryName = "Outbox";

signals:
    // Entries were added, removed or changed state.
    void changed();

private:
    Outbox() = default;
    void load();
    void save();

    bool m_loaded = false;
    std::vector<OutboxEntry> m_entries;
};

} // namespace flows
