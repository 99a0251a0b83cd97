#include "scopeform.h"

#include "colors.h"
#include "controls.h"
#include "scopemodule.h"
#include "signallabel.h"

#include <QMenuBar>

namespace quelb::scope {

using toolkit::place;

ScopeForm::ScopeForm(ScopeModule &module) : MsoForm(module), scope_(module)
{
    setWindowTitle(QStringLiteral("Quelb QV Oscilloscope"));
    Label6->setText(QStringLiteral("Oscilloscope"));

    // The cycle's own acquire button: the mixed-signal run stays idle.
    QObject::disconnect(Acquisition.Command1, nullptr, &Mso().Run(), nullptr);

    Command13->setText(QStringLiteral("X1"));   // "Relative To" the X cursors
    Command14->setText(QStringLiteral("X2"));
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

    QWidget *run = AcquisitionControl;
    Command24 = place(new QPushButton(QStringLiteral("Stop"), run), 120, 1260, 855, 375);
    Command22 = place(new QPushButton(QStringLiteral("Single"), run), 1020, 1260, 855, 375);
    AutoMode = place(new QRadioButton(QStringLiteral("Auto"), run), 1920, 1260, 855, 255);
    NormalMode = place(new QRadioButton(QStringLiteral("Normal"), run), 1920, 1500, 855, 255);
    AutoMode->setChecked(true);
    Light2 = place(new QLabel(QStringLiteral("Triggered"), run), 2820, 1260, 735, 255);
    Light2->setAutoFillBackground(true);

    QWidget *display = DisplayControl;
    Persist = place(new QCheckBox(QStringLiteral("Persist"), display), 2400, 1740, 975, 255);
    ClearScreen = place(new QPushButton(QStringLiteral("Clear"), display), 3420, 1700, 975, 315);
    Wide = place(new QCheckBox(QStringLiteral("Wide"), display), 2400, 1500, 975, 255);
    Vectors = place(new QCheckBox(QStringLiteral("Vectors"), display), 3420, 1500, 975, 255);
    Wide->setChecked(true);
    Vectors->setChecked(true);
    Command23 = place(new QPushButton(QStringLiteral("Auto Setup"), Picture1->parentWidget()), 120, 1740, 1815, 315);

    auto *calibrate = place(new toolkit::SignalLabel(centralWidget()), 9600, 8280, 375, 375);
    Label63 = calibrate;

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
    // The File Control frame's Print button prints here.
    connect(Command17, &QPushButton::clicked, this, [m] { m->PrintFormImage(); });
    connect(SaveRef, &QAction::triggered, this, [m] { m->SaveRefClick(); });
    // The click sets the check mark itself.
    connect(ShowRef, &QAction::triggered, this, [this, m] {
        ShowRef->setChecked(!ShowRef->isChecked());
        m->ShowRefClick();
    });
    connect(ClearScreen, &QPushButton::clicked, this, [m] { m->ClearScreenClick(); });
    connect(VScroll1, &QScrollBar::sliderMoved, this, [m] { m->VScroll1Scroll(); });
    connect(calibrate, &toolkit::SignalLabel::clicked, this, [m] { m->GainClick(); });
    module.attach(this);
}

void ScopeForm::applySizeRules()
{
    scope_.ResizeHold();
    MsoForm::applySizeRules();
}

int ScopeForm::TraceMargin() const
{
    // The traces end left of the offset bar and the Y cursor strip.
    return 3405;
}

} // namespace quelb::scope
