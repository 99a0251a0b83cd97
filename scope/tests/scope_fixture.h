#pragma once
// The oscilloscope window headless, on a fresh simulated bus or in demo mode;
// the timers' handlers are driven directly.
#include "analog_window_fixture.h"
#include "scopeform.h"
#include "scopemodule.h"

#include <QSettings>
#include <chrono>
#include <thread>

using namespace quelb::scope;

namespace {

class Scope : public AnalogWindowTest<ScopeModule, ScopeForm> {
protected:
    void SetUp() override
    {
        AnalogWindowTest::SetUp();
        services.tickStep = 10;   // waits pass without real waiting
    }
    template <class Module = ScopeModule>
    void open()
    {
        module = std::make_unique<Module>(services);
        form = std::make_unique<ScopeForm>(*module);
        form->Timer2.stop();
        form->Load();
        stopTimers();
    }
    // The tests run the handlers themselves.
    void stopTimers()
    {
        for (QTimer *t : {&form->Timer1, &form->Timer3, &form->Timer4, &form->Timer5, &form->Timer6})
            t->stop();
    }
    // The pod captures for the oscilloscope from start to stop: while it streams.
    bool captureRunning() const override { return module && module->Streaming; }
    void store(const QString &key, const QString &value)
    {
        QSettings("quelb", "quelbqvscope").setValue("Startup/" + key, value);
    }
    std::shared_ptr<podsim::Pod> plug()
    {
        streamAsFastAsRead();
        store("Rate", " 17");
        store("MaxRate", " 167");
        store("NumberOfSamples", " 131072");
        podsim::DeviceSpec spec;
        spec.podId = 1;
        return sim->plug(spec);
    }
    // Polls like Timer1 until the capture ended.
    bool pollToEnd()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (module->Capturing && std::chrono::steady_clock::now() < deadline) {
            module->Timer1Timer();
            if (module->Capturing)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return !module->Capturing;
    }
    QColor pixel(int x, int y) const { return form->Analog.Wave8->image().pixelColor(x, y); }
};

} // namespace
