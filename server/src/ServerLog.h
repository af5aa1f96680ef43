#pragma once

namespace tarvelo::server {

// The server's standard error: access-log lines and failures, one whole line at a time
// however many threads write.
class ServerLog
{
public:
    static void line(const char *format, ...) __attribute__((format(printf, 1, 2)));
};

} // namespace tarvelo::server
