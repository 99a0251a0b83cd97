#pragma once
// The fixture of the checks over every program: each test on a fresh
// simulated bus whose pods stream as fast as they are read, the capture
// programs started as a user starts them, their objects kept until the test
// ends, and an end that stops whatever the pod still does and leaves the bus
// as it found it.
#include "windowtest.h"

#include "decoderwindows.h"
#include "dvmform.h"
#include "dvmmodule.h"
#include "form1.h"
#include "msoform.h"
#include "msomodule.h"
#include "scopeform.h"
#include "scopemodule.h"
#include "sgform.h"
#include "sgmodule.h"
#include "wjmodule.h"

#include "podsim/capture.h"
#include "podsim/generator.h"
#include "podsim/sim.h"
#include <quelbpod/quelbpod.h>

#include <QSettings>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

// Polls like the program's timer while `running` holds, a minute at most.
inline void pollWhile(const std::function<bool()> &running, const std::function<void()> &poll)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (running() && std::chrono::steady_clock::now() < deadline) {
        poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// A program's module and its main window.
template <typename Module, typename Form>
struct Program {
    Module &module;
    Form &form;
};

template <typename Param>
class EveryProgram : public quelb::toolkit::WindowTest, public ::testing::WithParamInterface<Param> {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        sim = podsim::install();
        podsim::CaptureModel model;
        model.pacing = podsim::Pacing::AsFastAsRead;
        podsim::setCaptureModel(model);
    }
    void TearDown() override
    {
        StopCapture();
        StopCapture16();
        StopGenerate();
        while (!kept_.empty())
            kept_.pop_back();
        ClosePod();
        podsim::setGeneratorRealTime(false);
        podsim::setCaptureModel({});
        podsim::uninstall();
        WindowTest::TearDown();
    }

public:
    quelb::toolkit::ScriptedServices &scripted() { return this->services; }

    // Kept until the test ends, then dropped in the reverse order.
    template <typename T, typename... Args>
    T &make(Args &&...args)
    {
        auto made = std::make_shared<T>(std::forward<Args>(args)...);
        kept_.push_back(made);
        return *made;
    }

    // A pod on the bus with the stored rates of an earlier start, so no
    // speed test runs.
    void plug(const char *program, const char *rate = " 27")
    {
        QSettings settings(QStringLiteral("quelb"), QString::fromLatin1(program));
        settings.setValue(QStringLiteral("Startup/Rate"), QString::fromLatin1(rate));
        settings.setValue(QStringLiteral("Startup/MaxRate"), QStringLiteral(" 247"));
        settings.setValue(QStringLiteral("Startup/NumberOfSamples"), QStringLiteral(" 131072"));
        sim->plug();
    }

    // Each capture program loaded, on the pod plugged before or in demo mode;
    // the timers a test drives itself are stopped.
    Program<quelb::instrument::WJModule, quelb::instrument::Form1> logicAnalyzer()
    {
        auto &module = make<quelb::instrument::WJModule>(scripted(), "quelbqvla");
        auto &form = make<quelb::instrument::Form1>(module);
        quelb::decoders::installDecoderWindows(form, module);
        form.Load();
        return {module, form};
    }
    Program<quelb::mso::MsoModule, quelb::mso::MsoForm> mixedSignal()
    {
        auto &module = make<quelb::mso::MsoModule>(scripted());
        auto &form = make<quelb::mso::MsoForm>(module);
        form.Timer2.stop();
        quelb::decoders::installDecoderWindows(form, module, quelb::decoders::Edition::MixedSignal);
        form.Load();
        return {module, form};
    }
    Program<quelb::scope::ScopeModule, quelb::scope::ScopeForm> oscilloscope()
    {
        auto &module = make<quelb::scope::ScopeModule>(scripted());
        auto &form = make<quelb::scope::ScopeForm>(module);
        form.Timer2.stop();
        form.Load();
        for (QTimer *timer : {&form.Timer1, &form.Timer3, &form.Timer4, &form.Timer5, &form.Timer6})
            timer->stop();
        return {module, form};
    }
    // After its first reading.
    Program<quelb::dvm::DvmModule, quelb::dvm::DvmForm> voltmeter()
    {
        auto &module = make<quelb::dvm::DvmModule>(scripted());
        auto &form = make<quelb::dvm::DvmForm>(module);
        form.Load();
        form.Timer4.stop();
        form.MixedSignal().Timer2.stop();
        module.Timer4Timer();
        return {module, form};
    }
    Program<quelb::siggen::SGModule, quelb::siggen::SGForm> signalGenerator()
    {
        auto &module = make<quelb::siggen::SGModule>(scripted());
        auto &form = make<quelb::siggen::SGForm>(module);
        form.Load();
        return {module, form};
    }

    std::shared_ptr<podsim::Sim> sim;

private:
    std::vector<std::shared_ptr<void>> kept_;
};
