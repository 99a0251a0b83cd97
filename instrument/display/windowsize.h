#pragma once
// The main window of a capture program keeps a fixed height and a minimum
// width; its traces follow its width.
#include "waveformdisplay.h"

#include <functional>

class QWidget;

namespace quelb::display {

// In twips.
constexpr int FixedWindowHeight = 6765;
constexpr int MinimumWindowWidth = 9090;
constexpr int TraceWidthMargin = 2835;   // the window's width beside the traces

struct SizeRule {
    enum Action {
        Nothing,    // minimized
        Restore,    // maximized: a normal window at the top left, as wide, at the fixed height
        Widen,      // too narrow: width and height set, the next resize lays out
        Layout,     // height set when it differs, traces as wide as the window allows, redraw
    } action;
    int width;
    int height;
};

SizeRule ResizeRule(int width, int height, bool maximized, bool minimized);

// Applies the rule to the window after a change of its size or state; the
// layout sets the width of the ruler, the traces and the cursor strip and
// then redraws.
void ApplyResizeRule(QWidget *window, const DisplayPictures &pictures, const std::function<void()> &redraw);

} // namespace quelb::display
