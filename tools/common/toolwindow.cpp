/*
 * Supplies the parts every bench tool window shares. Opening a pod falls back to demo mode when no
 * pod is listed or the first one fails to open, and demo mode then picks the window title. The
 * File and Help menus are built once, with Print Current Window, Exit and the manual wired to
 * methods here. Grid, output-row and counter-row builders lay out the signal rows. The start
 * helpers run the tool's virtual Load before showing the window, optionally after the
 * driven-outputs warning.
 */
#include "toolwindow.h"

#include "besideprogram.h"
#include "colors.h"
#include "printwindow.h"
#include "signallabel.h"

#include <quelbpod/quelbpod.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLayout>
#include <QMenuBar>

namespace quelb::tools {

namespace {
// The library writes at most this many ids.
constexpr size_t kPodIdRoom = 255;
// The counters' rows: darker green and blue than the name labels', so only
// yellow takes black text.
constexpr uint32_t kCounterRowColours[8] = {0x000000, 0x004080, 0x0000C0, 0x0080FF,
                                            0x00FFFF, 0x00C000, 0xC00000, 0xC000C0};
} // namespace

QLabel *PlainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Sets the background through setBackColor and the text colour through the palette's WindowText
// role, both taken from the signal's colour functions.
void PaintSignalRow(QLabel *label, int signal)
{
    toolkit::setBackColor(label, toolkit::SignalBackColor(signal));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, toolkit::SignalTextColor(signal));
    label->setPalette(palette);
}

CounterRow MakeCounterRow(int signal, const QString &readingText, RowFit fit, QWidget *parent)
{
    const QFont font(QStringLiteral("Arial"), 15.75, QFont::Bold);
    auto *row = new toolkit::PictureBox(parent);
    // Masking with 7 keeps the index inside the eight-entry table, so signal 9 takes entry 1's
    // colour.
    row->setBackColor(toolkit::bgrColor(kCounterRowColours[signal & 7]));
    row->clear();
    // A growing row only gets a floor on its height, so the layout may stretch it; otherwise the
    // height is pinned to 615 twips.
    if (fit == RowFit::GrowsWithWindow)
        row->setMinimumHeight(toolkit::twips(615));
    else
        row->setFixedHeight(toolkit::twips(615));
    auto *layout = new QHBoxLayout(row);
    QLabel *name = PlainLabel(QStringLiteral("Signal %1").arg(signal), row);
    name->setFont(font);
    QPalette palette = name->palette();
    // Only signal 4 gets black name text; every other signal gets white.
    palette.setColor(QPalette::WindowText, signal == 4 ? Qt::black : Qt::white);
    name->setPalette(palette);
    QLabel *reading = PlainLabel(readingText, row);
    reading->setFont(font);
    reading->setAlignment(Qt::AlignCenter);
    reading->setFrameShape(QFrame::Box);
    reading->setMinimumWidth(toolkit::twips(3255));
    toolkit::setBackColor(reading, Qt::white);
    layout->addWidget(name);
    // A stretch of 1 hands the row's spare width to the reading; with 0 the name and reading share
    // it by their size hints.
    layout->addWidget(reading, fit == RowFit::GrowsWithWindow ? 1 : 0);
    return {row, name, reading};
}

QString PodTitle(const QString &name, uint16_t podNumber)
{
    return QStringLiteral("Pod %1 - %2").arg(podNumber).arg(name);
}

QString DemoTitle(const QString &name)
{
    return name + QStringLiteral(" - by Dorq - DEMO MODE (simulated data)");
}

