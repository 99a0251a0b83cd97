#pragma once
// What the window tests of the analog programs (mixed-signal, oscilloscope,
// voltmeter) share: a fresh simulated bus for each test, pods that stream as
// fast as they are read on request, and the end of a test that stops a running
// capture, closes the windows and the pod and leaves the bus as it found it.
#include "windowtest.h"

#include "podsim/capture.h"
#include "podsim/sim.h"

#include <quelbpod/quelbpod.h>

#include <memory>

template <class Module, class Form>
class AnalogWindowTest : public quelb::toolkit::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        sim = podsim::install();
    }

    void TearDown() override
    {
        if (captureRunning())
            StopCapture16();
        form.reset();
        module.reset();
        ClosePod();
        podsim::setCaptureModel({});
        podsim::uninstall();
        WindowTest::TearDown();
    }

    // Whether the pod still captures for the program when the test ends.
    virtual bool captureRunning() const { return module && module->Capturing; }

    static void streamAsFastAsRead()
    {
        podsim::CaptureModel model;
        model.pacing = podsim::Pacing::AsFastAsRead;
        podsim::setCaptureModel(model);
    }

    std::shared_ptr<podsim::Sim> sim;
    std::unique_ptr<Module> module;
    std::unique_ptr<Form> form;
};
