/*
 * Keeps the capture window at a fixed height and at least a minimum width, and stretches the
 * traces, the ruler and the cursor strip to its width. ResizeRule picks an action from a width in
 * twips and the window's state. ApplyResizeRule measures the window, applies that action and, for
 * a layout only, redraws through the caller's callback.
 */
#include "windowsize.h"

#include "colors.h"

#include <QWidget>

namespace quelb::display {

using toolkit::TwipsPerPixel;
using toolkit::twips;

SizeRule ResizeRule(int width, bool maximized, bool minimized)
{
    // Maximized is tested before minimized, so a window flagged as both is restored; a width of
    // exactly 9090 already lays out.
    if (maximized)
        return {SizeRule::Restore, width};
    if (minimized)
        return {SizeRule::Nothing, width};
    if (width < MinimumWindowWidth)
        return {SizeRule::Widen, MinimumWindowWidth};
    return {SizeRule::Layout, width};
}

void ApplyResizeRule(QWidget *window, int fixedHeight, const DisplayPictures &pictures,
                     const std::function<void()> &redraw, int traceMargin)
{
    // The pixel width becomes twips here, and twips converts the rule's widths back for resize.
    const SizeRule rule = ResizeRule(window->width() * TwipsPerPixel, window->isMaximized(), window->isMinimized());
    switch (rule.action) {
    case SizeRule::Nothing:
        return;
    case SizeRule::Restore:
        window->showNormal();
        window->move(0, 0);
        window->resize(twips(rule.width), fixedHeight);
        return;
    case SizeRule::Widen:
        // Widen only resizes; the resize it causes comes back through here as a Layout.
        window->resize(twips(rule.width), fixedHeight);
        return;
    case SizeRule::Layout:
        if (window->height() != fixedHeight)
            window->resize(window->width(), fixedHeight);
        // With the default margin, a 12915-twip window gets 10080-twip traces; the ruler and the
        // strip always subtract TraceWidthMargin.
        const int traceWidth = twips(rule.width - traceMargin);
        for (PictureBox *box : pictures.Wave)
            box->resize(traceWidth, box->height());
        const int stripWidth = twips(rule.width - TraceWidthMargin);
        pictures.XWindow->resize(stripWidth, pictures.XWindow->height());
        pictures.TimeStamp->resize(stripWidth, pictures.TimeStamp->height());
        redraw();
        return;
    }
}

} // namespace quelb::display
