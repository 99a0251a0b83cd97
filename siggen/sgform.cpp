/*
 * Builds the generator's main window on top of the logic analyzer's Form1. Every control Form1
 * placed in the client area is moved down to make room for a toolbar row, two frames are hidden,
 * and the toolbar, the Edit Waveform menu and the Generation Control widgets are added. The
 * constructor then hands itself to the module with attachGenerator and connects every button, menu
 * item, timer and trace to an SGModule method through a captured module pointer. Toolbar buttons
 * that have a menu twin are wired from one table, so both call the same method; the window itself
 * holds no editing logic.
 */
#include "sgform.h"

#include "colors.h"
#include "sgmodule.h"
#include "toolbarpictures.h"

#include <QMenu>
#include <QMenuBar>

namespace quelb::siggen {

using toolkit::twips;
using toolkit::twipsRect;

namespace {
// The toolbar row above the logic analyzer's layout.
constexpr int ToolbarHeight = 480;
// The window is 6825 twips high with its caption and menu bar.
constexpr int DesignClientHeight = 6135;

// Every toolbar button is a 375-twip square at the top of the client area, placed by its left edge
// alone, with its icon drawn at a fixed 21 by 21 pixels.
QToolButton *toolButton(QWidget *parent, ToolbarPicture picture, const QString &tip, int left)
{
    auto *button = new QToolButton(parent);
    button->setGeometry(twipsRect(left, 0, 375, 375));
    button->setIcon(drawToolbarPicture(picture));
    button->setIconSize(QSize(21, 21));
    button->setToolTip(tip);
    return button;
}

QPushButton *button(QWidget *parent, const QString &text, const QString &tip, QRect place)
{
    auto *b = new QPushButton(text, parent);
    b->setGeometry(place);
    b->setToolTip(tip);
    return b;
}
} // namespace

SGForm::SGForm(SGModule &module)
    : Form1(module, {QStringLiteral("Quelb QV Digital Signal Generator"), QStringLiteral("Signal Generator"),
                     QStringLiteral("Generation Control"), DesignClientHeight, false, CaptureParts::None})
{
    QWidget *client = centralWidget();
    // This runs before any toolbar widget exists, so only Form1's controls move down by
    // ToolbarHeight while the toolbar stays at y 0. Only direct children are moved, because nested
    // controls follow their frame.
    for (QWidget *control : client->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        control->move(control->x(), control->y() + twips(ToolbarHeight));
    DisplayControl->resize(DisplayControl->width(), twips(2295));
    // The toolbar pushes these two frames below the window's fixed height; the
    // toolbar and the menus hold their commands.
    InstaMeasure->hide();
    FileControl->hide();
    for (toolkit::PictureBox *trace : Display.Wave)
        trace->setBackColor(palette().color(QPalette::Base));

    Command19 = toolButton(client, ToolbarPicture::Open, QStringLiteral("Open"), 480);
    Command21 = toolButton(client, ToolbarPicture::Save, QStringLiteral("Save"), 840);
    Command28 = toolButton(client, ToolbarPicture::Print, QStringLiteral("Print"), 1200);
    // New is created after Print but sits leftmost at 120 twips; it and Undo get no tooltip.
    Command15 = toolButton(client, ToolbarPicture::New, QString(), 120);
    Label11 = new QLabel(QStringLiteral("Edit Control"), client);
    Label11->setGeometry(twipsRect(2880, 60, 900, 255));
    Command24 = toolButton(client, ToolbarPicture::SetHigh, QStringLiteral("Set Selection High"), 3840);
    Command25 = toolButton(client, ToolbarPicture::SetLow, QStringLiteral("Set Selection Low"), 4200);
    Command26 = toolButton(client, ToolbarPicture::Clock, QStringLiteral("Create Clock"), 4800);
    Command27 = toolButton(client, ToolbarPicture::Pulse, QStringLiteral("Create Pulse"), 5160);
    Command29 = toolButton(client, ToolbarPicture::Copy, QStringLiteral("Copy Selection"), 5760);
    Command31 = toolButton(client, ToolbarPicture::Paste, QStringLiteral("Paste at Selection"), 6120);
    Command22 = toolButton(client, ToolbarPicture::ZoomAndScroll, QStringLiteral("Zoom and Scroll Waveform"), 6720);
    Command23 = toolButton(client, ToolbarPicture::Select, QStringLiteral("Select Waveform"), 7080);
    Command32 = toolButton(client, ToolbarPicture::SelectAll, QStringLiteral("Select Entire Wave"), 7680);
    Command30 = toolButton(client, ToolbarPicture::Undo, QString(), 8400);

    MenuNew = new QAction(QStringLiteral("New"), this);
    // New goes in front of OpenMenu in the bar's first menu, which relies on Form1 having placed
    // OpenMenu in that menu.
    menuBar()->actions().at(0)->menu()->insertAction(OpenMenu, MenuNew);
    auto *edit = new QMenu(QStringLiteral("Edit Waveform"), this);
    // Inserting before the bar's second menu makes Edit Waveform the second top-level menu.
    menuBar()->insertMenu(menuBar()->actions().at(1), edit);
    MenuSetHigh = edit->addAction(QStringLiteral("Set High Level"));
    MenuSetLow = edit->addAction(QStringLiteral("Set Low Level"));
    MenuClock = edit->addAction(QStringLiteral("Create Clock"));
    MenuPulses = edit->addAction(QStringLiteral("Create Pulses"));
    MenuCopy = edit->addAction(QStringLiteral("Copy Selection"));
    MenuPaste = edit->addAction(QStringLiteral("Paste Selection"));
    MenuSelectThis = edit->addAction(QStringLiteral("Select This Waveform"));
    MenuUndo = edit->addAction(QStringLiteral("Undo"));

    // The Generation Control widgets go into Form1's AcquisitionControl frame, so their twip
    // positions are relative to that frame.
    QWidget *frame = AcquisitionControl;
    Command1 = button(frame, QStringLiteral("Generate"),
                      QStringLiteral("Click here to start and stop a capture with the settings at the right and the "
                                     "trigger settings on the left."),
                      twipsRect(120, 240, 1335, 375));
    Progress = new toolkit::PictureBox(frame);
    Progress->setGeometry(twipsRect(120, 1320, 1335, 135));
    Progress->setToolTip(QStringLiteral("Progress of filling the buffer after the trigger occurs"));
    TLoop = new QCheckBox(QStringLiteral("Loop"), frame);
    TLoop->setGeometry(twipsRect(120, 1560, 1335, 255));
    CLKRise = new toolkit::OptionButton(QStringLiteral("Data change on CLK Rising edge"), frame);
    CLKRise->setGeometry(twipsRect(1680, 720, 3615, 375));
    // Rising edge is checked before the toggled connections below exist, so building the window
    // does not call CLKRiseClick.
    CLKRise->setChecked(true);
    CLKFall = new toolkit::OptionButton(QStringLiteral("Data change on CLK Falling edge"), frame);
    CLKFall->setGeometry(twipsRect(1680, 1080, 3615, 375));
    Label1 = new QLabel(QStringLiteral("Start generating data when the external signal TRG is:"), frame);
    Label1->setGeometry(twipsRect(1680, 1560, 3135, 390));
    Label1->setWordWrap(true);
    // TrigSetting holds a single button at index 0, and its clicks reach TrigSettingClick with
    // that index.
    TrigSetting.add(pictureButton(frame, 4920, 1560));
    TrigSetting[0]->setToolTip(QStringLiteral("Click here to change the trigger level or search level"));
    TrigSetting[0]->setIcon(DontCare);
    // The interval is set here but the timer is not started; once running, it calls Timer1Timer
    // every 250 ms.
    Timer1.setInterval(250);

    // Handlers capture the module rather than the window, so the module must outlive the window,
    // as main's order of construction provides.
    SGModule *m = &module;
    // attachGenerator runs before any connection, so the module can reach this window's widgets by
    // the time a handler fires.
    module.attachGenerator(this);
    connect(Command1, &QPushButton::clicked, this, [m] { m->Command1Click(); });
    connect(&Timer1, &QTimer::timeout, this, [m] { m->Timer1Timer(); });
    TrigSetting.onClicked([m](int index) { m->TrigSettingClick(index); });
    // Only the option being turned on calls the module, so switching edges makes one call, not
    // two.
    connect(CLKRise, &QRadioButton::toggled, this, [m](bool on) { if (on) m->CLKRiseClick(); });
    connect(CLKFall, &QRadioButton::toggled, this, [m](bool on) { if (on) m->CLKFallClick(); });
    // The Open button triggers Form1's OpenMenu action, so it takes the same path as the menu's
    // Open.
    connect(Command19, &QToolButton::clicked, OpenMenu, &QAction::trigger);
    connect(Command21, &QToolButton::clicked, this, [m] { m->SaveCaptureFile(); });
    connect(Command28, &QToolButton::clicked, this, [m] { m->PrintFormImage(); });
    connect(Command22, &QToolButton::clicked, this, [m] { m->Command22Click(); });
    connect(Command23, &QToolButton::clicked, this, [m] { m->Command23Click(); });
    // A double click on any trace calls WaveDblClick without telling it which trace was clicked.
    for (toolkit::PictureBox *trace : Display.Wave)
        connect(trace, &toolkit::PictureBox::doubleClicked, this, [m] { m->WaveDblClick(); });
    // Each menu item does exactly what its button does.
    const struct { QToolButton *button; QAction *menu; void (SGModule::*action)(); } twins[] = {
        {Command15, MenuNew, &SGModule::Command15Click},       {Command24, MenuSetHigh, &SGModule::Command24Click},
        {Command25, MenuSetLow, &SGModule::Command25Click},    {Command26, MenuClock, &SGModule::Command26Click},
        {Command27, MenuPulses, &SGModule::Command27Click},    {Command29, MenuCopy, &SGModule::Command29Click},
        {Command31, MenuPaste, &SGModule::Command31Click},     {Command32, MenuSelectThis, &SGModule::Command32Click},
        {Command30, MenuUndo, &SGModule::Command30Click}};
    for (const auto &twin : twins) {
        // The member pointer is copied into both lambdas by value, because the table is local and
        // ends with the constructor; adding a command takes one table row with its button, its
        // action and its method.
        const auto action = twin.action;
        connect(twin.button, &QToolButton::clicked, this, [m, action] { (m->*action)(); });
        connect(twin.menu, &QAction::triggered, this, [m, action] { (m->*action)(); });
    }
}

} // namespace quelb::siggen
