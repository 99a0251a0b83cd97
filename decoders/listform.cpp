/*
 * Draws the capture buffer as a text list, one row per sample from the module's ScreenStart, with
 * a narrow bar beside it that marks the view start, the trigger and both cursors against the whole
 * buffer. Every way of moving ends in moveTo, which writes ScreenStart and refills: the Start,
 * Trigger, X, O and End buttons, held Up and Down, and clicks or drags on the bar. FillSampleList
 * clamps that start into the buffer and stores it back, so after a fill it names a row that
 * exists. The text and ink of each row come from the decode core's listRow, and inkColour turns
 * each ink into a colour.
 */
#include "listform.h"

#include "colors.h"
#include "decodecore/core.h"
#include "decodecore/listtext.h"
#include "form1.h"
#include "numtext.h"
#include "timetext.h"
#include "wjmodule.h"

#include <QHBoxLayout>
#include <QMenuBar>
#include <QVBoxLayout>
#include <algorithm>

namespace quelb::decoders {

namespace {

// Rows moved by one press of Up or Down. It is also the base step handed to the repeat scroller.
constexpr int kListStep = 10;
constexpr int kBarWidth = 17;

// The four named inks map to fixed palette entries. Any other ink value is used as an index into
// the module's TraceColors and read as a BGR colour.
QColor inkColour(int ink, const instrument::WJModule &module, int cursorOColour)
{
    switch (static_cast<decode::ListInk>(ink)) {
    case decode::ListInk::Black: return toolkit::paletteColor(0);
    case decode::ListInk::Trigger: return toolkit::paletteColor(4);
    case decode::ListInk::CursorO: return toolkit::paletteColor(cursorOColour);
    case decode::ListInk::CursorX: return toolkit::paletteColor(1);
    }
    return toolkit::bgrColor(module.TraceColors[static_cast<size_t>(ink)]);
}

} // namespace

ListForm::ListForm(instrument::WJModule &module, QWidget *owner, Edition edition)
    : QMainWindow(owner, Qt::Window), module_(module), cursorOColour_(edition == Edition::LogicAnalyzer ? 2 : 3)
{
    // The window frees itself on close, so each opening from the View menu builds a fresh list.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(edition == Edition::LogicAnalyzer ? QStringLiteral("Quelb QV List")
                                                     : QStringLiteral("Quelb WJ Sample List Display"));
    resize(560, 520);
    ListPrint = menuBar()->addAction(QStringLiteral("Print"));
    auto *centre = new QWidget(this);
    auto *row = new QHBoxLayout(centre);
    ListText = new toolkit::PictureBox(centre);
    QFont courier(QStringLiteral("Courier"));
    courier.setStyleHint(QFont::TypeWriter);
    courier.setFixedPitch(true);
    courier.setPointSizeF(9.75);
    ListText->setFont(courier);
    row->addWidget(ListText, 1);
    ListOverview = new toolkit::PictureBox(centre);
    ListOverview->setFixedWidth(kBarWidth);
    row->addWidget(ListOverview);
    auto *buttons = new QVBoxLayout;
    const auto button = [&](const char *text) {
        auto *b = new QPushButton(QString::fromLatin1(text), centre);
        buttons->addWidget(b);
        return b;
    };
    Command3 = button("Start");
    Command5 = button("Trigger");
    Command6 = button("X");
    Command7 = button("O");
    Command1 = button("Up");
    Command2 = button("Down");
    Command4 = button("End");
    buttons->addStretch();
    row->addLayout(buttons);
    setCentralWidget(centre);
    // The pictures have their size before the window shows: the load draws into them.
    layout()->activate();
    centre->layout()->activate();

    connect(Command3, &QPushButton::clicked, this, [this] { moveTo(0); });
    // Widened to int64_t so that an empty buffer gives -1, which the fill then clamps to 0.
    connect(Command4, &QPushButton::clicked, this, [this] { moveTo(int64_t{module_.NumberOfSamples} - 1); });
    connect(Command5, &QPushButton::clicked, this, [this] { moveTo(module_.TriggerSample); });
    connect(Command6, &QPushButton::clicked, this, [this] { moveTo(module_.CursorX); });
    connect(Command7, &QPushButton::clicked, this, [this] { moveTo(module_.CursorO); });
    // Held Up and Down repeat on the rule of the main window's scroll buttons,
    // from a step of 10 rows.
    const auto scroller = [this](QPushButton *b, int direction) {
        return new toolkit::RepeatScroller(
            b, [this, direction] { moveTo(int64_t{module_.ScreenStart} + direction * kListStep); },
            [this, direction](int step) {
                moveTo(int64_t{module_.ScreenStart} + int64_t{direction} * step);
                return true;
            },
            kListStep);
    };
    ScrollTimerLeft = scroller(Command1, -1);
    ScrollTimerRight = scroller(Command2, +1);
    // A press jumps at once and starts a drag. Moves follow the pointer only while dragging, and a
    // release ends the drag.
    connect(ListOverview, &toolkit::PictureBox::mouseDown, this, [this](int, double, double y) {
        overviewAt(y);
        ListOverviewDragging = true;
    });
    connect(ListOverview, &toolkit::PictureBox::mouseMove, this, [this](int, double, double y) {
        if (ListOverviewDragging)
            overviewAt(y);
    });
    connect(ListOverview, &toolkit::PictureBox::mouseUp, this, [this] { ListOverviewDragging = false; });
    // Print is wired only in the logic-analyzer edition. In the other edition the menu action
    // stays in place but does nothing.
    if (edition == Edition::LogicAnalyzer)
        connect(ListPrint, &QAction::triggered, this, [this] { module_.PrintFormImage(); });
    FillSampleList();
}

