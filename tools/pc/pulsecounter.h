#pragma once
// The pulse counter's main window: the library's worker counts the level
// changes of the eight lines in the samples that match a gate pattern; a
// 500 ms timer shows them as pulses (halved) or as edges.
#include "toolwindow.h"

#include "picturebox.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <array>
#include <vector>

namespace quelb::tools {

// A reading: the count divided by the divisor, in decimal without a leading
// blank ("3.5", "1000"); "Overflow" from the count where the library's
// counters stop (2147483647), which says only that the count went past it.
QString PulseReadingText(int64_t count, int divisor);

// Gate mask and value of the eight gate states (0 don't care, 1 low, 2 high).
struct GatePattern {
    uint8_t mask = 0;
    uint8_t value = 0;
};
GatePattern GatePatternOf(const std::array<uint8_t, 8> &states);

class PulseCounter : public ToolWindow {
    Q_OBJECT
public:
    explicit PulseCounter(toolkit::Services &services);

    void Load() override;
    // Click of StartButton: starts or stops the count.
    void StartOrStop();
    void StartCounting();
    void StopCounting();
    void UpdateCounts();
    void UpdateGatePattern();
    // Timer1's event.
    void CountTick();

    std::array<uint8_t, 8> GateState{};
    uint8_t GateMask = 0;
    uint8_t GateValue = 0;
    int Counting = 0;
    bool StopRequested = false;
    // Simulated edge counts in demo mode (wide enough never to wrap).
    std::array<int64_t, 8> DemoCounts{};

    QLabel *Label2, *Label7;
    std::vector<toolkit::PictureBox *> Picture3;
    // Name labels by signal; the design's indexes run 15 (signal 0) down to 8.
    std::vector<QLabel *> Label1;
    std::vector<QLabel *> Freq1;
    std::vector<QToolButton *> Trig;
    QPushButton *StartButton;
    QRadioButton *DisplayPulse, *Option2;
    QTimer *Timer1;
    // The gate pictures: the logic analyzer's trigger pictures.
    QIcon High, Low, DontCare;

protected:
    void closeEvent(QCloseEvent *event) override;
};

} // namespace quelb::tools