// ProgramFolder is the executable's directory, not the working directory, so firmware and manual
// lookups do not depend on where the program was started.
ToolWindow::ToolWindow(toolkit::Services &services, QString name)
    : ProgramFolder(QCoreApplication::applicationDirPath()), services(services), name_(std::move(name))
{
    // Fixed border: the window keeps the size its controls need.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// The id array is zeroed and sized to the library's limit, so ids[0] is defined even when nothing
// is listed. A count of 0 switches to demo, and then no open is attempted. A failed open also
// switches to demo, but PodNumber still records ids[0], truncated to 16 bits. If DemoMode was
// already set before the call, only the listing runs.
bool ToolWindow::OpenFirstPod()
{
    std::array<uint32_t, kPodIdRoom> ids{};
    PodsListed = EnumeratePodsMirel(ids.data());
    if (PodsListed == 0)
        DemoMode = true;
    if (!DemoMode) {
        if (InitializeQVPodMirel(ids[0]) == 0)
            DemoMode = true;
        PodNumber = static_cast<uint16_t>(ids[0]);
    }
    return !DemoMode;
}

void ToolWindow::UpdateTitle()
{
    setWindowTitle(DemoMode ? DemoTitle(name_) : PodTitle(name_, PodNumber));
}

QString ToolWindow::ProgramFile(const QString &fileName) const
{
    // QDir::filePath joins a relative name onto the folder and returns an absolute name unchanged.
    return QDir(ProgramFolder).filePath(fileName);
}

bool ToolWindow::DownloadProgramFirmware(const QString &fileName)
{
    // The name is converted to the file system's 8-bit encoding, and the QByteArray keeps the
    // bytes alive for the data() pointer during the call.
    QByteArray path = QFile::encodeName(ProgramFile(fileName));
    // Only a return of exactly 1 counts as success; any other value gives false.
    return DownloadFirmware(path.data()) == 1;
}

std::vector<QAction *> ToolWindow::AddToolMenus(const std::vector<MenuItem> &leading,
                                                const std::vector<MenuItem> &trailing, const QString &helpText,
                                                ManualPlace manual)
{
    // Only the tool's own actions are collected and returned; Print, Exit and the help item go
    // into the member pointers instead.
    std::vector<QAction *> own;
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    const auto addOwn = [&](const MenuItem &item) {
        QAction *action = file->addAction(item.text);
        // With this as the context object, the tool's callback is disconnected when the window is
        // destroyed.
        connect(action, &QAction::triggered, this, item.run);
        own.push_back(action);
    };
    for (const MenuItem &item : leading)
        addOwn(item);
    // The separator after the leading items is skipped when there are none, so Print Current
    // Window can open the menu.
    if (!leading.empty())
        file->addSeparator();
    PrintCurrent = file->addAction(QStringLiteral("P&rint Current Window"));
    for (const MenuItem &item : trailing)
        addOwn(item);
    file->addSeparator();
    Exit = file->addAction(QStringLiteral("E&xit"));
    Topics = menuBar()->addMenu(QStringLiteral("&Help"))->addAction(helpText);
    connect(PrintCurrent, &QAction::triggered, this, [this] { PrintCurrentWindow(); });
    connect(Exit, &QAction::triggered, this, [this] { EndProgram(); });
    // The manual place is captured by value, so the help item keeps the place chosen when the
    // menus were built.
    connect(Topics, &QAction::triggered, this, [this, manual] { OpenManual(manual); });
    return own;
}

ToolWindow::GridStart ToolWindow::StartGridWindow(const QString &caption, Qt::WindowFlags frame,
                                                  const QString &bannerText, double bannerPoints, int bannerColumns)
{
    setWindowTitle(caption);
    // Qt re-parents and hides a widget whose flags change, so the flags are set here, before the
    // window is shown.
    setWindowFlags(frame);
    auto *central = new QWidget(this);
    setCentralWidget(central);
    auto *grid = new QGridLayout(central);
    QLabel *banner = PlainLabel(bannerText, central);
    banner->setFont(QFont(QStringLiteral("Arial"), bannerPoints, QFont::Bold));
    // The banner takes row 0 across bannerColumns columns, which leaves rows from 1 on for the
    // caller.
    grid->addWidget(banner, 0, 0, 1, bannerColumns);
    return {grid, banner};
}

// BesideProgram delegates to OpenBesideProgram. Otherwise the manual's name is resolved against
// the current working directory, not ProgramFolder.
void ToolWindow::OpenManual(ManualPlace place)
{
    const QString name = QString::fromLatin1(toolkit::ManualFileName);
    if (place == ManualPlace::BesideProgram)
        toolkit::OpenBesideProgram(services, name);
    else
        services.openDocument(QDir::current().absoluteFilePath(name));
}

QLabel *ToolWindow::RenamableName(int signal, QWidget *parent)
{
    // The default name is lower-case "signal N", unlike the counter rows' "Signal N".
    auto *label = new toolkit::SignalLabel(QStringLiteral("signal %1").arg(signal), parent);
    label->setTextFormat(Qt::PlainText);
    // The click passes the window as the rename dialog's parent and the label itself as the one to
    // rename.
    connect(label, &toolkit::SignalLabel::clicked, this, [this, label] { toolkit::RenameSignal(services, this, label); });
    return label;
}

void ToolWindow::PrintCurrentWindow()
{
    toolkit::PrintWindowPicture(services, this);
    // RefreshAfterPrint runs after the printout; its default only re-applies the title.
    RefreshAfterPrint();
}

void ToolWindow::EndProgram()
{
    services.endProgram();
}

// The order matters: the bits are cleared first, then ApplyOutputs pushes the cleared states, and
// only then does RefreshOutputs redraw from them.
void DrivenOutputsWindow::ResetOutputs()
{
    OutputBits.fill(0);
    ApplyOutputs();
    RefreshOutputs();
}

QGridLayout *DrivenOutputsWindow::StartOutputsGrid(const QString &caption, Qt::WindowFlags frame,
                                                   const QString &bannerText)
{
    // The banner is 18-point and spans the four output columns: bit, name, value and control.
    const GridStart start = StartGridWindow(caption, frame, bannerText, 18, 4);
    Label7 = start.banner;
    QWidget *central = centralWidget();
    // The "Bit" header is not kept; only the banner (Label7) and the "Label" header (Label10) are
    // stored.
    start.grid->addWidget(PlainLabel(QStringLiteral("Bit"), central), 1, 0);
    Label10 = PlainLabel(QStringLiteral("Label"), central);
    start.grid->addWidget(Label10, 1, 1);
    return start.grid;
}

DrivenOutputsWindow::OutputRow DrivenOutputsWindow::AddOutputRow(QGridLayout *grid, int signal, int gridRow,
                                                                QWidget *value, QWidget *control)
{
    QWidget *central = centralWidget();
    QLabel *bit = PlainLabel(QString::number(signal), central);
    // Label1 indexes by call order, so callers must add rows in signal order for Label1[n] to be
    // signal n.
    QLabel *name = RenamableName(signal, central);
    PaintSignalRow(name, signal);
    name->setMinimumWidth(toolkit::twips(2055));
    grid->addWidget(bit, gridRow, 0);
    grid->addWidget(name, gridRow, 1);
    grid->addWidget(value, gridRow, 2);
    grid->addWidget(control, gridRow, 3);
    Label1.add(name);
    return {bit, name};
}

void ShowDrivenOutputsWarning(toolkit::Services &services, const QString &textName, const QString &titleName)
{
    const QString text = QStringLiteral("WARNING:  The ") + textName + QStringLiteral(" actively drives") +
                         QStringLiteral(" Pod signals 0 through 7.  Make sure that these pod test leads are") +
                         QStringLiteral(" either unconnected or connected to signals that are not also driving.  ") +
                         QStringLiteral("Connecting these signals to other active signals can cause damage to ") +
                         QStringLiteral("your circuit under test as well as the Quelb test pod.  Dorq is not") +
                         QStringLiteral(" liable for such damage.");
    // A null parent lets the warning appear before the main window exists; it offers only Ok, with
    // a critical icon.
    services.messageBox(nullptr, text, toolkit::MessageButtons::Ok, titleName + QStringLiteral(" Warning!"),
                        toolkit::MessageIcon::Critical);
}

void ShowMainForm(ToolWindow &window)
{
    // Load runs before show, so the pod set-up and the title are done before the window first
    // appears.
    window.Load();
    window.show();
}

void MainWithWarning(toolkit::Services &services, ToolWindow &window, const QString &textName,
                     const QString &titleName)
{
    // The warning is raised before the window loads, so the pod is opened only after it.
    ShowDrivenOutputsWarning(services, textName, titleName);
    ShowMainForm(window);
}

} // namespace quelb::tools
