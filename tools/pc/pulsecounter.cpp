/*
 * Counts pulses or edges on eight pod lines through the pod library, or with random growth in demo
 * mode. Each gate button cycles its line through don't care, low and high; UpdateGatePattern turns
 * the eight states into a mask and value for StartPulseCount and redraws the buttons. StartOrStop
 * starts or stops the library count and Timer1. Each 500 ms tick calls UpdateCounts, which reads
 * all eight counters and shows them halved as pulses or whole as edges. Load must run first so
 * that the gate state, mask and value start at don't care.
 */
#include "pulsecounter.h"

#include "colors.h"
#include "numtext.h"
#include "triggerpictures.h"

#include <quelbpod/quelbpod.h>

#include <QCloseEvent>
#include <QGridLayout>
#include <QLayout>
#include <limits>

namespace quelb::tools {

namespace {
// 6 Msps.
constexpr uint32_t kCountRate = 67;
// Scale of each demo step: services.random() times this, added to the count and rounded half-even.
constexpr int kDemoEdgesPerTick = 468;
// The gate pictures, drawn at the size they are shown.
constexpr int kGatePictureSize = 11;
} // namespace

QString PulseReadingText(int64_t count, int divisor)
{
    // The test comes before any division, so a count at the limit reads "Overflow" in both display
    // modes.
    if (count >= std::numeric_limits<int32_t>::max())
        return QStringLiteral("Overflow");
    // For example, a count of 7 with divisor 2 gives "3.5". trimmed() drops any blanks around
    // numtext's text.
    const std::string text = numtext::str(static_cast<double>(count) / divisor);
    return QString::fromStdString(text).trimmed();
}

// Any nonzero state sets the mask bit and only state 2 sets the value bit. For example, states
// {2,1,0,...} give mask 0x03 and value 0x01.
GatePattern GatePatternOf(const std::array<uint8_t, 8> &states)
{
    GatePattern gate;
    for (size_t i = 0; i < states.size(); ++i) {
        if (states[i] != 0)
            gate.mask = static_cast<uint8_t>(gate.mask | 1u << i);
        if (states[i] == 2)
            gate.value = static_cast<uint8_t>(gate.value | 1u << i);
    }
    return gate;
}

PulseCounter::PulseCounter(toolkit::Services &services)
    : ToolWindow(services, QStringLiteral("Quelb QV Pulse Counter")),
      High(instrument::drawTriggerPicture(instrument::High, kGatePictureSize)),
      Low(instrument::drawTriggerPicture(instrument::Low, kGatePictureSize)),
      DontCare(instrument::drawTriggerPicture(instrument::DontCare, kGatePictureSize))
{
    setWindowTitle(QStringLiteral("Quelb QV Input Pulse Counter"));
    // Sizable, without a maximise box.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
    auto *central = new QWidget(this);
    setCentralWidget(central);
    auto *grid = new QGridLayout(central);

    Label2 = PlainLabel(QStringLiteral("Quelb QV Pulse/Edge Counter"), central);
    Label2->setFont(QFont(QStringLiteral("Arial"), 20.25, QFont::Bold));
    grid->addWidget(Label2, 0, 0);
    Label7 = PlainLabel(QStringLiteral("Gate"), central);
    grid->addWidget(Label7, 0, 1, Qt::AlignBottom | Qt::AlignHCenter);
    // Row i shows signal i. Its counter sits in column 0 and its gate in column 1, and the four
    // vectors share that index.
    for (int i = 0; i < 8; ++i) {
        const CounterRow row = MakeCounterRow(i, QStringLiteral("---"), RowFit::GrowsWithWindow, central);
        auto *gate = new QToolButton(central);
        gate->setIconSize(QSize(kGatePictureSize, kGatePictureSize));
        gate->setToolTip(QStringLiteral("Click here to change the trigger level or search level"));
        grid->addWidget(row.row, 1 + i, 0);
        grid->addWidget(gate, 1 + i, 1, Qt::AlignCenter);
        Picture3.push_back(row.row);
        Label1.push_back(row.name);
        Freq1.push_back(row.reading);
        Trig.push_back(gate);
        // The click cycles 0, 1, 2, 0 (don't care, low, high) and recomputes the mask, value and
        // pictures at once.
        connect(gate, &QToolButton::clicked, this, [this, i] {
            uint8_t &state = GateState[static_cast<size_t>(i)];
            state = state >= 2 ? 0 : static_cast<uint8_t>(state + 1);
            UpdateGatePattern();
        });
    }
    StartButton = new QPushButton(QStringLiteral("Clear and Start Pulse Counting"), central);
    grid->addWidget(StartButton, 9, 0, 1, 2);
    // Either radio button redraws the counts at once, so switching between pulses and edges does
    // not wait for the next tick.
    DisplayPulse = new QRadioButton(QStringLiteral("Display Pulse Count"), central);
    Option2 = new QRadioButton(QStringLiteral("Display Edge Count"), central);
    DisplayPulse->setChecked(true);
    grid->addWidget(DisplayPulse, 10, 0, 1, 2);
    grid->addWidget(Option2, 11, 0, 1, 2);
    connect(StartButton, &QPushButton::clicked, this, [this] { StartOrStop(); });
    connect(DisplayPulse, &QRadioButton::clicked, this, [this] { UpdateCounts(); });
    connect(Option2, &QRadioButton::clicked, this, [this] { UpdateCounts(); });

    // Started by StartOrStop. It is stopped by the tick after a stop, or on close.
    Timer1 = new QTimer(this);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, [this] { CountTick(); });
}

