#pragma once
// The voltmeter's main window: a small fixed window with the two readings
// and the pod status. The whole mixed-signal window lives behind it,
// created but never shown, so none of its controls can be reached by
// keyboard or mouse; the pod status frame shows that window's own pod list,
// lamp and status label.
#include "msoform.h"
#include "picturebox.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <memory>

namespace quelb::dvm {

class DvmModule;

class DvmForm : public QMainWindow {
    Q_OBJECT
public:
    explicit DvmForm(DvmModule &module);
    ~DvmForm() override;

    // The window's Load: the debug log, then the start-up.
    void Load();

    QLabel *Label4, *Label5, *Label59, *Label6;
    toolkit::PictureBox *CH1, *CH2;
    toolkit::PictureBox *imgLogo;
    QWidget *Frame8;                     // "Pod Status"
    QComboBox *PodList;                  // the mixed-signal window's, shown here
    toolkit::PictureBox *Light;
    QLabel *DemoOn;
    toolkit::PictureBox *Dur;            // milliseconds of the CH1 reading, outside the window
    QAction *MenuText, *ExitMenu, *HelpMenu;
    QTimer Timer4;                       // the meter tick

    // The mixed-signal window the engine draws into; never shown. Its
    // Timer2 is the pod watch.
    mso::MsoForm &MixedSignal() { return *mixedSignal_; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    DvmModule &module_;
    // Goes before this window's children, among them its moved controls.
    std::unique_ptr<mso::MsoForm> mixedSignal_;
};

} // namespace quelb::dvm
