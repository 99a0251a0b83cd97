/*
 * Builds the analyzer's main window from fixed twips coordinates and routes every user action to
 * the instrument module. The constructors narrow down to one that takes a Design: the public one
 * passes the logic analyzer's captions and capture parts, and a window built on this one may pass
 * its own. Construction places the menus, the trigger grid, the signal names, the frames and the
 * display pictures, and wires the navigation. It then adds the clock options and the capture run's
 * controls when the design asks for them, and only then attaches itself to the module. Later,
 * changes of size or window state reapply the size rules, which redraw through the module.
 */
#include "form1.h"

#include "captureview.h"
#include "colors.h"
#include "fittedtext.h"
#include "windowsize.h"
#include "triggerpictures.h"
#include "wjmodule.h"

#include <QCloseEvent>
#include <QMenuBar>

namespace quelb::instrument {

using toolkit::twipsRect;

namespace {

using toolkit::place;

QLabel *label(QWidget *parent, const QString &text, int left, int top, int width, int height)
{
    return toolkit::placedLabel(parent, text, left, top, width, height);
}

QLabel *titleLabel(QWidget *parent, const QString &text, double points, int left, int top, int width, int height)
{
    // Bold at the given point size, centred across the label's width and held to its top edge.
    QLabel *l = label(parent, text, left, top, width, height);
    QFont font = l->font();
    font.setPointSizeF(points);
    font.setBold(true);
    l->setFont(font);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return l;
}

// The lists offer fixed entries only: typing into them would do nothing.
QComboBox *comboBox(QWidget *parent, const QString &toolTip, int left, int top, int width, int height)
{
    auto *box = place(new toolkit::DropDownList(parent), left, top, width, height);
    box->setToolTip(toolTip);
    return box;
}

// Design size of the window in twips, and what its caption, menu bar and
// borders take of the height.
constexpr int DesignWidth = 12915;
// The client height below the menu bar is the fixed window height less this: 6765 - 750 = 6015
// twips, as the capture-parts constructor passes it.
constexpr int FrameHeight = 750;

} // namespace

// Delegates to the capture-parts constructor, asking for the logic analyzer's own capture run and
// display.
Form1::Form1(WJModule &module) : Form1(module, CaptureParts::Logic) {}

// Fills a Design with the logic analyzer's captions, a 6015-twip client height and the capture
// controls switched on, and passes the requested parts through.
Form1::Form1(WJModule &module, CaptureParts parts)
    : Form1(module, {QStringLiteral("Quelb QV Logic Analyzer"), QStringLiteral("Logic Analyzer"),
                     QStringLiteral("Acquisition Control"), 6765 - FrameHeight, true, parts})
{
}

Form1::Form1(WJModule &module, const Design &design) : module_(module), design_(design)
{
    setWindowTitle(design.title);
    // The 8-point Arial set on the window is inherited by every child created below, unless a
    // child sets its own font, as the title labels and Status do.
    setFont(QFont(QStringLiteral("Arial"), 8));
    auto *client = new QWidget(this);
    setCentralWidget(client);

    QMenu *file = menuBar()->addMenu(QStringLiteral("File"));
    OpenMenu = file->addAction(QStringLiteral("Open"));
    SaveAsMenu = file->addAction(QStringLiteral("Save As"));
    PrintMenu = file->addAction(QStringLiteral("Print"));
    ExitMenu = file->addAction(QStringLiteral("Exit"));
    QMenu *viewMenu = menuBar()->addMenu(QStringLiteral("View"));
    ListMenu = viewMenu->addAction(QStringLiteral("List"));
    MenuSerial = viewMenu->addAction(QStringLiteral("Async Serial Decoder"));
    SPIDecode = viewMenu->addAction(QStringLiteral("SPI Decoder"));
    I2CMenu = viewMenu->addAction(QStringLiteral("Two-Wire Serial Decoder"));
    USBDecode = viewMenu->addAction(QStringLiteral("USB Decoder (Full and Low Speed)"));
    PS2Decode = viewMenu->addAction(QStringLiteral("PS/2 Decoder"));
    QMenu *setup = menuBar()->addMenu(QStringLiteral("Setup"));
    RateTestMenu = setup->addAction(QStringLiteral("Sample Rate Test"));
    HelpMenu = menuBar()->addAction(QStringLiteral("Help"));

    // Each trigger picture is drawn once here and then handed out by reference through
    // TriggerPicture.
    DontCare = drawTriggerPicture(TriggerCondition::DontCare);
    High = drawTriggerPicture(TriggerCondition::High);
    Low = drawTriggerPicture(TriggerCondition::Low);
    Rise = drawTriggerPicture(TriggerCondition::Rise);
    Fall = drawTriggerPicture(TriggerCondition::Fall);

    // Pod choice and the program's name, bottom left.
    Label4 = label(client, QStringLiteral("Pod Number"), 120, 3240, 975, 255);
    PodList = comboBox(client, QStringLiteral("Choose the Pod ID to use"), 120, 3480, 975, 315);
    Label5 = titleLabel(client, QStringLiteral("Quelb QV"), 18, 120, 3960, 2415, 375);
    Label6 = titleLabel(client, design.programLabel, 9.75, 120, 4320, 2535, 255);
    // The start-up log lies below the visible part of the window.
    Output = place(new toolkit::PictureBox(client), 4920, 6480, 4695, 2895);

    // Trigger grid: one column per step, one row per signal, in line with the traces.
    Label7 = label(client, QStringLiteral("   1      2      3     4"), 1200, 0, 1455, 255);
    // Thirty-two buttons, four steps by eight signals: index / 8 picks the step column and index %
    // 8 picks the signal row. Index 10, for example, lands in the second step, third signal, at
    // left 1560 and top 960.
    for (int index = 0; index < 32; ++index) {
        QToolButton *button = pictureButton(client, 1200 + 360 * (index / 8), 240 + 360 * (index % 8));
        button->setToolTip(QStringLiteral("Click here to change the trigger level or search level"));
        Trig.add(button);
    }
    Command6 = place(new QPushButton(QStringLiteral("Clear"), client), 1200, 3120, 1455, 255);
    Command6->setToolTip(QStringLiteral("Click here to clear out the trigger levels above"));
    Command10 = place(new QPushButton(QStringLiteral("Find Next"), client), 1200, 3420, 1455, 255);
    Command11 = place(new QPushButton(QStringLiteral("Find Previous"), client), 1200, 3720, 1455, 255);
    for (int i = 0; i < 8; ++i) {
        // A name at top 300 + 360 * i is 255 twips high, so it centres on its row's 375-twip
        // trigger button at 240 + 360 * i; for signal 0 both centres fall at 427.5.
        auto *name = place(new toolkit::SignalLabel(QStringLiteral("Signal %1").arg(i), client), 60, 300 + 360 * i, 1110, 255);
        // Plain text keeps a name the user chose from being interpreted as rich text.
        name->setTextFormat(Qt::PlainText);
        name->setToolTip(QStringLiteral("Click here to rename this signal"));
        SignalLabel.add(name);
    }

    // The caption comes from the design, so a window built on this one can rename the run's frame.
    AcquisitionControl = place(new toolkit::Frame(design.controlFrame, client), 7440, 3360, 5415, 2055);
    QWidget *frame = AcquisitionControl;
    // Long states wrap, and shrink when wrapping is not enough.
    Status = place(new toolkit::StatusLabel(QStringLiteral("Stopped"), frame), 120, 720, 1335, 495);
    Status->setFrameStyle(QFrame::Box | QFrame::Plain);
    toolkit::setBackColor(Status, toolkit::bgrColor(0xFF));
    QFont bold = Status->font();
    bold.setBold(true);
    Status->setFont(bold);
    Status->setToolTip(QStringLiteral("Acquisition Status"));
    // Wide enough for "2115 Million Samples"; "at" moves right with it.
    SizeList = comboBox(frame, QStringLiteral("Select the buffer size you want to use."), 1560, 240, 2055, 315);
    Label2 = label(frame, QStringLiteral("at"), 3660, 240, 255, 255);
    Label2->setAlignment(Qt::AlignCenter);
    RateList = comboBox(frame, QStringLiteral("Select the Sample Rate to sample the Pod signals"), 3960, 240, 1215, 315);

    // The frame has to exist before BuildDisplayPictures, which places the overview and the
    // readouts inside it.
    DisplayControl = place(new toolkit::Frame(QStringLiteral("Display Control"), client), 2760, 3360, 4575, 2055);
    Display = display::BuildDisplayPictures(client, DisplayControl);
    QWidget *view = DisplayControl;
    Command3 = place(new QPushButton(QStringLiteral("Zoom In"), view), 120, 600, 1095, 300);
    Command4 = place(new QPushButton(QStringLiteral("Zoom Out"), view), 120, 960, 1095, 300);
    Command5 = place(new QPushButton(QStringLiteral("Zoom All"), view), 120, 1320, 1095, 300);
    ScrollLeft = place(new QPushButton(QStringLiteral("<"), view), 1320, 600, 375, 300);
    ScrollRight = place(new QPushButton(QStringLiteral(">"), view), 1740, 600, 375, 300);
    ScrollLeft->setToolTip(QStringLiteral("Hold to scroll towards earlier samples"));
    ScrollRight->setToolTip(QStringLiteral("Hold to scroll towards later samples"));
    Command7 = place(new QPushButton(QStringLiteral("X"), view), 2160, 600, 330, 240);
    Command8 = place(new QPushButton(QStringLiteral("O"), view), 2160, 840, 330, 240);
    Command9 = place(new QPushButton(QStringLiteral("T"), view), 2160, 1080, 330, 240);
    Label8 = label(view, QStringLiteral("Relative To:"), 1320, 1740, 1095, 255);
    Command12 = place(new QPushButton(QStringLiteral("T"), view), 2520, 1740, 375, 255);
    Command13 = place(new QPushButton(QStringLiteral("X"), view), 2940, 1740, 375, 255);
    Command14 = place(new QPushButton(QStringLiteral("O"), view), 3360, 1740, 375, 255);

    InstaMeasure = place(new toolkit::Frame(QStringLiteral("Cursor Insta-measure"), client), 2760, 5460, 4575, 540);
    InstaOff = place(new toolkit::OptionButton(QStringLiteral("Off"), InstaMeasure), 120, 240, 615, 255);
    InstaWidth = place(new toolkit::OptionButton(QStringLiteral("Width"), InstaMeasure), 780, 240, 855, 255);
    InstaFreq = place(new toolkit::OptionButton(QStringLiteral("Frequency"), InstaMeasure), 1680, 240, 1215, 255);
    InstaPeriod = place(new toolkit::OptionButton(QStringLiteral("Period"), InstaMeasure), 2940, 240, 915, 255);
    InstaByte = place(new toolkit::OptionButton(QStringLiteral("Byte"), InstaMeasure), 3900, 240, 645, 255);
    // setChecked does not emit clicked, so this default does not call InstaOffClick once
    // wireNavigation connects it.
    InstaOff->setChecked(true);

    FileControl = place(new toolkit::Frame(QStringLiteral("File Control"), client), 7440, 5460, 5415, 540);
    Command16 = place(new QPushButton(QStringLiteral("Save As"), FileControl), 120, 210, 1215, 285);
    Command17 = place(new QPushButton(QStringLiteral("Print"), FileControl), 1440, 210, 1215, 285);
    Command18 = place(new QPushButton(QStringLiteral("Open"), FileControl), 2760, 210, 1215, 285);
    Command20 = place(new QPushButton(QStringLiteral("Help"), FileControl), 4080, 210, 1215, 285);

    // Help opens from both the Help menu entry and the File Control frame's Help button; each of
    // the other secondary windows gets only its View menu entry.
    HelpScreen = new toolkit::ModelessWindow(this);
    HelpScreen->addTrigger(HelpMenu);
    HelpScreen->addTrigger(Command20);
    ListForm = new toolkit::ModelessWindow(this);
    ListForm->addTrigger(ListMenu);
    SerialDecode = new toolkit::ModelessWindow(this);
    SerialDecode->addTrigger(MenuSerial);
    SPI = new toolkit::ModelessWindow(this);
    SPI->addTrigger(SPIDecode);
    I2CDecode = new toolkit::ModelessWindow(this);
    I2CDecode->addTrigger(I2CMenu);
    USB = new toolkit::ModelessWindow(this);
    USB->addTrigger(USBDecode);
    PS2 = new toolkit::ModelessWindow(this);
    PS2->addTrigger(PS2Decode);
    Command2 = place(new QPushButton(QStringLiteral("Draw"), client), 4920, 6480, 1215, 375);
    // The Draw button, below the client area like Output, redraws through the virtual
    // RedrawScreen, so a derived window's redraw is the one used.
    connect(Command2, &QPushButton::clicked, this, [this] { RedrawScreen(); });

    // The initial size is the design width and the client height converted from twips, plus the
    // menu bar's preferred height; applySizeRules keeps that same sum as the fixed height.
    resize(toolkit::twips(DesignWidth), toolkit::twips(design.clientHeight) + menuBar()->sizeHint().height());

    // The handlers capture the module by pointer; because this window is their connection context,
    // each connection is dropped when the window is destroyed.
    WJModule *m = &module_;
    connect(ExitMenu, &QAction::triggered, this, [m] { m->EndProgram(); });
    connect(RateTestMenu, &QAction::triggered, this, [m] { m->RateTestMenuClick(); });
    connect(PodList, &QComboBox::activated, this, [m] { m->PodListClick(); });
    connect(RateList, &QComboBox::activated, this, [m] { m->RateListClick(); });
    connect(SizeList, &QComboBox::activated, this, [m] { m->SizeListClick(); });
    connect(Command6, &QPushButton::clicked, this, [m] { m->Command6Click(); });
    Trig.onClicked([m](int index) { m->TrigClick(index); });
    wireNavigation();
    // Without capture controls, InternalCLK, ExternalCLK, TRIGValid, CLKEdge and their two labels
    // keep their null initial values, and parts_ stays empty.
    if (design.captureControls)
        buildCaptureControls(design.parts);
    // Attaching comes last, after every control exists and is connected.
    module_.attach(this);
}

void Form1::buildCaptureControls(CaptureParts parts)
{
    QWidget *frame = AcquisitionControl;
    // Each clock choice wraps onto two lines: the first stands a little higher
    // so both get two lines' height without touching.
    InternalCLK = place(new toolkit::OptionButton(
        QStringLiteral("CLK signal is an output - Quelb generates sample timing internally"), frame), 1680, 690, 3615, 390);
    // Checked before the toggled connections below exist, so start-up does not call
    // InternalCLKClick.
    InternalCLK->setChecked(true);
    ExternalCLK = place(new toolkit::OptionButton(
        QStringLiteral("CLK signal is an input - Your circuit generates the sample timing externally"), frame), 1680, 1080, 3375, 495);
    Label12 = label(frame, QStringLiteral("Capture on TRIG"), 1920, 1680, 1305, 255);
    TRIGValid = pictureButton(frame, 3240, 1560);
    Label11 = label(frame, QStringLiteral("Sample Edge"), 3720, 1680, 1185, 255);
    CLKEdge = pictureButton(frame, 4920, 1560);
    Acquisition = capturerun::BuildAcquisitionControls(AcquisitionControl);
    // Only the logic parts create a CaptureView; with CaptureParts::None, parts_ stays empty for a
    // window that brings its own.
    if (parts == CaptureParts::Logic)
        parts_ = std::make_unique<CaptureView>(module_, *this);

    WJModule *m = &module_;
    // When one option replaces the other, toggled fires for both, once off and once on; the
    // on-check sends only the newly chosen clock to the module.
    connect(InternalCLK, &QRadioButton::toggled, this, [m](bool on) { if (on) m->InternalCLKClick(); });
    connect(ExternalCLK, &QRadioButton::toggled, this, [m](bool on) { if (on) m->ExternalCLKClick(); });
    connect(CLKEdge, &QToolButton::clicked, this, [m] { m->CLKEdgeClick(); });
    connect(TRIGValid, &QToolButton::clicked, this, [m] { m->TRIGValidClick(); });
}

Form1::~Form1() = default;

void Form1::wireNavigation()
{
    // Runs for every design, whether or not it has capture controls.
    WJModule *m = &module_;
    connect(Command3, &QPushButton::clicked, this, [m] { m->ZoomInClick(); });
    connect(Command4, &QPushButton::clicked, this, [m] { m->ZoomOutClick(); });
    connect(Command5, &QPushButton::clicked, this, [m] { m->ZoomAllClick(); });
    // The lambdas read CursorX, CursorO and TriggerSample at click time, so each click centres on
    // the value current at that moment.
    connect(Command7, &QPushButton::clicked, this, [m] { m->CenterOnClick(m->CursorX); });
    connect(Command8, &QPushButton::clicked, this, [m] { m->CenterOnClick(m->CursorO); });
    connect(Command9, &QPushButton::clicked, this, [m] { m->CenterOnClick(m->TriggerSample); });
    // The reference codes follow the buttons' captions: 0 for T, 1 for X, 2 for O.
    connect(Command12, &QPushButton::clicked, this, [m] { m->TimeReferenceClick(0); });
    connect(Command13, &QPushButton::clicked, this, [m] { m->TimeReferenceClick(1); });
    connect(Command14, &QPushButton::clicked, this, [m] { m->TimeReferenceClick(2); });
    // Each scroller gets a press action and a stepping action. The direction is fixed per button,
    // -1 towards earlier samples and 1 towards later ones, and the step comes from the scroller.
    ScrollTimerLeft = new toolkit::RepeatScroller(
        ScrollLeft, [m] { m->ScrollPress(-1); }, [m](int step) { return m->ScrollTick(-1, step); });
    ScrollTimerRight = new toolkit::RepeatScroller(
        ScrollRight, [m] { m->ScrollPress(1); }, [m](int step) { return m->ScrollTick(1, step); });

    toolkit::PictureBox *overview = Display.Overview;
    connect(overview, &toolkit::PictureBox::mouseDown, this, [m](int button, double x, double) { m->OverviewMouseDown(button, x); });
    connect(overview, &toolkit::PictureBox::mouseMove, this, [m](int button, double x, double y) { m->OverviewMouseMove(button, x, y); });
    connect(overview, &toolkit::PictureBox::mouseUp, this, [m] { m->OverviewMouseUp(); });
    toolkit::PictureBox *strip = Display.XWindow;
    // Mouse tracking delivers mouseMove with no button held, so the strip and the traces follow
    // the pointer; the strip's handler takes only x.
    strip->setMouseTracking(true);
    connect(strip, &toolkit::PictureBox::mouseDown, this, [m](int button, double x, double) { m->XWindowMouseDown(button, x); });
    connect(strip, &toolkit::PictureBox::mouseMove, this, [m](int, double x, double) { m->XWindowMouseMove(x); });
    for (int i = 0; i < static_cast<int>(Display.Wave.size()); ++i) {
        toolkit::PictureBox *trace = Display.Wave[i];
        trace->setMouseTracking(true);
        // i is captured by value, so each trace reports its own index to the module.
        connect(trace, &toolkit::PictureBox::mouseDown, this,
                [m, i](int button, double x, double y) { m->WaveMouseDownEvent(i, button, x, y); });
        connect(trace, &toolkit::PictureBox::mouseMove, this,
                [m, i](int button, double x, double y) { m->WaveMouseMoveEvent(i, button, x, y); });
        connect(trace, &toolkit::PictureBox::mouseUp, this,
                [m, i](int button, double x, double y) { m->WaveMouseUpEvent(i, button, x, y); });
    }
    connect(InstaOff, &QRadioButton::clicked, this, [m] { m->InstaOffClick(); });
    connect(Command10, &QPushButton::clicked, this, [m] { m->FindNextClick(); });
    connect(Command11, &QPushButton::clicked, this, [m] { m->FindPreviousClick(); });
    for (int i = 0; i < static_cast<int>(SignalLabel.size()); ++i)
        connect(SignalLabel[i], &toolkit::SignalLabel::clicked, this, [m, i] { m->SignalLabelClick(i); });

    connect(Command16, &QPushButton::clicked, this, [m] { m->SaveCaptureFile(); });
    connect(SaveAsMenu, &QAction::triggered, this, [m] { m->SaveCaptureFile(); });
    connect(Command18, &QPushButton::clicked, this, [m] { m->OpenCaptureFile(); });
    connect(OpenMenu, &QAction::triggered, this, [m] { m->OpenCaptureFile(); });
    // The Print button goes through the virtual PrintButtonClick, so a derived window can change
    // it, while the Print menu calls the module directly. Save As and Open each share one handler
    // between button and menu.
    connect(Command17, &QPushButton::clicked, this, [this] { PrintButtonClick(); });
    connect(PrintMenu, &QAction::triggered, this, [m] { m->PrintMenuClick(); });
}

void Form1::RedrawScreen()
{
    module_.RefreshDisplay();
}

void Form1::PrintButtonClick()
{
    module_.PrintFormImage();
}

void Form1::applySizeRules()
{
    // The fixed height is computed as in the constructor's resize, so a layout leaves a window at
    // its initial height untouched; the redraw goes through the virtual RedrawScreen.
    display::ApplyResizeRule(this, toolkit::twips(design_.clientHeight) + menuBar()->sizeHint().height(),
                             Display, [this] { RedrawScreen(); });
}

void Form1::resizeEvent(QResizeEvent *event)
{
    // Base handling runs first. A resize made by the rules raises another resize event, which is
    // how a Widen is followed by a Layout.
    QMainWindow::resizeEvent(event);
    applySizeRules();
}

void Form1::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Only window state changes reapply the rules here; these are where the maximized and
    // minimized flags that ResizeRule tests take effect.
    if (event->type() == QEvent::WindowStateChange)
        applySizeRules();
}

QToolButton *Form1::pictureButton(QWidget *parent, int left, int top)
{
    auto *button = place(new QToolButton(parent), left, top, 375, 375);
    // The icon size is in pixels, unlike the twips used for placing the button.
    button->setIconSize(QSize(21, 21));
    return button;
}

void Form1::Load()
{
    // InitDone is reset before InitializeInstrument, so the start-up always begins with it false,
    // even on a second Load.
    module_.InitDone = false;
    module_.InitializeInstrument();
}

const QIcon &Form1::TriggerPicture(uint8_t condition) const
{
    switch (condition) {
    case TriggerCondition::High: return High;
    case TriggerCondition::Low: return Low;
    case TriggerCondition::Rise: return Rise;
    case TriggerCondition::Fall: return Fall;
    // Any value outside the four named conditions, like the don't-care condition itself, gets the
    // don't-care picture.
    default: return DontCare;
    }
}

void Form1::closeEvent(QCloseEvent *event)
{
    // The close is accepted unconditionally, before the module ends the program.
    event->accept();
    module_.EndProgram();
}

} // namespace quelb::instrument
