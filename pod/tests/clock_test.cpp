/*
 * Installs a fake clock whose sleep only advances its tick, checks that clock() routes calls to
 * it, and checks that setClock(nullptr) brings back a clock other than the fake.
 */
#include "clock.h"

#include <gtest/gtest.h>

namespace {

class FakeClock final : public quelb::Clock {
public:
    uint32_t now = 0;
    uint32_t tickMs() override { return now; }
    void sleepMs(uint32_t ms) override { now += ms; }
};

TEST(Clock, TestsCanReplaceAndRestoreTheClock)
{
    FakeClock fake;
    quelb::setClock(&fake);
    quelb::clock().sleepMs(5000);
    EXPECT_EQ(quelb::clock().tickMs(), 5000u);
    quelb::setClock(nullptr);
    EXPECT_NE(&quelb::clock(), static_cast<quelb::Clock *>(&fake));
}

} // namespace
