#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__linux__) && !defined(__ANDROID__)
#include <malloc.h>
#define TARVELO_HAS_GLIBC_HEAP 1
#endif

namespace platform {

// The process's resident memory as the system counts it, and handing freed heap back to it.
class ProcessMemory
{
public:
    // Resident bytes now, and the most the process ever had resident; -1 where unknown.
    [[nodiscard]] static long long residentBytes() { return statusKilobytes("VmRSS:"); }
    [[nodiscard]] static long long peakResidentBytes() { return statusKilobytes("VmHWM:"); }

    // Returns the heap's free pages to the system. glibc keeps freed blocks for reuse, which
    // after a large tree has been replaced is tens of megabytes the run will not need again.
    static void releaseFreedHeap()
    {
#ifdef TARVELO_HAS_GLIBC_HEAP
        malloc_trim(0);
#endif
    }

private:
    static long long statusKilobytes(const char *key)
    {
#ifdef __linux__
        std::FILE *f = std::fopen("/proc/self/status", "r");
        if (!f)
            return -1;
        char line[256];
        long long kb = -1;
        const std::size_t keyLength = std::strlen(key);
        while (std::fgets(line, sizeof line, f)) {
            if (std::strncmp(line, key, keyLength) == 0) {
                kb = std::atoll(line + keyLength);
                break;
            }
        }
        std::fclose(f);
        return kb < 0 ? -1 : kb * 1024;
#else
        (void)key;
        return -1;
#endif
    }
};

} // namespace platform
