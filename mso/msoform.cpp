#include "msoform.h"

#include "analogscale.h"
#include "colors.h"
#include "controls.h"
#include "msomodule.h"
#include "scalelabels.h"
#include "windowsize.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <cmath>

namespace quelb::mso {

using toolkit::PictureBox;
using toolkit::twipsRect;

namespace {

// The menu an action of the window's menu bar sits in.
QMenu *menuOf(QAction *action)
{
    for (QObject *object : action->associatedObjects())
        if (auto *menu = qobject_cast<QMenu *>(object))
            return menu;
    return nullptr;
}

// Design size in twips; the height is fixed, and what the caption, menu bar
// and borders take of it.
constexpr int DesignWidth = 17100, DesignHeight = 9255;
constexpr int FrameHeight = 750;
constexpr int TraceLeft = 1680;
constexpr int AnalogTop = 240, AnalogHeight = 2055;
constexpr int LogicTop = 2340;
constexpr int BottomTop = 5640, BottomHeight = 2055;

using toolkit::place;

QLabel *label(QWidget *parent, const QString &text, int left, int top, int width, int height)
{
    return toolkit::placedLabel(parent, text, left, top, width, height);
}

PictureBox *picture(QWidget *parent, int left, int top, int width, int height)
{
    auto *box = place(new PictureBox(parent), left, top, width, height);
    box->setBackColor(parent->palette().color(QPalette::Window));
    return box;
}

QScrollBar *verticalBar(QWidget *parent, int left, int top, int height)
{
    auto *bar = place(new QScrollBar(Qt::Vertical, parent), left, top, 240, height);
    // Tenths of a volt, 100 at the top and -100 at the bottom.
    bar->setRange(-100, 100);
    bar->setInvertedAppearance(true);
    bar->setInvertedControls(true);
    bar->setValue(0);
    return bar;
}

// Labels around a knob at its positions' pointer angles, the ink of each
// centred on a ring `radius` twips from the knob's middle, measured in the
// font the labels are drawn in. Where neighbours would come closer than a
// blank of that font they move apart along the ring; a pixel more is kept as
// each label lands on whole pixels. They stand in the corners of the knob's
// square picture, around its round face, and let clicks through to the knob.
void knobLabels(QWidget *frame, QRect knob, int positions, const std::vector<std::pair<int, QString>> &labels,
                int radius)
{
    QFont small(QStringLiteral("Arial"));
    small.setPointSizeF(6.75);
    struct Measured {
        QLabel *label;
        QFontMetricsF metrics;
        QRectF ink;
    };
    std::vector<Measured> shown;
    std::vector<ScaleLabel> scale;
    double gap = 0;
    for (const auto &[index, text] : labels) {
        auto *l = new QLabel(text, frame);
        l->setTextFormat(Qt::PlainText);
        l->setFont(small);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        const QFontMetricsF metrics(l->font());
        const QRectF ink = metrics.tightBoundingRect(text);
        shown.push_back({l, metrics, ink});
        scale.push_back({KnobPointerAngle(index, positions), ink.width(), ink.height()});
        gap = std::max(gap, metrics.horizontalAdvance(QLatin1Char(' ')) + 1);
    }
    const double ring = static_cast<double>(radius) / toolkit::TwipsPerPixel;
    const std::vector<double> angles = SpreadScaleLabels(scale, ring, gap);
    const QPointF middle = QRectF(knob).center();
    for (size_t i = 0; i < shown.size(); ++i) {
        const auto &[l, metrics, ink] = shown[i];
        const double a = angles[i] * 3.1415927 / 180;
        // The text's origin on its baseline that puts the ink's middle on the ring.
        const QPointF origin = middle + QPointF(ring * std::cos(a), -ring * std::sin(a)) - ink.center();
        l->setGeometry(qRound(origin.x()), qRound(origin.y() - metrics.ascent()),
                       static_cast<int>(std::ceil(metrics.horizontalAdvance(l->text()))),
                       static_cast<int>(std::ceil(metrics.height())));
    }
}

} // namespace

MsoForm::MsoForm(MsoModule &module) : Form1(module, CaptureParts::None), mso_(module)
{
    setWindowTitle(QStringLiteral("Quelb QV Mixed Signal Oscilloscope"));
    QWidget *client = centralWidget();
    Label6->setText(QStringLiteral("Mixed Signal Oscilloscope"));

    // What the logic analyzer has and this program has not: the external
    // clock, its qualifiers and the Clear button of the trigger grid.
    // the Find buttons and the Help button.
    for (QWidget *unused : std::initializer_list<QWidget *>{Form1::Command6, Form1::Command10, Form1::Command11,
                                                            Form1::Command20, ExternalCLK, InternalCLK, TRIGValid,
                                                            CLKEdge, Label11, Label12, Label4})
        unused->hide();

    // Traces: the analog one on top, the logic ones below, one width.
    const int traceWidth = DesignWidth - display::TraceWidthMargin;
    Display.TimeStamp->setGeometry(twipsRect(TraceLeft, 0, traceWidth, 255));
    for (int i = 0; i < 8; ++i)
        Display.Wave[static_cast<size_t>(i)]->setGeometry(twipsRect(TraceLeft, LogicTop + 360 * i, traceWidth, 375));
    Display.XWindow->setGeometry(twipsRect(TraceLeft, LogicTop + 2880, traceWidth, 255));
    // Left of the logic traces: their names, then the trigger grid.
    QFont small(QStringLiteral("Arial"));
    small.setPointSizeF(6.75);
    // The step numbers go under the grid: above it the level bar beside the
    // analog trace reaches down over the last column.
    Label7->setGeometry(twipsRect(660, LogicTop + 2880, 1020, 255));
    Label7->setText(QStringLiteral("  1    2    3    4"));
    for (int i = 0; i < 32; ++i) {
        Trig[static_cast<size_t>(i)]->setGeometry(twipsRect(660 + 255 * (i / 8), LogicTop + 360 * (i % 8), 255, 330));
        Trig[static_cast<size_t>(i)]->setIconSize(QSize(14, 14));
    }
    for (int i = 0; i < static_cast<int>(SignalLabel.size()); ++i) {
        SignalLabel[static_cast<size_t>(i)]->setGeometry(twipsRect(0, LogicTop + 60 + 360 * i, 660, 255));
        SignalLabel[static_cast<size_t>(i)]->setFont(small);
    }

    Analog.Wave8 = picture(client, TraceLeft, AnalogTop, traceWidth, AnalogHeight);
    Analog.Wave8->setBackColor(Qt::black);
    Analog.YWindow = picture(client, DesignWidth - 540, AnalogTop, 375, AnalogHeight);
    Analog.YWindow->setToolTip(QStringLiteral("Left Click places Y1 cursor.  Right Click places Y2 cursor"));
    Analog.YWindow->setMouseTracking(true);   // the level hairline follows the pointer
    VScroll1 = verticalBar(client, TraceLeft - 240, AnalogTop, AnalogHeight);
    VScroll1->setToolTip(QStringLiteral("Trigger level"));
    Ch1Offset = verticalBar(client, DesignWidth - 780, AnalogTop, AnalogHeight);
    Ch1Offset->setToolTip(QStringLiteral("Trace position"));
    SignalLabel8 = label(client, QStringLiteral("CH 1"), 120, AnalogTop, 975, 255);
    SignalLabel8->setAutoFillBackground(true);
    Command15 = place(new QPushButton(QStringLiteral("CH1"), client), 120, AnalogTop + 360, 615, 315);
    Command19 = place(new QPushButton(QStringLiteral("CH2"), client), 780, AnalogTop + 360, 615, 315);
    Command6 = place(new QPushButton(QStringLiteral("Y1"), client), 120, AnalogTop + 1440, 615, 315);
    Command10 = place(new QPushButton(QStringLiteral("Y2"), client), 780, AnalogTop + 1440, 615, 315);
    Trig32 = place(new QToolButton(client), 120, AnalogTop + 840, 375, 375);
    Trig32->setIconSize(QSize(21, 21));
    Trig32->setToolTip(QStringLiteral("Click here to trigger on a rising or falling edge of the analog channel"));
    Command11 = place(new QPushButton(QStringLiteral("On"), client), DesignWidth - 540, AnalogTop + AnalogHeight + 30,
                      375, 255);
    Command11->setToolTip(QStringLiteral("Turn On/Off Y cursors"));
    Command21 = place(new QPushButton(QStringLiteral("Off"), client), DesignWidth - 900, LogicTop + 2880, 375, 255);
    Command21->setToolTip(QStringLiteral("Turn On/Off X cursors"));

    // Bottom row: pod status, acquisition, display control, measurements, knobs.
    // The pod list, lamp and status text sit in the Pod Status frame.
    auto *podStatus = place(new toolkit::Frame(QStringLiteral("Pod Status"), client), 120, BottomTop, 1455, 1215);
    PodList->setParent(podStatus);
    PodList->setGeometry(twipsRect(120, 240, 1215, 315));
    PodList->show();
    Light = picture(podStatus, 120, 720, 255, 255);
    DemoOn = label(podStatus, QStringLiteral("No Quelb"), 480, 720, 855, 255);
    Label5->setGeometry(twipsRect(0, BottomTop + 1320, 1695, 375));
    Label6->setGeometry(twipsRect(0, BottomTop + 1680, 1695, 495));
    Label6->setWordWrap(true);

    AcquisitionControl->setGeometry(twipsRect(1680, BottomTop, 3615, BottomHeight));
    InstaMeasure->move(toolkit::twips(1680), toolkit::twips(BottomTop + BottomHeight + 45));
    FileControl->move(toolkit::twips(6360), toolkit::twips(BottomTop + BottomHeight + 45));
    SizeList->setGeometry(twipsRect(1680, 240, 1815, 315));
    Label2->setGeometry(twipsRect(1680, 600, 255, 255));
    RateList->setGeometry(twipsRect(1680, 840, 1815, 315));

    DisplayControl->setGeometry(twipsRect(5400, BottomTop, 4575, BottomHeight));
    label(DisplayControl, QStringLiteral("1/dX"), 120, 1740, 420, 255);
    Analog.FreqX = picture(DisplayControl, 540, 1740, 1200, 255);
    // The cursors are X1 and X2 here; the wider captions and the 1/dX
    // readout move the "Relative To" row to the right.
    Command7->setText(QStringLiteral("X1"));
    Command8->setText(QStringLiteral("X2"));
    Display.XtoOCaption->setText(QStringLiteral("dX=X2-X1"));
    Display.XtoOCaption->setGeometry(twipsRect(1320, 1440, 1140, 255));
    Display.XtoOCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label8->setGeometry(twipsRect(1800, 1740, 1035, 255));
    Command12->setGeometry(twipsRect(2880, 1740, 375, 255));
    Command13->setGeometry(twipsRect(3300, 1740, 375, 255));
    Command13->setText(QStringLiteral("X1"));
    Command14->setGeometry(twipsRect(3720, 1740, 375, 255));
    Command14->setText(QStringLiteral("X2"));

    auto *measurements = place(new toolkit::Frame(QStringLiteral("Measurements"), client), 10080, BottomTop, 2535,
                               BottomHeight);
    const std::pair<const char *, PictureBox **> rows[] = {
        {"Max", &Analog.MaxValue},   {"Min", &Analog.MinValue},     {"Top", &Analog.TopValue},
        {"Bottom", &Analog.BottomValue}, {"Y1", &Analog.Y1Value},   {"Y2", &Analog.Y2Value},
        {"dY=Y2-Y1", &Analog.DeltaY}, {"Freq", &Analog.FreqValue}, {"Period", &Analog.PeriodValue}};
    int top = 210;
    for (const auto &[caption, box] : rows) {
        label(measurements, QString::fromLatin1(caption), 120, top, 780, 200);
        *box = picture(measurements, 915, top, 1500, 200);
        top += 200;
    }

    auto *volts = place(new toolkit::Frame(QStringLiteral("Volts/Division"), client), 12720, BottomTop, 2055,
                        BottomHeight);
    Picture1 = picture(volts, 420, 420, 1215, 1215);
    Picture1->setScale(PictureBox::Scale::Twips);
    Picture1->setToolTip(QStringLiteral("Changes the Volts per division"));
    knobLabels(volts, Picture1->geometry(), VoltsKnobPositions,
               {{0, "2V"}, {1, "1V"}, {2, "500mV"}, {3, "200mV"}, {4, "100mV"}, {7, "5V"}}, 820);

    auto *seconds = place(new toolkit::Frame(QStringLiteral("Seconds/Division"), client), 14880, BottomTop, 2100,
                          BottomHeight);
    // Low enough in the frame that the labels at the top clear its caption.
    Picture4 = picture(seconds, 300, 360, 1515, 1515);
    Picture4->setScale(PictureBox::Scale::Twips);
    Picture3 = picture(Picture4, 150, 150, 1215, 1215);
    Picture3->setScale(PictureBox::Scale::Twips);
    Picture3->setToolTip(QStringLiteral("Changes the seconds per division"));
    std::vector<std::pair<int, QString>> times;
    const char *timeLabels[] = {"500", "200", "100", "50", "20", "10", "5", "2", "1", "500", "200", "100",
                                "50",  "20",  "10",  "5",  "2",  "1",  "500", "200", "100", "ns", "2", "1"};
    for (int i = 0; i < TimebaseKnobPositions; ++i)
        times.emplace_back(i, QString::fromLatin1(timeLabels[i]));
    knobLabels(seconds, Picture4->geometry(), TimebaseKnobPositions, times, 830);
    label(seconds, QStringLiteral("ms"), 60, 240, 300, 200);
    label(seconds, QStringLiteral("us"), 60, 1800, 300, 200);
    label(seconds, QStringLiteral("s"), 1860, 240, 200, 200);

    // Below the visible area.
    Command20 = place(new QPushButton(QStringLiteral("Read EEPROM"), client), 6240, 9300, 1215, 375);
    Output->move(toolkit::twips(7560), toolkit::twips(9300));
    Command2->move(toolkit::twips(4920), toolkit::twips(9300));

    view_ = std::make_unique<MsoCaptureView>(module, *this);
    resize(toolkit::twips(DesignWidth), toolkit::twips(DesignHeight - FrameHeight) + menuBar()->sizeHint().height());

    MenuText = new QAction(QStringLiteral("Exort To Text File"), this);
    menuOf(PrintMenu)->insertAction(PrintMenu, MenuText);

    // The View menu: no PS/2 decoder, the older low-speed USB window.
    USBDecode->setText(QStringLiteral("Low-Speed USB Decoder"));
    delete PS2Decode;
    PS2Decode = nullptr;

    Gain = new QAction(QStringLiteral("Calibrate"), this);
    menuOf(RateTestMenu)->addAction(Gain);

    MsoModule *m = &mso_;
    connect(Gain, &QAction::triggered, this, [m] { m->GainClick(); });
    connect(MenuText, &QAction::triggered, this, [m] { m->ExportCaptureText(); });
    // The watch is started by the program once its start-up has run.
    Timer2.setInterval(500);
    connect(&Timer2, &QTimer::timeout, this, [m] { m->Timer2Timer(); });
    connect(Command20, &QPushButton::clicked, this, [m] { m->Command20Click(); });
    connect(Ch1Offset, &QScrollBar::valueChanged, this, [m] { m->Ch1OffsetChange(); });
    connect(VScroll1, &QScrollBar::valueChanged, this, [m] { m->VScroll1Change(); });
    connect(Command15, &QPushButton::clicked, this, [m] { m->Command15Click(); });
    connect(Command19, &QPushButton::clicked, this, [m] { m->Command19Click(); });
    connect(Command11, &QPushButton::clicked, this, [m] { m->Command11Click(); });
    connect(Command6, &QPushButton::clicked, this, [m] { m->Command6Click(); });
    connect(Command10, &QPushButton::clicked, this, [m] { m->Command10Click(); });
    connect(Trig32, &QToolButton::clicked, this, [m] { m->TrigClick(32); });
    connect(Command21, &QPushButton::clicked, this, [m] { m->Command21Click(); });
    // The analog trace takes the traces' mouse handlers as index 8.
    PictureBox *analog = Analog.Wave8;
    analog->setMouseTracking(true);
    constexpr int a = MsoModule::AnalogTraceIndex;
    connect(analog, &PictureBox::mouseDown, this, [m](int button, double x, double y) {
        m->WaveMouseDownEvent(a, button, x, y);
    });
    connect(analog, &PictureBox::mouseMove, this, [m](int button, double x, double y) {
        m->WaveMouseMoveEvent(a, button, x, y);
    });
    connect(analog, &PictureBox::mouseUp, this, [m](int button, double x, double y) {
        m->WaveMouseUpEvent(a, button, x, y);
    });
    using toolkit::PictureBox;
    connect(Picture1, &PictureBox::mouseDown, this, [m] { m->VoltsKnobMouseDown(); });
    connect(Picture1, &PictureBox::mouseMove, this, [m](int, double x, double y) { m->VoltsKnobMouseMove(x, y); });
    connect(Picture1, &PictureBox::mouseUp, this, [m] { m->VoltsKnobMouseUp(); });
    connect(Picture3, &PictureBox::mouseDown, this, [m] { m->TimebaseKnobMouseDown(); });
    connect(Picture3, &PictureBox::mouseMove, this, [m](int, double x, double y) { m->TimebaseKnobMouseMove(x, y); });
    connect(Picture3, &PictureBox::mouseUp, this, [m] { m->TimebaseKnobMouseUp(); });
    connect(Analog.YWindow, &PictureBox::mouseDown, this, [m](int button, double, double y) {
        m->YWindowMouseDown(button, y);
    });
    connect(Analog.YWindow, &PictureBox::mouseMove, this, [m](int, double, double y) { m->YWindowMouseMove(y); });
    module.attach(this);
}

MsoForm::~MsoForm() = default;

void MsoForm::RedrawScreen()
{
    mso_.RefreshDisplay();
}

void MsoForm::applySizeRules()
{
    // Everything right of the traces follows the window's right edge.
    const int fixedHeight = toolkit::twips(DesignHeight - FrameHeight) + menuBar()->sizeHint().height();
    display::ApplyResizeRule(this, fixedHeight, Display, [this] {
        const int w = width() * toolkit::TwipsPerPixel;
        Analog.Wave8->resize(Display.Wave[0]->width(), Analog.Wave8->height());
        Analog.YWindow->move(toolkit::twips(w - 540), Analog.YWindow->y());
        Command11->move(toolkit::twips(w - 540), Command11->y());
        Command21->move(toolkit::twips(w - 900), Command21->y());
        Ch1Offset->move(toolkit::twips(w - 780), Ch1Offset->y());
        RedrawScreen();
    }, TraceMargin());
}

int MsoForm::TraceMargin() const
{
    return display::TraceWidthMargin;
}

} // namespace quelb::mso
