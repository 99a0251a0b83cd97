#pragma once
// USB: the logic analyzer's low- and full-speed USB decoder window, on the
// decoder frame; the decoding is the shared USB core's.
#include "picturebox.h"
#include "wjmodule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

namespace quelb::decoders {

class USB : public QWidget {
    Q_OBJECT
public:
    // `signalNames`: the captions of SignalLabel(0) .. SignalLabel(7) when the window loads.
    USB(instrument::WJModule &module, const QStringList &signalNames, QWidget *owner);

    QPushButton *Command1;
    QLabel *Status, *Label1, *Label4, *Label2;
    toolkit::PictureBox *Progress;
    QPlainTextEdit *Text1;
    QComboBox *DPlus, *DMinus;
    QRadioButton *FS, *LS;
    QCheckBox *SOF;
    QLineEdit *Addr;

    // One complete decode, to its end inside the handler.
    void Command1Click();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void endOfDecode();

    instrument::WJModule &module_;
    bool sofTicked_ = true; // read at every SOF packet
    bool decoding_ = false;
    bool closing_ = false;  // closed during a decode: deleted once it has ended
};

} // namespace quelb::decoders
