#pragma once
// The frequency generator's main window: six sets of eight halving square
// waves, each made by a firmware file beside the program that the pod then
// runs on its own.
#include "toolwindow.h"

#include <QComboBox>
#include <QLabel>
#include <array>

namespace quelb::tools {

struct FrequencySet {
    const char *listText;
    const char *firmwareFile; // empty for the prompt entry
    std::array<const char *, 8> labels;
};

// The list's seven entries by position; position 0 is the prompt.
extern const std::array<FrequencySet, 7> FrequencySets;

class FrequencyGenerator : public ToolWindow {
    Q_OBJECT
public:
    explicit FrequencyGenerator(toolkit::Services &services);

    void Load() override;
    // Click of Combo1: loads the chosen set's firmware and labels its signals.
    void SelectFrequencySet();

    QLabel *Label7;
    QComboBox *Combo1;
    // Signal name labels, signal 0 first: Label1, Label3, Label5, Label8,
    // Label10, Label12, Label14, Label16.
    std::array<QLabel *, 8> SignalNames{};
    // f0 ... f7.
    std::array<QLabel *, 8> f{};
    QLabel *NowOn;
};

} // namespace quelb::tools
