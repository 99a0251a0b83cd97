// The scene statement `usb` and the built-in scene `usb`.
#include "podsim/sim.h"
#include "podsim/usb_traffic.h"
#include "scene_statement.h"

namespace podsim {
namespace {

// usb <D+ line> <D- line> low|full [error=<percent>] [glitch] [badsync] [badpid]
void readUsb(const Statement &s, SceneBuild &scene)
{
    // The lines go to the pod that the scene is currently building.
    Pod &pod = scene.currentPod();
    const int dPlus = static_cast<int>(s.integer(1, 0, 7, "D+ line"));
    const int dMinus = static_cast<int>(s.integer(2, 0, 7, "D- line"));
    if (dPlus == dMinus)
        Statement::fail("D+ and D- on the same line");
    usb::SceneTraffic traffic;
    const std::string &speed = s.word(3, "usb speed");
    if (speed != "low" && speed != "full")
        Statement::fail("bad usb speed \"" + speed + "\" (low or full)");
    traffic.speed = speed == "full" ? usb::Speed::Full : usb::Speed::Low;
    // Options from word 4 on may come in any order; a repeated option just sets its field again.
    for (size_t i = 4; i < s.size(); ++i) {
        // For example, "error=2" is read as percent and stored as 0.02, which stretches each bit
        // time by 2%.
        const std::string &option = s.word(i, "usb option");
        if (option == "glitch")
            traffic.glitch = true;
        else if (option == "badsync")
            traffic.badSync = true;
        else if (option == "badpid")
            traffic.badPid = true;
        else if (option.starts_with("error="))
            traffic.bitRateError = Statement::real(option.substr(6), -10, 10, "bit-rate error (percent)") / 100;
        else
            Statement::fail("bad usb option \"" + option + "\"");
    }
    // Passing true makes both waveforms repeat with the traffic's full length as the period, so
    // the enumeration loops.
    auto [dPlusSource, dMinusSource] = usb::enumerationTraffic(traffic).lines(true);
    pod.setLine(dPlus, std::move(dPlusSource));
    pod.setLine(dMinus, std::move(dMinusSource));
}

const SceneStatementRegistration statement{"usb", readUsb};
const BuiltinSceneRegistration scene{"usb", "pod 1\nusb 0 1 full\nusb 2 3 low\n"};

} // namespace
} // namespace podsim
