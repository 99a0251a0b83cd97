#pragma once
// The bench tools' shared skeleton: the main window's pod opening with the
// fall-back to demo mode, the window titles, the File and Help menus (Exit,
// the manual opener, Print Current Window), firmware from the program's
// folder, the signal rows, and the program starts (the driven-outputs
// warning, the plain start).
#include "controls.h"
#include "picturebox.h"
#include "services.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace quelb::tools {

// Titles of a tool named `name` ("Quelb PWM Controller").
QString PodTitle(const QString &name, uint16_t podNumber);
QString DemoTitle(const QString &name);

class ToolWindow : public QMainWindow {
    Q_OBJECT
public:
    // `name` is the name the titles carry.
    ToolWindow(toolkit::Services &services, QString name);

    // The window's load: opens the first pod, then the tool's own set-up.
    virtual void Load() = 0;

    // True when no pod was found or opened, or a tool's set-up failed; every
    // later pod call is skipped then.
    bool DemoMode = false;
    // Pods the library listed.
    int PodsListed = 0;
    // The id of the first pod listed (kept also when it did not open).
    uint16_t PodNumber = 0;
    // Lines printed into the hidden output box.
    QStringList Output;
    // Where the program's files lie ("pwm.bix", the manual).
    QString ProgramFolder;

    // Lists the pods and opens the first; true when it opened.
    bool OpenFirstPod();
    // The pod or demo title.
    void UpdateTitle();

    // The path of `fileName` in the program's folder.
    QString ProgramFile(const QString &fileName) const;
    // Downloads the firmware `fileName` from the program's folder; true when
    // the pod took it.
    bool DownloadProgramFirmware(const QString &fileName);

    enum class ManualPlace { BesideProgram, BareName };
    void OpenManual(ManualPlace place);
    // Prints the window's image on the current printer, then RefreshAfterPrint.
    void PrintCurrentWindow();
    // Exit: ends the program at once; the pod is left as it is.
    void EndProgram();

    // The menu items every tool with menus has.
    QAction *PrintCurrent = nullptr, *Exit = nullptr, *Topics = nullptr;

protected:
    virtual void RefreshAfterPrint() { UpdateTitle(); }
    // A signal's name label ("signal 0" ...), renamed by clicking it.
    QLabel *RenamableName(int signal, QWidget *parent);

    // A File menu item of the tool's own.
    struct MenuItem {
        QString text;
        std::function<void()> run;
    };
    // The File menu: the tool's `leading` items and a separator when there
    // are any, "P&rint Current Window", the `trailing` items, a separator and
    // "E&xit"; then the Help menu whose one item `helpText` opens the manual
    // from `manual`. Gives the actions of the tool's own items, in order.
    std::vector<QAction *> AddToolMenus(const std::vector<MenuItem> &leading, const std::vector<MenuItem> &trailing,
                                        const QString &helpText, ManualPlace manual);

    // Captions and frames the window, then lays it out on a grid headed by
    // the banner `bannerText` in Arial `bannerPoints` bold across
    // `bannerColumns` columns.
    struct GridStart {
        QGridLayout *grid;
        QLabel *banner;
    };
    GridStart StartGridWindow(const QString &caption, Qt::WindowFlags frame, const QString &bannerText,
                              double bannerPoints, int bannerColumns);

    toolkit::Services &services;

private:
    const QString name_;
};

// The tools that drive the pod's lines: their output states and the reset
// step, with the tool's own apply and refresh.
class DrivenOutputsWindow : public ToolWindow {
    Q_OBJECT
public:
    using ToolWindow::ToolWindow;

    // Eight output states, index = signal, 0 low, 1 high.
    std::array<uint8_t, 8> OutputBits{};

    // The banner and the "Label" column header.
    QLabel *Label7 = nullptr, *Label10 = nullptr;
    // The signals' names, signal 0 first.
    toolkit::ControlArray<QLabel> Label1;

    // All outputs low, then apply and refresh.
    void ResetOutputs();
    virtual void ApplyOutputs() = 0;
    virtual void RefreshOutputs() = 0;

protected:
    // The window's frame and grid with the banner and the "Bit" and "Label"
    // column headers in row 1; the signal rows follow from row 2 on.
    QGridLayout *StartOutputsGrid(const QString &caption, Qt::WindowFlags frame, const QString &bannerText);
    // A signal's row on grid row `gridRow`: its bit number, its name (renamed
    // by a click, in the signal's colour, joining Label1) and the tool's
    // `value` and `control` in columns 2 and 3.
    struct OutputRow {
        QLabel *bit;
        QLabel *name;
    };
    OutputRow AddOutputRow(QGridLayout *grid, int signal, int gridRow, QWidget *value, QWidget *control);
};

// A label that shows its text as it stands, never as markup.
QLabel *PlainLabel(const QString &text, QWidget *parent);
// A row label of the tools that drive the lines, in its signal's colour.
void PaintSignalRow(QLabel *label, int signal);

// A counter's row of one signal: its name ("Signal 0" ...) and a white,
// boxed reading that starts as `readingText`, on the counters' colour of the
// signal. A row that grows with its window is at least its design height and
// gives its width to the reading; otherwise it keeps the design height.
struct CounterRow {
    toolkit::PictureBox *row;
    QLabel *name;
    QLabel *reading;
};
enum class RowFit { DesignHeight, GrowsWithWindow };
CounterRow MakeCounterRow(int signal, const QString &readingText, RowFit fit, QWidget *parent);

// The warning of a tool that drives the pod's lines, named in the text as
// `textName` ("Quelb QV Remote Controller") and in the title as `titleName`.
void ShowDrivenOutputsWarning(toolkit::Services &services, const QString &textName, const QString &titleName);

// The program starts: loads and shows the main window, after the warning.
void ShowMainForm(ToolWindow &window);
void MainWithWarning(toolkit::Services &services, ToolWindow &window, const QString &textName,
                     const QString &titleName);

} // namespace quelb::tools
