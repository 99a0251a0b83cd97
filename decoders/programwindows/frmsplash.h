#pragma once
// frmSplash: the start-up window. It stays on screen, painted, while the main
// window loads (pod search, speed test, buffers) and then gives way to it.
#include <QImage>
#include <QLabel>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

namespace quelb::programwindows {

// The logo of the start-up window, also shown in small main windows.
QImage QuelbLogo();

class frmSplash : public QWidget {
    Q_OBJECT
public:
    struct Title {
        QString text;
        double points; // Arial bold
    };
    // The titles differ between the programs; the message is shared.
    explicit frmSplash(const std::vector<Title> &titles);

    // The Load: shows and paints itself, runs pause (a program that keeps
    // its splash up a while), loads the main window with loadMainWindow,
    // closes, and shows the main window.
    void Load(const std::function<QWidget *()> &loadMainWindow, const std::function<void()> &pause = {});

    bool painted() const { return painted_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool painted_ = false;
};

} // namespace quelb::programwindows
