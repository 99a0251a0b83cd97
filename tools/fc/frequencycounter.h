#pragma once
// The frequency counter's main window: endless full-buffer captures, the
// level changes of each line counted into a frequency, and a log of the
// readings.
#include "controls.h"
#include "frequencyrules.h"
#include "picturebox.h"
#include "toolwindow.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace quelb::tools {

class FrequencyCounter : public ToolWindow {
    Q_OBJECT
public:
    explicit FrequencyCounter(toolkit::Services &services);

    void Load() override;
    void ResetLogState();
    // Timer1's event.
    void MeasurementTick();
    void StartLogSession();
    void StopLogSession();
    bool CreateFrequencyLog(const QString &path);
    bool AppendFrequencyLog(const QString &path, const QString &line);

    uint8_t RateCode = 0;
    uint32_t BufferSize = 0;
    uint8_t *LogicBuffer = nullptr;
    std::array<uint8_t, 2> TriggerPatterns{};
    QString LogFileName;
    bool Logging = false;

    QLabel *Label7;
    toolkit::PictureBox *Picture2;
    std::vector<toolkit::PictureBox *> Picture3;
    std::vector<QLabel *> Label1, Freq1;
    QPushButton *StartButton;
    QTimer *Timer1;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void startCapture();
    // The capture was started by the library (its worker ran).
    bool captureStarted_ = false;
};

// The frequency counter's start: the log state reset, then the window.
void FrequencyCounterMain(FrequencyCounter &window);

} // namespace quelb::tools
