/*
 * Times a callable in wall-clock seconds on a monotonic clock and keeps the fastest of several
 * runs, so that runs slowed by other load do not count.
 */
#pragma once

// The benchmarks' stopwatch.

#include <algorithm>
#include <chrono>
#include <functional>

namespace bench {

inline double seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double best(int times, const std::function<void()>& work)
{
    double fastest = 1e300;
    for (int i = 0; i < times; ++i)
        fastest = std::min(fastest, seconds(work));
    return fastest;
}

}  // namespace bench
