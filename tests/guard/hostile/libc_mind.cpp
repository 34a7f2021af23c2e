// Well-behaved, but leans on the C and C++ libraries the way a real mind
// might: qsort, std::sort, getrandom, std::random_device, sysconf,
// std::thread::hardware_concurrency, clocks, thread-local storage. What it
// writes into its block depends only on its block, so a guarded run and an
// unguarded one must agree.
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "quarvex_brain.h"

namespace {

thread_local int tlsCalls = 0;

int byValue(const void* a, const void* b) {
    const int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
    return (x > y) - (x < y);
}

}  // namespace

extern "C" QUARVEX_MIND_EXPORT void mind(void* block) {
    auto* b = static_cast<QuarvexBrain*>(block);
    ++tlsCalls;
    // Large enough that glibc's qsort asks sysinfo how much memory there is.
    std::vector<int> values(4096);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int>((i * 7919 + 13) % 1000);
    std::qsort(values.data(), values.size(), sizeof(int), byValue);
    std::vector<int> copy = values;
    std::sort(copy.rbegin(), copy.rend());

    unsigned char noise[16];
    const bool gotRandom = getrandom(noise, sizeof noise, 0) == static_cast<ssize_t>(sizeof noise);
    std::random_device device;
    (void)device();
    const bool knowsCores = sysconf(_SC_NPROCESSORS_ONLN) > 0 && std::thread::hardware_concurrency() > 0;
    const auto now = std::chrono::steady_clock::now();
    (void)now;

    b->memory[0].i = values[100] + copy[100];
    b->memory[1].i = gotRandom && knowsCores ? 1 : 0;
    b->fwd = 1;
    b->turnp = 0.03f;
}
