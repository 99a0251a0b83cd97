/*
 * Joins the logging engine to the screen. The window implements LoggerHost, so the engine it owns
 * reports readings, prompts, menu state and finished logs back through those overrides. The window
 * itself keeps the view state and the loaded records that the list, waveform and D-to-A drawings
 * read. Construction and Load are separate steps, with Load coming second. The widget pointers are
 * public under their designer names, so other code can reach the controls directly.
 */
#pragma once
// MainForm: the data logger's one window. The signal panel (names, present
// levels, the two voltages, the log button), the four status lines, the view
// area with the list, waveform and D-to-A views, the menus, and printing.
#include "drawing.h"
#include "engine.h"
#include "picturebox.h"
#include "services.h"
#include "signallabel.h"
#include "viewrules.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <array>
#include <memory>

namespace quelb::logger {

class PrintDialog;

class MainForm : public QMainWindow, public LoggerHost {
    Q_OBJECT
public:
    explicit MainForm(toolkit::Services &services, QWidget *parent = nullptr);
    ~MainForm() override;

    // The window's load: the engine's start-up.
    void Load();

    // LoggerHost
    void ShowCurrentValue(uint8_t byte) override;
    void ShowReading(int channel, const QString &text) override;
    void ShowPrompt(const QString &text) override;
    void HidePrompt() override;
    void LoadLogAndShow() override;
    void InitDisplayState() override;
    void UpdateMenusAndTitle() override;
    void StartTickTimer() override;
    std::array<QString, 8> SignalNames() const override;
    QWidget *Owner() override { return this; }

    void UpdateHeaderLines();
    void DrawListView();
    void DrawWaveformView();
    void DrawDtoAView();
    void DrawCurrentView();
    void PrintCurrentWindow();
    void PrintLogRows(int first, int last);
    void SaveAs();
    void ShowStartLogDialog();
    void Rename(int signal);

    // Held by reference, so the Services object must outlive the window.
    toolkit::Services &services;
    ViewState view;
    // Owned by the window and freed with it.
    std::unique_ptr<logfile::LogRecords> records;
    // Declared after services, view and records, so it is built after them and torn down before
    // them; moving it above them would change that order.
    LoggingEngine engine;

    // Controls under their designer names.
    QWidget *Picture1, *Signals;
    QLabel *Label7;
    QLineEdit *Header, *Header2, *Header3, *Header4;
    QLabel *Bit, *Label10, *Label20;
    std::array<QLabel *, 8> BitNumber; // LabelBit01, Bit1 ... Bit7
    std::array<toolkit::SignalLabel *, 8> Label1;
    std::array<QLabel *, 8> now;
    QLabel *Label4, *Label6, *Label5, *Label8;
    toolkit::PictureBox *CH1, *CH2;
    QPushButton *LogButton;
    QWidget *ListView, *WaveformView, *AtoDView;
    QLineEdit *TextHeader;
    toolkit::PictureBox *ListTextBox, *Waves, *AtoD;
    QScrollBar *ListScroll, *WaveScale, *AtoDScale;
    std::array<QWidget *, 10> Shape;
    QPushButton *WaveZoomIn, *WaveZoomOut, *AtoDZoomIn, *AtoDZoomOut;
    QLabel *Label2, *Label3, *LoggingPrompt, *NoLogFileLabel;
    QTimer *Timer;
    QAction *NewLogging, *Open, *Save, *PrintCurrent, *PrintLogData, *Exit;
    // Sized four so each view number 1 to 3 indexes its action directly; the empty braces start
    // every slot null, and slot 0 is not one of the views.
    std::array<QAction *, 4> viewtype{}; // 1 to 3
    QAction *Search, *ColorWaveform, *BlackAndWhite, *StartLogging, *StopLogging, *HelpMenu;
    PrintDialog *printDialog;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildSignalPanel();
    void BuildViews();
    void BuildMenus();
    void SetScroll(QScrollBar *bar);
    // Takes the box that was clicked, the mouse button and the position in that box, so one
    // handler can serve more than one view box.
    void ViewClicked(toolkit::PictureBox *box, Qt::MouseButton button, QPointF position);
    void Zoom(bool in);
    void ChooseView(int index);
    void ChooseColorMode(uint8_t mode);
    void ExitProgram();
    std::string LongTime(logfile::LocalTime time) const;
    void Draw(toolkit::PictureBox *box, bool waveform);
};

} // namespace quelb::logger
