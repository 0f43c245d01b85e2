// Benchmark: inflates a zlib stream with the installer's inflateFile and
// prints megabytes per second. Built for Windows (run under Wine) and for
// the host, so bench/inflate.sh can set both side by side.
//   inflate_bench PACKED OUT
#include "setup/Inflate.h"

#include <chrono>
#include <cstdio>
#include <sys/stat.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: inflate_bench PACKED OUT\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const int result = vexa::inflateFile(argv[1], argv[2]);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result != 0) {
        std::fprintf(stderr, "inflate_bench: inflateFile failed with %d\n", result);
        return 1;
    }
    struct stat info {};
    stat(argv[2], &info);
    const double megabytes = static_cast<double>(info.st_size) / (1024.0 * 1024.0);
    std::printf("%.1f MB inflated in %.2f s = %.1f MB/s\n", megabytes, seconds, megabytes / seconds);
    return 0;
}
