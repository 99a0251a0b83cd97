#pragma once
// The remote controller's main window: eight static outputs switched by
// hand, saved to and loaded from control files, and printed.
#include "controls.h"
#include "remotefile.h"
#include "toolwindow.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>

namespace quelb::tools {

class RemoteController : public DrivenOutputsWindow {
    Q_OBJECT
public:
    explicit RemoteController(toolkit::Services &services);

    void Load() override;
    void ApplyOutputs() override;
    void RefreshOutputs() override;

    // The path chosen, "" when cancelled. Save As confirms replacing a file.
    enum class Purpose { Open, Save };
    QString AskRemoteFileName(Purpose purpose);
    bool AppendOutputBytes(const QString &path, const std::vector<uint8_t> &bytes);
    // Sets the names read; 8 when the byte was read too, else 0 after the message.
    int ReadRemoteFile(const QString &path, std::array<uint8_t, 3> &bytes);
    void OpenRemoteFile();
    void SaveRemoteFile();
    void PrintRemoteRows();

    QLabel *Label20;
    QLabel *LabelBit01;
    std::array<QLabel *, 8> Bit{}; // Bit[1] .. Bit[7]; signal 0's is LabelBit01
    toolkit::ControlArray<QLabel> now;
    toolkit::ControlArray<QPushButton> Command1;
    QAction *Open, *Save, *PrintLogData;

protected:
    void RefreshAfterPrint() override { RefreshOutputs(); }

private:
    std::array<std::string, 8> names() const;
};

} // namespace quelb::tools
