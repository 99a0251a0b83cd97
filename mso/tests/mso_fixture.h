#pragma once
// The mixed-signal window on a fresh simulated bus, headless.
#include "analog_window_fixture.h"
#include "msoform.h"
#include "msomodule.h"

#include <QSettings>
#include <chrono>
#include <thread>

using namespace quelb::mso;

namespace {

class Mso : public AnalogWindowTest<MsoModule, MsoForm> {
protected:
    void SetUp() override
    {
        AnalogWindowTest::SetUp();
        services.tickStep = 10;   // waits pass without real waiting
        module = makeModule();
        form = std::make_unique<MsoForm>(*module);
        EXPECT_FALSE(form->Timer2.isActive()) << "the watch starts after the load";   // tests tick it
    }

    virtual std::unique_ptr<MsoModule> makeModule() { return std::make_unique<MsoModule>(services); }

    std::shared_ptr<podsim::Pod> plug(uint16_t id = 1)
    {
        podsim::DeviceSpec spec;
        spec.podId = id;
        return sim->plug(spec);
    }

    QString stored(const QString &key) const
    {
        return QSettings("quelb", "quelbqvmso").value("Startup/" + key).toString();
    }
    void store(const QString &key, const QString &value)
    {
        QSettings("quelb", "quelbqvmso").setValue("Startup/" + key, value);
    }

    // Polls the capture like its timer until it ended (a minute at most,
    // however loaded the machine).
    bool pollToEnd()
    {
        auto &run = form->Mso().Run();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (run.Capturing() && std::chrono::steady_clock::now() < deadline) {
            run.Timer1Timer();
            if (run.Capturing())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return !run.Capturing();
    }

    QColor analogPixel(int x, int y) const { return form->Analog.Wave8->image().pixelColor(x, y); }
};

// A pod that streams as fast as it is read, with the stored rates of an
// earlier start (no speed test).
class MsoOnPod : public Mso {
protected:
    void SetUp() override
    {
        Mso::SetUp();
        streamAsFastAsRead();
        pod = plug(1);
        store("Rate", " 247");
        store("MaxRate", " 247");
    }
    std::shared_ptr<podsim::Pod> pod;
};

} // namespace
