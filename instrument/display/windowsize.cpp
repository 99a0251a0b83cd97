#include "windowsize.h"

#include "colors.h"

#include <QWidget>

namespace quelb::display {

using toolkit::TwipsPerPixel;
using toolkit::twips;

SizeRule ResizeRule(int width, int height, bool maximized, bool minimized)
{
    if (maximized)
        return {SizeRule::Restore, width, FixedWindowHeight};
    if (minimized)
        return {SizeRule::Nothing, width, height};
    if (width < MinimumWindowWidth)
        return {SizeRule::Widen, MinimumWindowWidth, FixedWindowHeight};
    return {SizeRule::Layout, width, FixedWindowHeight};
}

void ApplyResizeRule(QWidget *window, const DisplayPictures &pictures, const std::function<void()> &redraw)
{
    const SizeRule rule = ResizeRule(window->width() * TwipsPerPixel, window->height() * TwipsPerPixel,
                                     window->isMaximized(), window->isMinimized());
    switch (rule.action) {
    case SizeRule::Nothing:
        return;
    case SizeRule::Restore:
        window->showNormal();
        window->move(0, 0);
        window->resize(twips(rule.width), twips(rule.height));
        return;
    case SizeRule::Widen:
        window->resize(twips(rule.width), twips(rule.height));
        return;
    case SizeRule::Layout:
        if (window->height() != twips(rule.height))
            window->resize(window->width(), twips(rule.height));
        const int traceWidth = twips(rule.width - TraceWidthMargin);
        for (PictureBox *box : pictures.Wave)
            box->resize(traceWidth, box->height());
        pictures.XWindow->resize(traceWidth, pictures.XWindow->height());
        pictures.TimeStamp->resize(traceWidth, pictures.TimeStamp->height());
        redraw();
        return;
    }
}

} // namespace quelb::display
