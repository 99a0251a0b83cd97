#pragma once
// CPU time of the threads of this process, read from /proc while they live:
// the benchmarks report what the library's workers spend.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace quelb::bench {

inline uint64_t threadCpuNs(const std::filesystem::path &task)
{
    std::ifstream stat(task / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto fields = text.rfind(')');
    if (fields == std::string::npos)
        return 0;
    std::istringstream rest(text.substr(fields + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) // state .. cmajflt
        rest >> skip;
    uint64_t user = 0, system = 0;
    rest >> user >> system;
    return (user + system) * 1'000'000'000ull / static_cast<uint64_t>(sysconf(_SC_CLK_TCK));
}

// CPU time of the library's generator worker (0 when none runs).
inline uint64_t generatorWorkerCpuNs()
{
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name == "quelb-generate")
            return threadCpuNs(task.path());
    }
    return 0;
}

} // namespace quelb::bench
