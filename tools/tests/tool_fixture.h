#pragma once
// Window tests of the bench tools on a fresh simulated bus; the program's
// folder is the build's, where the image files lie.
#include "windowtest.h"

#include "podsim/capture.h"
#include "podsim/sim.h"

#include <quelbpod/quelbpod.h>

#include <array>

class ToolTest : public quelb::toolkit::WindowTest {
protected:
    void SetUp() override
    {
        sim = podsim::install();
        WindowTest::SetUp();
    }

    void TearDown() override
    {
        ClosePod();
        WindowTest::TearDown();
        podsim::uninstall();
    }

    // A pod that does not open is still listed: every request after the
    // listing's is refused.
    std::shared_ptr<podsim::Pod> plug(uint16_t id, bool opens = true)
    {
        podsim::DeviceSpec spec;
        spec.podId = id;
        auto pod = sim->plug(spec);
        if (!opens) {
            std::array<uint32_t, 255> ids{};
            EnumeratePodsMirel(ids.data());
            podsim::Fault refuse;
            refuse.kind = podsim::Fault::Kind::Refuse;
            refuse.skip = static_cast<int>(pod->requestLog().size());
            refuse.times = -1;
            pod->clearRequestLog();
            pod->addFault(refuse);
        }
        return pod;
    }

    static QString programFolder() { return QStringLiteral(QUELB_BUILD_DIR "/bin"); }

    std::shared_ptr<podsim::Sim> sim;
};
