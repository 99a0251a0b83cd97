#pragma once
// Where the labels of a knob's scale stand: each on a ring around the knob at
// its position's pointer angle, moved along the ring only as far as keeps it
// clear of its neighbours, whatever font measures them. No widgets.
#include <vector>

namespace quelb::mso {

// A label of a scale: the pointer angle it belongs at (degrees,
// counter-clockwise from the right) and the size of its ink in pixels.
struct ScaleLabel {
    double angle;
    double width;
    double height;
};

// The clear distance between two labels' ink centred at (x1, y1) and
// (x2, y2): the larger of the horizontal and the vertical space between
// them, negative when they overlap.
double InkClearance(const ScaleLabel &a, double x1, double y1, const ScaleLabel &b, double x2, double y2);

// The angles at which the labels' ink, centred on a ring of `radius` pixels
// around the knob's middle, keeps at least `gap` pixels from every other
// label's ink. A label already clear keeps its angle. Two labels too close
// move apart along the ring in small steps, both at once, so a label pressed
// from both sides stays and its neighbours give way; they stop as soon as
// every pair is clear, or after half a turn when the ring cannot hold them.
std::vector<double> SpreadScaleLabels(const std::vector<ScaleLabel> &labels, double radius, double gap);

} // namespace quelb::mso
