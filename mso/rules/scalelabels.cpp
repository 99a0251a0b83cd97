#include "scalelabels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quelb::mso {

namespace {

constexpr double Pi = 3.1415927;
// Small enough that a pair ends at most a fraction of a pixel past its gap
// on the rings the windows use.
constexpr double StepDegrees = 0.25;
constexpr int MostSteps = static_cast<int>(180 / StepDegrees);

} // namespace

double InkClearance(const ScaleLabel &a, double x1, double y1, const ScaleLabel &b, double x2, double y2)
{
    return std::max(std::abs(x1 - x2) - (a.width + b.width) / 2, std::abs(y1 - y2) - (a.height + b.height) / 2);
}

std::vector<double> SpreadScaleLabels(const std::vector<ScaleLabel> &labels, double radius, double gap)
{
    const size_t n = labels.size();
    std::vector<double> angles(n);
    for (size_t i = 0; i < n; ++i)
        angles[i] = labels[i].angle;
    std::vector<double> x(n), y(n), push(n);
    for (int step = 0; step < MostSteps; ++step) {
        for (size_t i = 0; i < n; ++i) {
            const double a = angles[i] * Pi / 180;
            x[i] = radius * std::cos(a);
            y[i] = -radius * std::sin(a);
        }
        std::fill(push.begin(), push.end(), 0.0);
        bool clear = true;
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j) {
                if (InkClearance(labels[i], x[i], y[i], labels[j], x[j], y[j]) >= gap)
                    continue;
                clear = false;
                // Apart the short way round: the one counter-clockwise of the
                // other goes on counter-clockwise.
                const double ahead = std::fmod(angles[j] - angles[i] + 720, 360);
                const double away = ahead <= 180 ? StepDegrees : -StepDegrees;
                push[i] -= away;
                push[j] += away;
            }
        if (clear)
            break;
        for (size_t i = 0; i < n; ++i)
            angles[i] += push[i];
    }
    return angles;
}

} // namespace quelb::mso
