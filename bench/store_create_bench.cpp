// store-create-bench: sites created per second straight through the store, from several
// threads at once, without HTTP or the cached answer in the way: what the database itself
// allows.
//
// Usage: store-create-bench DATABASE [THREADS] [SECONDS]   (defaults: 4 threads, 3 s)
// DATABASE is a SQLite file or a postgresql:// URI holding at least country 1.

#include "BirdingStore.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>
#include <vector>

using namespace tarvelo::server;

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fputs("usage: store-create-bench DATABASE [THREADS] [SECONDS]\n", stderr);
        return 2;
    }
    const int threads = argc > 2 ? std::atoi(argv[2]) : 4;
    const double seconds = argc > 3 ? std::atof(argv[3]) : 3.0;
    try {
        const auto store = openBirdingStore(argv[1], static_cast<std::size_t>(threads));
        std::atomic<bool> stop { false };
        std::atomic<long> created { 0 };
        std::atomic<long> failed { 0 };
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                NewSite site;
                site.country = 1;
                site.site = "Bench site";
                site.observations = "Two Ospreys fishing";
                site.author = "Bench";
                while (!stop.load()) {
                    try {
                        (store->createSite(site).outcome == CreateOutcome::Created ? created : failed)++;
                    } catch (const std::exception &) {
                        failed++;
                    }
                }
            });
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        stop = true;
        for (std::thread &w : workers)
            w.join();
        if (failed.load() > 0) {
            std::fprintf(stderr, "store-create-bench: %ld creates failed\n", failed.load());
            return 1;
        }
        std::printf("%.0f\n", static_cast<double>(created.load()) / seconds);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "store-create-bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
