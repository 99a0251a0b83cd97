// The variable loop's length changes while the worker fills blocks from it:
// run under AddressSanitizer and ThreadSanitizer.
#include "generator/feeders.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace quelb::generator;

// The pattern is sized exactly, so a read past it shows under AddressSanitizer.
TEST(LoopWindow, ChangesWhileFillingNeverReadPastThePattern)
{
    std::vector<uint8_t> pattern(4099);
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<uint8_t>(i);
    LoopWindow loop;
    loop.reset(static_cast<uint32_t>(pattern.size()));
    std::atomic<bool> done{false};
    std::thread changer([&] {
        uint32_t length = 1;
        while (!done.load()) {
            loop.change(length, static_cast<uint32_t>(pattern.size()));
            length = length * 5 % static_cast<uint32_t>(pattern.size()) + 1;
        }
    });
    std::array<uint8_t, kBlockSize> block{};
    for (int i = 0; i < 64; ++i)
        loop.fill(pattern, block);
    done = true;
    changer.join();
    SUCCEED();
}

} // namespace
