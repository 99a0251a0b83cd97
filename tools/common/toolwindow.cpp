#include "toolwindow.h"

#include "besideprogram.h"
#include "colors.h"
#include "printwindow.h"
#include "signallabel.h"

#include <quelbpod/quelbpod.h>

#include <QCoreApplication>
#include <QDir>
#include <QLayout>

namespace quelb::tools {

namespace {
// The library writes at most this many ids.
constexpr size_t kPodIdRoom = 255;
constexpr uint32_t kRowColours[8] = {0x000000, 0x004080, 0x0000C0, 0x0080FF,
                                     0x00FFFF, 0x00FF00, 0xFF0000, 0xC000C0};
} // namespace

QLabel *PlainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void PaintSignalRow(QLabel *label, int signal)
{
    toolkit::setBackColor(label, toolkit::bgrColor(kRowColours[signal & 7]));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, signal == 4 || signal == 5 ? Qt::black : Qt::white);
    label->setPalette(palette);
}

QString PodTitle(const QString &name, uint16_t podNumber)
{
    return QStringLiteral("Pod %1 - %2").arg(podNumber).arg(name);
}

QString DemoTitle(const QString &name)
{
    return name + QStringLiteral(" - by Dorq - DEMO MODE (simulated data)");
}

ToolWindow::ToolWindow(toolkit::Services &services, QString name)
    : ProgramFolder(QCoreApplication::applicationDirPath()), services(services), name_(std::move(name))
{
    // Fixed border: the window keeps the size its controls need.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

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
    auto *label = new toolkit::SignalLabel(QStringLiteral("signal %1").arg(signal), parent);
    label->setTextFormat(Qt::PlainText);
    connect(label, &toolkit::SignalLabel::clicked, this, [this, label] { toolkit::RenameSignal(services, this, label); });
    return label;
}

void ToolWindow::PrintCurrentWindow()
{
    toolkit::PrintWindowPicture(services, this);
    RefreshAfterPrint();
}

void ToolWindow::EndProgram()
{
    services.endProgram();
}

void DrivenOutputsWindow::ResetOutputs()
{
    OutputBits.fill(0);
    ApplyOutputs();
    RefreshOutputs();
}

void ShowDrivenOutputsWarning(toolkit::Services &services, const QString &textName, const QString &titleName)
{
    const QString text = QStringLiteral("WARNING:  The ") + textName + QStringLiteral(" actively drives") +
                         QStringLiteral(" Pod signals 0 through 7.  Make sure that these pod test leads are") +
                         QStringLiteral(" either unconnected or connected to signals that are not also driving.  ") +
                         QStringLiteral("Connecting these signals to other active signals can cause damage to ") +
                         QStringLiteral("your circuit under test as well as the Quelb test pod.  Dorq is not") +
                         QStringLiteral(" liable for such damage.");
    services.messageBox(nullptr, text, toolkit::MessageButtons::Ok, titleName + QStringLiteral(" Warning!"),
                        toolkit::MessageIcon::Critical);
}

void ShowMainForm(ToolWindow &window)
{
    window.Load();
    window.show();
}

void MainWithWarning(toolkit::Services &services, ToolWindow &window, const QString &textName,
                     const QString &titleName)
{
    ShowDrivenOutputsWarning(services, textName, titleName);
    ShowMainForm(window);
}

} // namespace quelb::tools