void PulseCounter::Load()
{
    OpenFirstPod();
    setWindowTitle(DemoMode ? QStringLiteral("Demo Mode - Quelb QV Pulse Counter")
                            : PodTitle(QStringLiteral("Quelb QV Pulse Counter"), PodNumber));
    GateMask = 0;
    GateValue = 0;
    // Every gate starts as don't care, so the first count matches every sample until gates are
    // set.
    GateState.fill(0);
    UpdateGatePattern();
}

void PulseCounter::StartOrStop()
{
    // The library count starts with the current gate before the demo counts are cleared. The gate
    // buttons are then disabled, so the pattern cannot change during a count.
    if (Counting == 0) {
        StartCounting();
        DemoCounts.fill(0);
        for (QToolButton *gate : Trig)
            gate->setEnabled(false);
        Counting = 1;
        StartButton->setText(QStringLiteral("Stop Pulse Counting"));
        // A restart before the pending final tick clears the stop request, so Timer1 keeps
        // running.
        StopRequested = false;
        Timer1->start();
    } else {
        // The counting stops here, but Timer1 runs on until its next tick shows the counts.
        StopCounting();
        for (QToolButton *gate : Trig)
            gate->setEnabled(true);
        Counting = 0;
        StartButton->setText(QStringLiteral("Clear Counts and Start Pulse Counting"));
        // The next tick shows the final counts and switches the timer off.
        StopRequested = true;
    }
}

void PulseCounter::StartCounting()
{
    if (!DemoMode)
        StartPulseCount(kCountRate, GateMask, GateValue);
}

void PulseCounter::StopCounting()
{
    if (!DemoMode)
        StopPulseCount();
}

// The counts are shown before the timer is stopped, so the last reading is taken after
// StopPulseCount.
void PulseCounter::CountTick()
{
    UpdateCounts();
    if (StopRequested)
        Timer1->stop();
}

void PulseCounter::UpdateCounts()
{
    std::array<int64_t, 8> counts{};
    if (DemoMode) {
        for (size_t i = 0; i < counts.size(); ++i) {
            // Demo counts grow only while Timer1 runs. A radio click while stopped redraws them
            // without advancing, but the final tick after a stop still adds one step, because
            // Timer1 is stopped only after this returns.
            if (Timer1->isActive())
                DemoCounts[i] = static_cast<int64_t>(numtext::roundHalfEven(
                    services.random() * kDemoEdgesPerTick + static_cast<double>(DemoCounts[i])));
            counts[i] = DemoCounts[i];
        }
    } else {
        std::array<int32_t, 8> c{};
        // The library's eight 32-bit counters are widened so that PulseReadingText can test them
        // against the overflow limit.
        GetPulseCount(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]);
        std::copy(c.begin(), c.end(), counts.begin());
    }
    // Pulses are edges halved, so 1001 edges show as "500.5".
    const int divisor = DisplayPulse->isChecked() ? 2 : 1;
    for (size_t i = 0; i < counts.size(); ++i)
        Freq1[i]->setText(PulseReadingText(counts[i], divisor));
}

void PulseCounter::UpdateGatePattern()
{
    const GatePattern gate = GatePatternOf(GateState);
    GateMask = gate.mask;
    GateValue = gate.value;
    for (size_t i = 0; i < Trig.size(); ++i) {
        const bool inMask = GateMask >> i & 1, inValue = GateValue >> i & 1;
        // Mask and value set gives High, mask alone gives Low, and neither gives DontCare.
        Trig[i]->setIcon(inMask && inValue ? High : inMask ? Low : DontCare);
    }
}

void PulseCounter::closeEvent(QCloseEvent *event)
{
    // Stopping Timer1 first leaves no tick to run once the window is closing.
    Timer1->stop();
    StopCounting();
    event->accept();
}

} // namespace quelb::tools
