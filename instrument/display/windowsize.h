#pragma once
// The main window of a capture program keeps a fixed height and a minimum
// width; its traces follow its width.
#include "waveformdisplay.h"

#include <functional>

class QWidget;

namespace quelb::display {

// In twips; the height includes the window system's caption and borders.
constexpr int FixedWindowHeight = 6765;
constexpr int MinimumWindowWidth = 9090;
constexpr int TraceWidthMargin = 2835;   // the window's width beside the traces

struct SizeRule {
    enum Action {
        Nothing,    // minimized
        Restore,    // maximized: a normal window at the top left, as wide, at the fixed height
        Widen,      // too narrow: the minimum width at the fixed height; the next resize lays out
        Layout,     // the fixed height, traces as wide as the window allows, redraw
    } action;
    int width;      // twips
};

SizeRule ResizeRule(int width, bool maximized, bool minimized);

// Applies the rule to the window after a change of its size or state;
// fixedHeight is the window's height in pixels as the window system counts
// it. The layout sets the width of the ruler and the cursor strip (the
// window's width less TraceWidthMargin), of the traces (less traceMargin)
// and then redraws.
void ApplyResizeRule(QWidget *window, int fixedHeight, const DisplayPictures &pictures,
                     const std::function<void()> &redraw, int traceMargin = TraceWidthMargin);

} // namespace quelb::display
