#pragma once
// Peak resident memory of this process, resettable so that each phase of
// a benchmark shows its own peak (Linux: clear_refs 5 resets VmHWM).

#include <fstream>
#include <string>

namespace benchmem {

// In MiB; 0 when /proc is not readable.
inline double PeakMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

inline double CurrentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// The peak from now on starts at the current size.
inline void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace benchmem
