#include "ServerLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace tarvelo::server {

namespace {
std::mutex g_mutex;
}

void ServerLog::line(const char *format, ...)
{
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard lock(g_mutex);
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
}

} // namespace tarvelo::server
