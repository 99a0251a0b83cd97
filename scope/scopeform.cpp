#include "scopeform.h"

#include "colors.h"
#include "controls.h"
#include "scopemodule.h"

#include <QMenuBar>

namespace quelb::scope {

using toolkit::place;
using toolkit::twipsRect;

namespace {

// The part of the design the fixed window height shows, in twips.
constexpr int VisibleHeight = 8505;
// The analog trace takes the height the logic traces have in the
// mixed-signal window; the cursor strip and its buttons lie under it.
constexpr int TraceTop = 240, TraceHeight = 5055;
constexpr int StripTop = TraceTop + TraceHeight + 15;
// Below the visible area: the run's own controls, the logic block.
constexpr int HiddenRunTop = 9300, HiddenFramesTop = 10500, HiddenLogicTop = 12300;
constexpr int LogicTop = 2340;

void moveDown(QWidget *control, int by)
{
    control->move(control->x(), control->y() + toolkit::twips(by));
}

} // namespace

ScopeForm::ScopeForm(ScopeModule &module) : MsoForm(module), scope_(module)
{
    setWindowTitle(QStringLiteral("Quelb QV Oscilloscope"));
    Label6->setText(QStringLiteral("Oscilloscope"));

    // The cycle's own acquire button: the mixed-signal run stays idle.
    QObject::disconnect(Acquisition.Command1, nullptr, &Mso().Run(), nullptr);

    Timer2.stop();   // this program has no pod watch
    Acquisition.TriggerPositionScroll->setRange(10, 90);
    Acquisition.TriggerPositionScroll->setPageStep(10);
    Acquisition.TriggerPositionScroll->setValue(50);
    // The trigger level acts when released; moves while dragging are its Scroll.
    VScroll1->setTracking(false);
    {
        const QSignalBlocker quiet(VScroll1);
        VScroll1->setRange(-95, 95);
        VScroll1->setValue(10);
    }

    LayOutVisibleArea();
    KeepOutOfView();

    // No decoder windows here: the inherited View menu goes.
    for (QAction *entry : menuBar()->actions())
        if (entry->menu() && entry->menu()->actions().contains(ListMenu))
            menuBar()->removeAction(entry);

    QMenu *reference = new QMenu(QStringLiteral("Reference"), this);
    menuBar()->insertMenu(HelpMenu, reference);
    SaveRef = reference->addAction(QStringLiteral("Save Reference Waveform"));
    ShowRef = reference->addAction(QStringLiteral("Show Reference Waveform"));
    ShowRef->setCheckable(true);

    Timer1.setInterval(50);
    Timer3.setInterval(1500);
    Timer4.setInterval(100);
    Timer5.setInterval(500);
    for (QTimer *t : {&Timer1, &Timer3, &Timer4, &Timer5, &Timer6})
        t->stop();

    ScopeModule *m = &scope_;
    connect(&Timer1, &QTimer::timeout, this, [m] { m->Timer1Timer(); });
    connect(&Timer3, &QTimer::timeout, this, [m] { m->Timer3Timer(); });
    connect(&Timer4, &QTimer::timeout, this, [m] { m->Timer4Timer(); });
    connect(&Timer5, &QTimer::timeout, this, [m] { m->Timer5Timer(); });
    connect(&Timer6, &QTimer::timeout, this, [m] { m->Timer6Timer(); });
    connect(Acquisition.Command1, &QPushButton::clicked, this, [m] { m->Command1Click(); });
    connect(Command24, &QPushButton::clicked, this, [m] { m->Command24Click(); });
    connect(Command22, &QPushButton::clicked, this, [m] { m->Command22Click(); });
    connect(Command23, &QPushButton::clicked, this, [m] { m->Command23Click(); });
    connect(AutoMode, &QRadioButton::clicked, this, [m] { m->AutoModeClick(); });
    connect(SaveRef, &QAction::triggered, this, [m] { m->SaveRefClick(); });
    // The click sets the check mark itself.
    connect(ShowRef, &QAction::triggered, this, [this, m] {
        ShowRef->setChecked(!ShowRef->isChecked());
        m->ShowRefClick();
    });
    connect(ClearScreen, &QPushButton::clicked, this, [m] { m->ClearScreenClick(); });
    connect(VScroll1, &QScrollBar::sliderMoved, this, [m] { m->VScroll1Scroll(); });
    connect(Label63, &toolkit::SignalLabel::clicked, this, [m] { m->GainClick(); });
    module.attach(this);
}

void ScopeForm::LayOutVisibleArea()
{
    for (QWidget *column : std::initializer_list<QWidget *>{Analog.Wave8, Analog.YWindow, VScroll1, Ch1Offset})
        column->setGeometry(column->x(), toolkit::twips(TraceTop), column->width(), toolkit::twips(TraceHeight));
    Display.XWindow->move(Display.XWindow->x(), toolkit::twips(StripTop));
    // The two cursor switches side by side at the strip's right end.
    Command21->setGeometry(Command21->x(), toolkit::twips(StripTop), toolkit::twips(360), toolkit::twips(255));
    Command11->setGeometry(Command11->x(), toolkit::twips(StripTop), toolkit::twips(360), toolkit::twips(255));

    QWidget *run = AcquisitionControl;
    Command24 = place(new QPushButton(QStringLiteral("Stop"), run), 120, 240, 1335, 375);
    Command22 = place(new QPushButton(QStringLiteral("Single"), run), 120, 660, 1335, 375);
    Acquisition.Label3->setGeometry(twipsRect(120, 1080, 1335, 255));
    Acquisition.TriggerPositionScroll->setGeometry(twipsRect(120, 1350, 1335, 255));
    AutoMode = place(new QRadioButton(QStringLiteral("Auto"), run), 1680, 1260, 855, 240);
    NormalMode = place(new QRadioButton(QStringLiteral("Normal"), run), 1680, 1500, 855, 240);
    AutoMode->setChecked(true);
    Light2 = place(new QLabel(QStringLiteral("Triggered"), run), 2640, 1260, 855, 255);
    Light2->setAutoFillBackground(true);

    // The display options in their own frame where the mixed-signal window
    // has Insta-measure and its file buttons.
    auto *display = place(new toolkit::Frame(QStringLiteral("Display"), centralWidget()), 5400, 7740, 4095, 540);
    Wide = place(new QCheckBox(QStringLiteral("Wide"), display), 120, 225, 855, 255);
    Vectors = place(new QCheckBox(QStringLiteral("Vectors"), display), 1020, 225, 975, 255);
    Persist = place(new QCheckBox(QStringLiteral("Persist"), display), 2040, 225, 975, 255);
    ClearScreen = place(new QPushButton(QStringLiteral("Clear"), display), 3060, 195, 915, 300);
    Wide->setChecked(true);
    Vectors->setChecked(true);
    Command23 = place(new QPushButton(QStringLiteral("Auto Setup"), Picture1->parentWidget()), 120, 1740, 1815, 285);

    Label63 = place(new toolkit::SignalLabel(centralWidget()), 9600, VisibleHeight - 375, 375, 375);
}

void ScopeForm::KeepOutOfView()
{
    // The mixed-signal run's button, status and progress: the cycle keeps
    // using them out of sight.
    QWidget *client = centralWidget();
    int top = HiddenRunTop;
    for (QWidget *control : std::initializer_list<QWidget *>{Acquisition.Command1, Status, Acquisition.Progress}) {
        const QSize size = control->size();
        control->setParent(client);
        control->setGeometry(toolkit::twips(120), toolkit::twips(top), size.width(), size.height());
        control->show();
        top += size.height() * toolkit::TwipsPerPixel + 60;
    }
    InstaMeasure->move(toolkit::twips(1680), toolkit::twips(HiddenFramesTop));
    FileControl->move(toolkit::twips(1680), toolkit::twips(HiddenFramesTop + 600));
    // The logic traces with their names and trigger grid.
    const int by = HiddenLogicTop - LogicTop;
    for (int i = 0; i < 8; ++i) {
        moveDown(Display.Wave[static_cast<size_t>(i)], by);
        moveDown(SignalLabel[static_cast<size_t>(i)], by);
    }
    for (int i = 0; i < 32; ++i)
        moveDown(Trig[static_cast<size_t>(i)], by);
    moveDown(Label7, by);
}

void ScopeForm::applySizeRules()
{
    scope_.ResizeHold();
    MsoForm::applySizeRules();
}

void ScopeForm::PrintButtonClick()
{
    scope_.PrintFormImage();
}

int ScopeForm::TraceMargin() const
{
    // The traces end left of the offset bar and the Y cursor strip.
    return 3405;
}

} // namespace quelb::scope
