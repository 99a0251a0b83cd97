/*
 * Builds the generator window and loads the firmware of the chosen frequency set. The constructor
 * fills a drop-down with the FrequencySets list texts. Below it come eight rows of signal-name and
 * frequency labels, then a notice that starts hidden. Load opens the first pod and hands position
 * 0 and SelectFrequencySet to selectAndRun. SelectFrequencySet also runs whenever an entry is
 * activated and downloads the set's firmware file: on success it writes the set's labels and shows
 * the notice, and on failure it blanks them, hides the notice and names the file in a message box.
 */
#include "frequencygenerator.h"

#include "colors.h"
#include "controls.h"
#include "fittedtext.h"

#include <quelbpod/quelbpod.h>

#include <QGridLayout>

namespace quelb::tools {

// Indexed by list row, so Combo1's current index picks an entry directly. Each set's labels halve
// from signal 0 to signal 7, e.g. 1MHz, then 500kHz, down to 7.8125kHz. The prompt at 0 has no
// labels, and they are never read because SelectFrequencySet returns for position 0.
const std::array<FrequencySet, 7> FrequencySets = {{
    {"Select the Frequencies to Generate...", "", {}},
    {"1MHz,500kHz,250kHz,125kHz,62.5kHz,31.25kHz,15.625kHz,7.8125kHz",
     "counter.bix",
     {"1MHz", "500kHz", "250kHz", "125kHz", "62.5kHz", "31.25kHz", "15.625kHz", "7.8125kHz"}},
    {"32kHz,16kHz,8kHz,4kHz,2kHz,1kHz,500Hz,250Hz",
     "counter1.bix",
     {"32kHz", "16kHz", "8kHz", "4kHz", "2kHz", "1kHz", "500Hz", "250Hz"}},
    {"750kHz,375kHz,187.5kHz,93.75kHz,46.875kHz,23.4375kHz,11.71875kHz,5.859375kHz",
     "counter2.bix",
     {"750kHz", "375kHz", "187.5kHz", "93.75kHz", "46.875kHz", "23.4375kHz", "11.71875kHz", "5.859375kHz"}},
    {"19.2kHz,9600Hz,4800Hz,2400Hz,1200Hz,600Hz,300Hz,150Hz",
     "counter3.bix",
     {"19.2kHz", "9600Hz", "4800Hz", "2400Hz", "1200Hz", "600Hz", "300Hz", "150Hz"}},
    {"64Hz,32Hz,16Hz,8Hz,4Hz,2Hz,1Hz,0.5Hz",
     "counter4.bix",
     {"64Hz", "32Hz", "16Hz", "8Hz", "4Hz", "2Hz", "1Hz", "0.5Hz"}},
    {"1920Hz,960Hz,480Hz,240Hz,120Hz,60Hz,30Hz,15Hz",
     "counter5.bix",
     {"1920Hz", "960Hz", "480Hz", "240Hz", "120Hz", "60Hz", "30Hz", "15Hz"}},
}};

namespace {
// One cell of a signal row, painted by PaintSignalRow for that signal's number so that a row's
// name cell and frequency cell match; 2175 twips is its least width.
QLabel *rowLabel(const QString &text, int signal, QWidget *parent)
{
    QLabel *label = PlainLabel(text, parent);
    label->setFont(QFont(QStringLiteral("Arial"), 12, QFont::Bold));
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(toolkit::twips(2175));
    PaintSignalRow(label, signal);
    return label;
}
} // namespace

FrequencyGenerator::FrequencyGenerator(toolkit::Services &services)
    : ToolWindow(services, QStringLiteral("Quelb QV Frequency Generator"))
{
    // The combo spans grid row 1 across both columns, signal i takes row 2 + i (rows 2 to 9), and
    // the notice takes row 10 across both columns.
    const GridStart start = StartGridWindow(QStringLiteral("Quelb QV Frequency Generator"),
                                            Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint,
                                            QStringLiteral(" Quelb QV  Frequency Generator"), 26.25, 2);
    Label7 = start.banner;
    QGridLayout *grid = start.grid;
    QWidget *central = centralWidget();
    Combo1 = new toolkit::DropDownList(central);
    for (const FrequencySet &set : FrequencySets)
        Combo1->addItem(QString::fromLatin1(set.listText));
    grid->addWidget(Combo1, 1, 0, 1, 2);
    for (int i = 0; i < 8; ++i) {
        SignalNames[static_cast<size_t>(i)] = rowLabel(QStringLiteral("Signal %1").arg(i), i, central);
        f[static_cast<size_t>(i)] = rowLabel(QStringLiteral(" "), i, central);
        grid->addWidget(SignalNames[static_cast<size_t>(i)], 2 + i, 0);
        grid->addWidget(f[static_cast<size_t>(i)], 2 + i, 1);
    }
    NowOn = PlainLabel(QStringLiteral("The Quelb Pod is now generating these frequencies"), central);
    NowOn->setAlignment(Qt::AlignCenter);
    // Its room is kept while it is hidden: the window never has to grow to
    // show it, so it shows whole however the window system answers a resize.
    QSizePolicy keepRoom = NowOn->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    NowOn->setSizePolicy(keepRoom);
    NowOn->hide();
    grid->addWidget(NowOn, 10, 0, 1, 2);
    // Activated, not changed: choosing the running set again loads it again.
    connect(Combo1, &QComboBox::activated, this, [this] { SelectFrequencySet(); });
}

void FrequencyGenerator::Load()
{
    OpenFirstPod();
    toolkit::selectAndRun(Combo1, 0, [this] { SelectFrequencySet(); });
}

void FrequencyGenerator::SelectFrequencySet()
{
    const int position = Combo1->currentIndex();
    // Position 0 is the prompt and -1 means no row, so neither reaches the table; in demo mode no
    // firmware is sent and the labels stay as they were.
    if (DemoMode || position < 1 || position >= static_cast<int>(FrequencySets.size()))
        return;
    const FrequencySet &set = FrequencySets[static_cast<size_t>(position)];
    const QString file = QString::fromLatin1(set.firmwareFile);
    // A failed download leaves the pod's processor held: nothing is generated.
    const bool loaded = DownloadProgramFirmware(file);
    // The labels follow the download's result, so they never name a set whose firmware did not
    // load.
    for (size_t i = 0; i < f.size(); ++i)
        f[i]->setText(loaded ? QString::fromLatin1(set.labels[i]) : QStringLiteral(" "));
    NowOn->setVisible(loaded);
    if (!loaded)
        services.messageBox(this, QStringLiteral("Could Not Load ") + ProgramFile(file));
}

} // namespace quelb::tools
