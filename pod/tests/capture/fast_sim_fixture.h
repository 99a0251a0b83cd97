#pragma once
// A simulated pod, opened as the current pod, whose capture images fill
// every read at once (the stream never breaks).
#include "../sim_fixture.h"
#include "podsim/capture.h"
#include "quelbpod/quelbpod.h"

class FastCaptureSim : public SimTest {
protected:
    explicit FastCaptureSim(uint16_t podId = 1) : podId_(podId) {}

    void SetUp() override
    {
        SimTest::SetUp();
        podsim::CaptureModel model;
        model.pacing = podsim::Pacing::AsFastAsRead;
        podsim::setCaptureModel(model);
        pod = plug(podId_);
        ASSERT_EQ(InitializeQVPodMirel(podId_), 1);
    }
    void TearDown() override
    {
        ClosePod();
        podsim::setCaptureModel({});
        SimTest::TearDown();
    }

    std::shared_ptr<podsim::Pod> pod;

private:
    uint16_t podId_;
};
