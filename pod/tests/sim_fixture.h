#pragma once
// Library tests run against a fresh simulated bus installed as the backend.
#include "capture/outrank_workers.h"
#include "podsim/sim.h"
#include "quelbfirmware/image_format.h"
#include "usb/usb_device.h"

#include <gtest/gtest.h>

#include <algorithm>

class SimTest : public ::testing::Test {
protected:
    void SetUp() override { sim = podsim::install(); }
    void TearDown() override { podsim::uninstall(); }

    std::shared_ptr<podsim::Pod> plug(uint16_t id = 1, uint16_t product = 20)
    {
        podsim::DeviceSpec spec;
        spec.podId = id;
        spec.productId = product;
        return sim->plug(spec);
    }

    // Requests of one code in the pod's log.
    static std::vector<podsim::LoggedRequest> requestsOf(const podsim::Pod &pod, uint32_t code)
    {
        std::vector<podsim::LoggedRequest> found;
        for (const auto &r : pod.requestLog())
            if (r.code == code)
                found.push_back(r);
        return found;
    }

    std::shared_ptr<podsim::Sim> sim;

private:
    quelb::testing::OutrankWorkers outrank_;
};