void ListForm::moveTo(int64_t sample)
{
    // Any value may come here: the fill clamps it.
    module_.ScreenStart = display::ToSample(static_cast<double>(sample));
    FillSampleList();
}

void ListForm::overviewAt(double y)
{
    const int64_t n = module_.NumberOfSamples;
    const double height = ListOverview->height();
    // Without samples or a bar height there is nothing to map, and this also avoids a division by
    // zero.
    if (n <= 0 || height <= 0)
        return; // no buffer to point into
    // The pointer's share of the bar height scales to the sample count: y 250 on a 500-pixel bar
    // over 10000 samples gives 5000. The clamp keeps a drag far outside the bar within the int64_t
    // conversion, and the fill clamps further.
    moveTo(static_cast<int64_t>(numtext::roundHalfEven(std::clamp(y / height * static_cast<double>(n), -4e9, 4e9))));
}

void ListForm::FillSampleList()
{
    instrument::WJModule &m = module_;
    const int64_t n = m.NumberOfSamples;
    int64_t start = std::max<int64_t>(m.ScreenStart, 0);
    // Clamps the start into 0..n-1. With n = 0 the upper bound is also 0, so the start becomes 0.
    start = std::min(start, std::max<int64_t>(n - 1, 0));
    m.ScreenStart = static_cast<int32_t>(start);

    ListOverview->clear();
    if (n > 0) {
        const double h = ListOverview->height(), w = ListOverview->width();
        // Maps a sample to a bar height: sample 2000 of 10000 on a 500-pixel bar lands at 100.
        const auto y = [&](int64_t k) { return static_cast<double>(k) / static_cast<double>(n) * h; };
        // A 5-pixel filled box marks the view start. The three lines are drawn after it, in the
        // order trigger, O, X, so X is on top where they meet.
        ListOverview->box(0, y(start), w, y(start) + 5, Qt::black, true);
        ListOverview->line(0, y(m.TriggerSample), w, y(m.TriggerSample), toolkit::paletteColor(4));
        ListOverview->line(0, y(m.CursorO), w, y(m.CursorO), toolkit::paletteColor(cursorOColour_));
        ListOverview->line(0, y(m.CursorX), w, y(m.CursorX), toolkit::paletteColor(1));
    }

    // The internal-clock choice on the main window changes both the header and each row's text.
    const bool internal = m.form().InternalCLK->isChecked();
    ListText->clear();
    ListText->setForeColor(toolkit::paletteColor(0));
    ListText->print(QString::fromStdString(decode::listHeader(internal)));
    const decode::ListMarks marks{m.TriggerSample, m.CursorX, m.CursorO};
    const double ns = display::NsPerSample(m.RateCode);
    // With no buffer the span is empty.
    const decode::SampleSpan samples{m.LogicBuffer, m.LogicBuffer ? m.LogicBufferSamples : 0};
    // Rows run from the clamped start to the last valid sample. The loop stops once the print
    // position is below the picture, so only rows that fit are built.
    for (int64_t i = start; i <= int64_t{m.ValidSamples} - 1; ++i) {
        const uint8_t v = samples.at(i);
        if (ListText->currentY > ListText->height())
            break;
        const auto row = decode::listRow(i, v, marks, ns, internal);
        for (size_t k = 0; k < row.size(); ++k) {
            ListText->setForeColor(inkColour(row[k].ink, m, cursorOColour_));
            // Each row's pieces are printed in their own inks, and only the last piece ends the
            // line.
            ListText->print(QString::fromStdString(row[k].text), k + 1 == row.size());
        }
    }
    // The fore colour is put back to palette 0 for whatever prints next.
    ListText->setForeColor(toolkit::paletteColor(0));
    ListText->update();
    ListOverview->update();
}

} // namespace quelb::decoders
