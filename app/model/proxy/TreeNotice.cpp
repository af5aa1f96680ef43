/*
 * Creates the single notice object on the first call.
 */
#include "model/proxy/TreeNotice.h"

namespace model::proxy {

TreeNotice &TreeNotice::instance()
{
    static TreeNotice notice;
    return notice;
}

} // namespace model::proxy
