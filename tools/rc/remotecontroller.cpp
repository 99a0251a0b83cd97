/*
 * Lets eight pod outputs be toggled by hand. OutputBits holds their states; each toggle flips one
 * bit, ApplyOutputs packs the bits into a byte and writes it with SetSignals outside demo mode,
 * and RefreshOutputs shows the levels and title. The file menu saves the byte with the Label1
 * signal names into a log file, or reads a saved byte and names back. Print sends a page of the
 * names, date and current bits.
 */
#include "remotecontroller.h"

#include "colors.h"
#include "logfile.h"
#include "logfileprocs.h"
#include "printwindow.h"

#include <quelbpod/quelbpod.h>

#include <QFont>
#include <QGridLayout>

namespace quelb::tools {

RemoteController::RemoteController(toolkit::Services &services)
    : DrivenOutputsWindow(services, QStringLiteral("Quelb QV Remote Controller"))
{
    QGridLayout *grid = StartOutputsGrid(QStringLiteral("Quelb QV Remote Controller"),
                                         Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint,
                                         QStringLiteral("    Quelb QV      Remote Controller"));
    QWidget *central = centralWidget();
    Label20 = PlainLabel(QStringLiteral("Now"), central);
    grid->addWidget(Label20, 1, 2);

    for (int i = 0; i < 8; ++i) {
        auto *level = PlainLabel(QStringLiteral("0"), central);
        auto *toggle = new QPushButton(QStringLiteral("<-- Toggle Output"), central);
        const OutputRow row = AddOutputRow(grid, i, 2 + i, level, toggle);
        if (i == 0)
            LabelBit01 = row.bit;
        else
            Bit[static_cast<size_t>(i)] = row.bit;
        // The bit, name and level labels of a row share the signal's colours and centring.
        for (QLabel *label : {row.bit, row.name, level}) {
            PaintSignalRow(label, i);
            label->setAlignment(Qt::AlignCenter);
        }
        // now and Command1 are filled in signal order, so index i matches OutputBits[i].
        now.add(level);
        Command1.add(toggle);
    }
    // One handler serves all eight buttons. It flips bit i, writes the byte, then shows the new
    // levels.
    Command1.onClicked([this](int i) {
        OutputBits[static_cast<size_t>(i)] = OutputBits[static_cast<size_t>(i)] == 0 ? 1 : 0;
        ApplyOutputs();
        RefreshOutputs();
    });

    const std::vector<QAction *> own =
        AddToolMenus({{QStringLiteral("&Open Remote File"), [this] { OpenRemoteFile(); }},
                      {QStringLiteral("&Save As"), [this] { SaveRemoteFile(); }}},
                     {{QStringLiteral("&Print Remote Data"), [this] { PrintRemoteRows(); }}},
                     QStringLiteral("&Help File"), ManualPlace::BesideProgram);
    // These indexes follow the order the items are given above: the file items, then the print
    // item.
    Open = own[0];
    Save = own[1];
    PrintLogData = own[2];
}

void RemoteController::Load()
{
    if (OpenFirstPod())
        SetMode(0);
    ResetOutputs();
}

void RemoteController::ApplyOutputs()
{
    // The screen is refreshed separately, so in demo mode the levels change on screen although
    // nothing is written.
    uint8_t byte = OutputByte(OutputBits);
    if (!DemoMode)
        SetSignals(255, 1, &byte);
}

void RemoteController::RefreshOutputs()
{
    UpdateTitle();
    for (size_t i = 0; i < 8; ++i)
        now[i]->setText(OutputBits[i] != 0 ? QStringLiteral("1") : QStringLiteral("0"));
}

QString RemoteController::AskRemoteFileName(Purpose purpose)
{
    // Control Files is preselected. Callers treat an empty name as no file chosen.
    const QStringList filters{QStringLiteral("All Files (*.*)"), QStringLiteral("Text Files(*.txt)"),
                              QStringLiteral("Control Files (*.qyc)")};
    toolkit::FileDialogRequest request;
    request.title = QStringLiteral("Select a Filename");
    request.filter = filters.join(QStringLiteral(";;"));
    request.selectedFilter = filters[2];
    return purpose == Purpose::Save ? services.saveFileName(this, request) : services.openFileName(this, request);
}

bool RemoteController::AppendOutputBytes(const QString &path, const std::vector<uint8_t> &bytes)
{
    // An empty message means the append succeeded. Any other message is shown and gives false.
    const std::string message = logfile::AppendText(path.toStdString(), OutputByteLines(bytes));
    if (message.empty())
        return true;
    services.messageBox(this, QString::fromStdString(message));
    return false;
}

int RemoteController::ReadRemoteFile(const QString &path, std::array<uint8_t, 3> &bytes)
{
    const RemoteReadResult read = tools::ReadRemoteFile(path.toStdString());
    // Names are applied before the error check, so they update even when the read reports a
    // message.
    for (size_t n = 0; n < read.names.size(); ++n)
        Label1[n]->setText(QString::fromStdString(read.names[n]));
    if (!read.message.empty()) {
        services.messageBox(this, QString::fromStdString(read.message));
        // On a message bytes is left as it was and 0 is returned. Otherwise the read count is
        // returned.
        return 0;
    }
    bytes[0] = read.byte;
    return read.count;
}

void RemoteController::OpenRemoteFile()
{
    const QString path = AskRemoteFileName(Purpose::Open);
    if (!path.isEmpty()) {
        std::array<uint8_t, 3> bytes{};
        // bytes starts at zero and an unreadable file leaves it so, which makes the outputs
        // OutputStatesOf(0). A cancel keeps the current bits, but they are written and shown again
        // either way.
        ReadRemoteFile(path, bytes);
        OutputBits = OutputStatesOf(bytes[0]);
    }
    ApplyOutputs();
    RefreshOutputs();
}

void RemoteController::SaveRemoteFile()
{
    const QString path = AskRemoteFileName(Purpose::Save);
    if (path.isEmpty())
        return;
    std::array<QString, 8> labels;
    for (size_t n = 0; n < labels.size(); ++n)
        labels[n] = Label1[n]->text();
    // A failed create has shown its message; the byte is appended all the same.
    logger::CreateLogFile(services, this, path, QString::fromLatin1(RemoteHeader), labels);
    // The single line appended is the current outputs packed into one byte.
    AppendOutputBytes(path, {OutputByte(OutputBits)});
}

void RemoteController::PrintRemoteRows()
{
    const std::string date = logger::ShortDateText(services.localDateTime().date()).toStdString();
    // The page holds the header lines built from the current names and today's short date, then
    // one line of the current bits.
    std::vector<std::string> lines = RemotePageHeaderLines(names(), date);
    lines.push_back(RemoteDataLine(OutputBits));
    toolkit::PrintTextPages(services, this, {lines});
}

std::array<std::string, 8> RemoteController::names() const
{
    std::array<std::string, 8> out;
    // The eight signal names as their labels now read them, which may be names loaded from a file.
    for (size_t n = 0; n < out.size(); ++n)
        out[n] = Label1[n]->text().toStdString();
    return out;
}

} // namespace quelb::tools
