#pragma once
// The seed's random numbers: SplitMix64 with its own mapping to ranges,
// so that one seed gives the same data with any compiler and standard
// library (the distributions of <random> may differ between them).

#include <cstdint>
#include <vector>

namespace server {

class SeedRandom {
public:
    explicit SeedRandom(uint64_t seed) : state_(seed) {}

    uint64_t Next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // In [0, 1).
    double Real() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    // In [low, high], both included.
    int64_t Between(int64_t low, int64_t high)
    {
        return low + static_cast<int64_t>(Next() % static_cast<uint64_t>(high - low + 1));
    }
    bool Chance(double probability) { return Real() < probability; }
    template <class T>
    const T& Pick(const std::vector<T>& items)
    {
        return items[static_cast<std::size_t>(Next() % items.size())];
    }

private:
    uint64_t state_;
};

}  // namespace server
