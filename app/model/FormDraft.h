#pragma once

#include <QMap>
#include <QString>

namespace model {

// What a user typed into a form and has neither sent nor discarded, kept in the offline store
// (the store named by the application identifier) under an entry of its own, so that leaving
// the form or closing the app loses nothing. The device gets it at the store's next flush.
class FormDraft
{
public:
    // Field name → typed text; empty fields are left out, and a draft without text is no
    // entry at all.
    using Texts = QMap<QString, QString>;

    // No entry name: a draft that keeps nothing (a form with nothing to tell its drafts apart).
    explicit FormDraft(QString entry = {});

    // The Add site form has one draft; the Add information form one per site, named by the
    // site's index. A site without an index gets none.
    [[nodiscard]] static QString siteFormEntry();
    [[nodiscard]] static QString informationFormEntry(const QString &siteIndex);

    [[nodiscard]] const QString &entry() const { return m_entry; }

    // The stored texts; none when nothing, or nothing readable, is stored. Only texts count:
    // anything else stored for a field is passed over.
    [[nodiscard]] Texts texts() const;
    // Replaces the stored texts; empty texts are dropped first.
    void keep(const Texts &texts);
    // Forgets the draft, unless it has changed from `sent` since (typed after the form was sent).
    void forgetIfStill(const Texts &sent);
    void forget() { keep({}); }
    // Writes the store to the device now; false when it could not (the draft holds for this run).
    bool write();

private:
    [[nodiscard]] static Texts withoutEmpty(const Texts &texts);

    QString m_entry;
};

} // namespace model
