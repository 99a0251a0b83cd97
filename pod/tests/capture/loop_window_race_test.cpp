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
// Its bytes count 1..200 over and over: every byte sent continues the one
// before it, or starts the pattern again where a change reset the window.
TEST(LoopWindow, ChangesWhileFillingSendOnlyThePattern)
{
    std::vector<uint8_t> pattern(4099);
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<uint8_t>(1 + i % 200);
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
    uint8_t last = 0;
    for (int i = 0; i < 64; ++i) {
        block.fill(0);
        loop.fill(pattern, block);
        for (size_t k = 0; k < block.size(); ++k) {
            const uint8_t next = static_cast<uint8_t>(1 + last % 200);
            ASSERT_TRUE(block[k] == next || block[k] == 1) << "block " << i << " byte " << k << ": " << int(block[k]);
            last = block[k];
        }
    }
    done = true;
    changer.join();
}

} // namespace
