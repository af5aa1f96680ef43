#pragma once

#include <stdexcept>

namespace tarvelo::server {

// The database cannot be reached (not started, gone away, restarting). Requests fail
// with a temporary error meanwhile; the next request tries again.
class StoreUnavailable : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace tarvelo::server
