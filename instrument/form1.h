#pragma once
// Form1: the logic analyzer's main window. It owns the controls, under their
// designer names and at their designed places, and hands every event to the
// instrument module.
#include "capturerun.h"
#include "controls.h"
#include "modelesswindow.h"
#include "optionbutton.h"
#include "picturebox.h"
#include "repeatscroller.h"
#include "signallabel.h"
#include "waveformdisplay.h"

#include <QAction>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QToolButton>
#include <QPushButton>
#include <memory>

namespace quelb::instrument {

class CaptureView;
class WJModule;

class Form1 : public QMainWindow {
    Q_OBJECT
public:
    explicit Form1(WJModule &module);
    ~Form1() override;

    enum class CaptureParts { Logic, None };
    // What a program built on this window changes of it.
    struct Design {
        QString title;          // the window's caption
        QString programLabel;   // the name under "Quelb QV"
        QString controlFrame;   // caption of the frame of the run's controls
        int clientHeight;       // in twips, below the menu bar
        bool captureControls;   // the clock options and the run's controls
        CaptureParts parts;     // with them, the logic analyzer's capture run and display
    };

    // The window's Load: runs the start-up.
    void Load();

    // The picture of a trigger condition (0 don't care ... 4 falling edge).
    const QIcon &TriggerPicture(uint8_t condition) const;

    QLabel *Label4, *Label5, *Label6;
    QComboBox *PodList;
    toolkit::PictureBox *Output;
    QAction *ExitMenu, *RateTestMenu;

    toolkit::Frame *AcquisitionControl;   // captioned Design::controlFrame
    QLabel *Status;
    QComboBox *SizeList;
    QLabel *Label2;
    QComboBox *RateList;
    toolkit::OptionButton *InternalCLK = nullptr, *ExternalCLK = nullptr;
    QLabel *Label12 = nullptr, *Label11 = nullptr;
    QToolButton *TRIGValid = nullptr, *CLKEdge = nullptr;

    toolkit::ControlArray<QToolButton> Trig;
    QLabel *Label7;
    QPushButton *Command6;

    // The waveform display (Display Control frame, ruler, traces, cursor
    // strip) and the capture run's controls.
    toolkit::Frame *DisplayControl;
    display::DisplayPictures Display;
    capturerun::AcquisitionControls Acquisition;
    QPushButton *Command2;   // "Draw", below the visible area

    // Navigation: zoom, centring on X, O, T, the time origin, scrolling.
    QPushButton *Command3, *Command4, *Command5;
    QPushButton *Command7, *Command8, *Command9;
    QLabel *Label8;          // "Relative To:"
    QPushButton *Command12, *Command13, *Command14;
    QPushButton *ScrollLeft, *ScrollRight;
    toolkit::RepeatScroller *ScrollTimerLeft, *ScrollTimerRight;

    // Measurement on the traces and the pattern search.
    toolkit::Frame *InstaMeasure;
    toolkit::OptionButton *InstaOff, *InstaWidth, *InstaFreq, *InstaPeriod, *InstaByte;
    QPushButton *Command10, *Command11;

    // Signal names, left of the trigger buttons.
    toolkit::ControlArray<toolkit::SignalLabel> SignalLabel;

    // Files and printing; the menus.
    toolkit::Frame *FileControl;
    QPushButton *Command16, *Command17, *Command18, *Command20;
    QAction *OpenMenu, *SaveAsMenu, *PrintMenu;
    QAction *ListMenu, *MenuSerial, *SPIDecode, *I2CMenu, *USBDecode, *PS2Decode;
    QAction *HelpMenu;

    // The secondary windows, each shown by its menu entry (and button); an
    // entry stays disabled until the program gives its window a factory.
    toolkit::ModelessWindow *HelpScreen, *ListForm, *SerialDecode, *SPI, *I2CDecode, *USB, *PS2;

    // The capture run and the display, wired to the module (the logic
    // analyzer's; a window built on this one with its own has none).
    CaptureView &Parts() { return *parts_; }
    // Redraws the display.
    virtual void RedrawScreen();

    // The five trigger pictures (kept as plain pictures, never shown alone).
    QIcon DontCare, High, Low, Rise, Fall;

protected:
    // A window built on this one that brings its own capture run and display.
    Form1(WJModule &module, CaptureParts parts);
    // A window built on this one with a design of its own.
    Form1(WJModule &module, const Design &design);
    WJModule &module() const { return module_; }
    // The window's size rules after a change of its size or state.
    virtual void applySizeRules();
    // The File Control frame's Print button: prints the window.
    virtual void PrintButtonClick();

    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

    // A 375 x 375 twips picture button.
    QToolButton *pictureButton(QWidget *parent, int left, int top);

private:
    void wireNavigation();
    void buildCaptureControls(CaptureParts parts);

    WJModule &module_;
    const Design design_;
    std::unique_ptr<CaptureView> parts_;
};

} // namespace quelb::instrument
