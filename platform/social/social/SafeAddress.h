#pragma once

#include <QUrl>

namespace social {

// Whether a secret (a token, or the login dialog and its answer) may travel to this address:
// https, or plain http to this machine only (a local sandbox). Anything else would carry it
// in clear over the network.
[[nodiscard]] bool carriesSecretsSafely(const QUrl &address);

} // namespace social
