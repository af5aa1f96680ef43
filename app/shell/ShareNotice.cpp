#include "shell/ShareNotice.h"

#include "model/proxy/ShareRecovery.h"

namespace shell {

using model::proxy::ShareRecovery;

ShareNotice::ShareNotice(QObject *parent) : QObject(parent)
{
    // Direct connections: the recovery counts the login as shown only if it is pushed at once.
    connect(&ShareRecovery::instance(), &ShareRecovery::loginRequested, this, &ShareNotice::loginRequested);
    connect(&ShareRecovery::instance(), &ShareRecovery::noticeChanged, this, &ShareNotice::textChanged);
}

QString ShareNotice::text() const { return ShareRecovery::instance().notice(); }

void ShareNotice::dismiss() { ShareRecovery::instance().dismissNotice(); }

} // namespace shell
