#pragma once

#include "services/tarvelo/_Super_Tarvelo.h"

namespace services::tarvelo {

// The data service object that screens create.
class Tarvelo : public _Super_Tarvelo
{
    Q_OBJECT

public:
    // Without a network access manager, the thread's shared one is used.
    explicit Tarvelo(QNetworkAccessManager *network = nullptr, QObject *parent = nullptr);

protected:
    void preInitializeService() override;
};

} // namespace services::tarvelo
