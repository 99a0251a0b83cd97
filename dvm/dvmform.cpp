/*
 * Builds the voltmeter's fixed-size main window in twip coordinates: two channel labels, two
 * reading boxes with their Volts labels, the logo and a Pod Status frame. It creates the
 * mixed-signal form it owns and moves that form's pod list, lamp and status label into the frame
 * by reparenting them. The hidden Run button's timers and the menu actions are rewired to
 * DvmModule handlers, and the window attaches itself to the module. Load opens the debug log,
 * starts the pod watch, then runs the mixed-signal form's Load.
 */
#include "dvmform.h"

#include "colors.h"
#include "controls.h"
#include "fittedtext.h"
#include "dvmmodule.h"
#include "frmsplash.h"

#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>

namespace quelb::dvm {

using toolkit::place;

namespace {
// The client area in twips, below the menu bar.
constexpr int DesignWidth = 3315, DesignHeight = 2910;

QFont meterFont(double points)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

// colour is a BGR-packed value that bgrColor turns into the label's text colour.
QLabel *label(QWidget *parent, const QString &text, double points, uint32_t colour, int left, int top, int width,
              int height)
{
    QLabel *l = toolkit::placedLabel(parent, text, left, top, width, height);
    l->setFont(meterFont(points));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, toolkit::bgrColor(colour));
    l->setPalette(p);
    return l;
}

// Each reading box is 1335 by 615 twips. Its font starts at 24 point and fittingPointSize lowers
// it until " -10.00" fits the box, which is the widest reading it must show.
toolkit::PictureBox *readingBox(QWidget *parent, int left, int top)
{
    auto *box = place(new toolkit::PictureBox(parent), left, top, 1335, 615);
    // The widest reading fits before "Volts": the digits shrink where the
    // machine's font draws them wider than the box.
    QFont font = meterFont(24);
    font.setPointSizeF(toolkit::fittingPointSize(font, QStringLiteral(" -10.00"), box->size()));
    box->setFont(font);
    box->setBackColor(parent->palette().color(QPalette::Window));
    box->clear();
    return box;
}
} // namespace

DvmForm::DvmForm(DvmModule &module)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                               Qt::MSWindowsFixedSizeDialogHint),
      module_(module), mixedSignal_(std::make_unique<mso::MsoForm>(module))
{
    setWindowTitle(QStringLiteral("Quelb QV Digital Voltmeter"));
    auto *client = new QWidget(this);
    setCentralWidget(client);

    QMenu *file = menuBar()->addMenu(QStringLiteral("File"));
    MenuText = file->addAction(QStringLiteral("Exort To Text File"));
    ExitMenu = file->addAction(QStringLiteral("Exit"));
    HelpMenu = menuBar()->addAction(QStringLiteral("Help"));

    Label4 = label(client, QStringLiteral("CH1"), 24, 0x00C000, 120, 240, 1095, 615);
    CH1 = readingBox(client, 1200, 120);
    Label5 = label(client, QStringLiteral("Volts"), 12, 0, 2520, 360, 780, 375);
    Label59 = label(client, QStringLiteral("CH2"), 24, 0x000080, 120, 960, 1095, 615);
    CH2 = readingBox(client, 1200, 840);
    Label6 = label(client, QStringLiteral("Volts"), 12, 0, 2520, 1080, 780, 375);
    imgLogo = place(new toolkit::PictureBox(client), 120, 1680, 1455, 1155);
    imgLogo->setPicture(programwindows::QuelbLogo());

    // One pod list, lamp and status label: the mixed-signal window's, moved here.
    Frame8 = place(new toolkit::Frame(QStringLiteral("Pod Status"), client), 1680, 1680, 1575, 1095);
    // The pointers are copied from the hidden form. After setParent each control is a child of
    // Frame8 and is placed in Frame8's own coordinates.
    mso::MsoForm &engine = *mixedSignal_;
    PodList = engine.PodList;
    Light = engine.Light;
    DemoOn = engine.DemoOn;
    PodList->setParent(Frame8);
    place(PodList, 120, 240, 1335, 315);
    Light->setParent(Frame8);
    place(Light, 120, 660, 255, 255);
    DemoOn->setParent(Frame8);
    place(DemoOn, 480, 660, 975, 255);
    // The box sits at 2910 + 600 = 3510 twips from the top, below the 2910-twip fixed client
    // height, so it lies outside the visible window.
    Dur = place(new toolkit::PictureBox(client), 0, DesignHeight + 600, 1335, 375);

    // DesignHeight covers only the client area, so the menu bar's hinted height is added to it.
    setFixedSize(toolkit::twips(DesignWidth), toolkit::twips(DesignHeight) + menuBar()->sizeHint().height());

    // The watch runs from the load on, not while the splash waits; the
    // hidden Run button's poll and lock write the log lines.
    engine.Timer2.stop();
    engine.Timer2.setInterval(500);
    Timer4.setInterval(300);
    capturerun::CaptureRun &run = engine.Mso().Run();
    DvmModule *m = &module_;
    // Removing the Run object's own Timer1 handling matters because the module's Timer1Timer logs
    // and then calls run.Timer1Timer itself. Without the disconnect, each timer tick would poll
    // twice.
    disconnect(&run.Timer1(), &QTimer::timeout, &run, nullptr);
    connect(&run.Timer1(), &QTimer::timeout, this, [m] { m->Timer1Timer(); });
    connect(&run, &capturerun::CaptureRun::PollEnding, this,
            [m](const capturerun::CaptureStatusValues &status) { m->Timer1Ending(status); });
    connect(&run.Timer3(), &QTimer::timeout, this, [m] { m->Timer3Timer(); });
    connect(&Timer4, &QTimer::timeout, this, [m] { m->Timer4Timer(); });
    connect(MenuText, &QAction::triggered, this, [m] { m->MenuTextClick(); });
    connect(ExitMenu, &QAction::triggered, this, [m] { m->EndProgram(); });
    connect(HelpMenu, &QAction::triggered, this, [m] { m->HelpMenuClick(); });
    // The module's handlers reach this window through meterForm(), which dereferences the pointer
    // set here.
    module_.attach(this);
}

DvmForm::~DvmForm() = default;

void DvmForm::Load()
{
    // The log opens first so that lines written during the start-up in Load are recorded.
    module_.Log.OpenDebugLog();
    mixedSignal_->Timer2.start();
    mixedSignal_->Load();
}

void DvmForm::closeEvent(QCloseEvent *event)
{
    // EndProgram stops the meter tick and the pod watch before ending the mixed-signal program.
    event->accept();
    module_.EndProgram();
}

} // namespace quelb::dvm
