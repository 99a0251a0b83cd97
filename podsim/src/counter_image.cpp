/*
 * Runs the counter image, which takes no host transfers and records one fixed output pair on the
 * pod when created. counterWaves describes what the image drives: eight square waves, line n at
 * the variant's set frequency divided by 2^n.
 */
#include "podsim/counter.h"

#include "podsim/sim.h"

#include <cmath>

namespace podsim {
namespace {

using quelb::firmware::ImageId;
using quelb::firmware::ImageKind;

// The firmware divides its clock by itself; the host sends nothing.
class CounterImage final : public ImageBehaviour {
public:
    explicit CounterImage(Pod &pod) { pod.recordOutput(0xFF, 0xFF); }
    bool serves(uint8_t) const override { return false; }
    void onRequest(Pod &, uint8_t) override {}
};

const BehaviourRegistration counter{ImageKind::Counter,
                                    [](Pod &pod, const ImageId &) { return std::make_unique<CounterImage>(pod); }};

} // namespace

double counterSetHertz(uint8_t variant)
{
    constexpr double hertz[] = {1e6, 32e3, 750e3, 19.2e3, 64, 1920};
    // An unknown variant gives 0, which counterWaves treats as no waves.
    return variant < std::size(hertz) ? hertz[variant] : 0;
}

std::vector<std::shared_ptr<EdgeSource>> counterWaves(const Pod &pod)
{
    const auto image = pod.runningImage();
    std::vector<std::shared_ptr<EdgeSource>> waves;
    if (!image || image->kind != ImageKind::Counter || counterSetHertz(image->variant) == 0)
        return waves;
    for (int n = 0; n < 8; ++n)
        waves.push_back(squareClock(std::ldexp(1.0 / counterSetHertz(image->variant), n)));
    return waves;
}

} // namespace podsim
