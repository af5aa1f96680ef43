#pragma once

#include "valueObjects/RecordTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace model {

// The data audit: after each new country tree it writes "INIT APP" and one diagnostic log
// entry per site or comment that lacks a field the screens rely on.
class TestDBData
{
public:
    // Writes one entry; the first call of a run sets up the class-wide Logger with the
    // configured log directory and file inside the documents directory.
    void LogMessage(const QString &message = {});
    // Audits a tree (a null tree counts as empty). Returns once every finding is queued for
    // the log; the disk is written later.
    void TestData(const valueObjects::CountryTree &tree);

    // The audit in two steps, so that the walk can run off the UI thread: the findings for a
    // tree in log order, written nowhere (safe on any thread; records are never changed after
    // decoding), then "INIT APP" and those findings written as TestData() writes them.
    [[nodiscard]] static QList<QByteArray> Findings(const valueObjects::CountryTree &tree);
    void LogFindings(const QList<QByteArray> &findings);

    // The log lines of the audit, exactly as written ("null" for absent fields).
    [[nodiscard]] static QByteArray siteLine(const valueObjects::Sites &site);
    [[nodiscard]] static QByteArray commentLine(const valueObjects::Comments &comment);

private:
    void logUtf8(const QByteArray &message);
};

} // namespace model
