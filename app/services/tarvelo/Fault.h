#pragma once

#include <QMetaType>
#include <QString>

namespace services::tarvelo {

// Why a call of the data service failed. The message names the operation and the cause
// only: never the URL or its parameters, which carry the session id.
struct Fault {
    enum class Kind {
        Network,     // no answer: connection refused, host not found, TLS failure, silence past the time limit, ...
        HttpStatus,  // the server answered with a status outside 200-299
        TooLarge,    // the answer exceeded the size this client accepts
        Undecodable, // the answer could not be decoded into the operation's result
        BadRequest,  // the call itself could not be sent (unknown operation, unsafe URL value)
    };

    Kind kind = Kind::Network;
    QString operation;
    int httpStatus = 0; // the server's status when it answered at all
    QString message;
};

} // namespace services::tarvelo

Q_DECLARE_METATYPE(services::tarvelo::Fault)
