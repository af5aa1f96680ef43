/*
 * Runs the base's initialisation from the derived constructor, where the virtual hook reaches this
 * class's override.
 */
#include "services/tarvelo/Tarvelo.h"

namespace services::tarvelo {

Tarvelo::Tarvelo(QNetworkAccessManager *network, QObject *parent) : _Super_Tarvelo(network, parent)
{
    initialize();
}

void Tarvelo::preInitializeService()
{
    _Super_Tarvelo::preInitializeService();
}

} // namespace services::tarvelo
