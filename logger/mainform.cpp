/*
 * Builds and runs the logger's main window. It lays out a fixed-size window in twips: four status
 * lines, an eight-signal panel with two analogue readings, and three views of a loaded log (list,
 * waveform and D to A). The engine is given references to the form and to `view`, so both work on
 * the same view state while the engine runs sessions and ticks. Every redraw comes from `records`,
 * which LoadLogAndShow refills from the file named by engine.LogFileName. The view state then
 * decides what is drawn: CurrentView, CenterSample, Zoom, the X/O cursors and ColorMode. After any
 * change of state, UpdateMenusAndTitle has to be called so the menus match the engine.
 */
#include "mainform.h"

#include "besideprogram.h"
#include "colors.h"
#include "dialogs.h"
#include "logfileprocs.h"
#include "numtext.h"
#include "printwindow.h"
#include "signallabel.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>

namespace quelb::logger {
namespace {

using toolkit::twipsRect;

QFont arial(double points, bool bold = false)
{
    // A fractional point size keeps sizes such as 9.75 exact.
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QFont courier(double points)
{
    // The platform's fixed-pitch font, so the list columns and the status lines line up character
    // by character.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(points);
    return font;
}

QLabel *label(const QString &text, QWidget *parent, const QRect &place, Qt::Alignment alignment = Qt::AlignCenter)
{
    // The parent widget owns the new label and deletes it, so no pointer here is freed by hand.
    auto *l = new QLabel(text, parent);
    l->setGeometry(place);
    l->setAlignment(alignment);
    return l;
}

void colour(QWidget *widget, const QColor &back, const QColor &text)
{
    // Both WindowText and Text are set, so labels and text widgets take the same foreground
    // colour.
    toolkit::setBackColor(widget, back);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    widget->setPalette(palette);
}

// The four status lines stand one under the other, each as high as the step
// between them, so none covers the next.
QLineEdit *statusLine(QWidget *parent, int top, const QColor &text)
{
    // Read-only and frameless on a white base, so the line reads as coloured text rather than as
    // an input box.
    auto *line = new QLineEdit(parent);
    line->setGeometry(twipsRect(2880, top, 7215, 240));
    line->setFont(courier(9.75));
    line->setReadOnly(true);
    line->setFrame(false);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, text);
    line->setPalette(palette);
    return line;
}

// Box sizes in whole twips, as the mappings take them.
int16_t unitsOf(int pixels) { return static_cast<int16_t>(pixels * toolkit::TwipsPerPixel); }

} // namespace

// Only the widgets, menus and timer are made here; start-up work waits for Load.
MainForm::MainForm(toolkit::Services &services_, QWidget *parent)
    : QMainWindow(parent),
      services(services_),
      records(std::make_unique<logfile::LogRecords>()),
      engine(services_, *this, view)
{
    setWindowTitle(QStringLiteral("Quelb QV Data Logger"));
    auto *client = new QWidget(this);
    setCentralWidget(client);
    // Tall enough for the whole signal panel with the log button.
    client->setFixedSize(toolkit::twips(10545), toolkit::twips(6375));

    Picture1 = new QWidget(client);
    Picture1->setGeometry(twipsRect(0, 120, 10455, 1335));
    Label7 = label(QStringLiteral("Quelb QV Data Logger"), Picture1, twipsRect(120, 120, 2535, 1095));
    Label7->setFont(arial(18, true));
    Label7->setFrameShape(QFrame::Box);
    Label7->setWordWrap(true);
    Header = statusLine(Picture1, 120, Qt::black);
    Header2 = statusLine(Picture1, 360, QColor(0, 128, 0));
    Header3 = statusLine(Picture1, 600, QColor(192, 0, 0));
    Header4 = statusLine(Picture1, 840, Qt::black);

    BuildSignalPanel();
    BuildViews();
    BuildMenus();
    printDialog = new PrintDialog(*this);

    // The timer is created stopped; StartTickTimer starts it, and each timeout drives one
    // engine.LoggingTick.
    Timer = new QTimer(this);
    Timer->setInterval(kTickMs);
    connect(Timer, &QTimer::timeout, this, [this] { engine.LoggingTick(); });
    // The window is frozen at the size its fixed-size client gives it, because the twip positions
    // assume that size.
    adjustSize();
    setFixedSize(size());
}

MainForm::~MainForm() = default;

void MainForm::BuildSignalPanel()
{
    Signals = new QWidget(centralWidget());
    Signals->setGeometry(twipsRect(0, 1320, 2775, 5055));
    Bit = label(QStringLiteral("Bit"), Signals, twipsRect(0, 240, 495, 255));
    Label10 = label(QStringLiteral("Label"), Signals, twipsRect(600, 240, 1455, 255));
    Label20 = label(QStringLiteral("Now"), Signals, twipsRect(2160, 240, 495, 255));
    // Row n starts 480 + 360·n twips down, so row 7 ends at 3375, just above the CH1 box at 3600.
    for (int n = 0; n < 8; ++n) {
        const int top = 480 + 360 * n;
        BitNumber[n] = label(QString::number(n), Signals, twipsRect(0, top, 495, 375));
        Label1[n] = new toolkit::SignalLabel(QStringLiteral("signal %1").arg(n), Signals);
        Label1[n]->setGeometry(twipsRect(600, top, 1455, 375));
        Label1[n]->setAlignment(Qt::AlignCenter);
        Label1[n]->setToolTip(QStringLiteral("Click to Change Bit %1 Signal Name").arg(n));
        now[n] = label(QStringLiteral("0"), Signals, twipsRect(2160, top, 495, 375));
        // All three widgets of a row take the same signal colours, so each bit reads as one
        // coloured band.
        for (QLabel *l : {BitNumber[n], static_cast<QLabel *>(Label1[n]), now[n]}) {
            l->setFont(arial(12));
            colour(l, toolkit::SignalBackColor(n), toolkit::SignalTextColor(n));
        }
        connect(Label1[n], &toolkit::SignalLabel::clicked, this, [this, n] { Rename(n); });
    }
    QFont sans(QStringLiteral("MS Sans Serif"));
    sans.setPointSize(12);
    Label4 = label(QStringLiteral("CH1"), Signals, twipsRect(0, 3600, 615, 375));
    Label5 = label(QStringLiteral("CH2"), Signals, twipsRect(0, 3960, 615, 375));
    colour(Label4, QColor(0, 128, 0), Qt::white);
    colour(Label5, QColor(128, 0, 0), Qt::white);
    Label4->setFont(sans);
    Label5->setFont(sans);
    CH1 = new toolkit::PictureBox(Signals);
    CH1->setGeometry(twipsRect(600, 3600, 1455, 375));
    CH2 = new toolkit::PictureBox(Signals);
    CH2->setGeometry(twipsRect(600, 3960, 1455, 375));
    Label6 = label(QStringLiteral("Volts"), Signals, twipsRect(2160, 3720, 615, 255), Qt::AlignLeft);
    Label8 = label(QStringLiteral("Volts"), Signals, twipsRect(2160, 4080, 615, 255), Qt::AlignLeft);
    LogButton = new QPushButton(QStringLiteral("Start Logging"), Signals);
    LogButton->setGeometry(twipsRect(120, 4440, 2415, 495));
    QFont buttonFont(QStringLiteral("MS Sans Serif"));
    buttonFont.setPointSizeF(9.75);
    buttonFont.setBold(true);
    LogButton->setFont(buttonFont);
    // One button both starts and stops; the menu state is refreshed afterwards either way, because
    // the engine may or may not have changed its Logging flag.
    connect(LogButton, &QPushButton::clicked, this, [this] {
        if (engine.Logging)
            engine.StopLogSession();
        else
            ShowStartLogDialog();
        UpdateMenusAndTitle();
    });
}

void MainForm::BuildViews()
{
    QWidget *client = centralWidget();
    NoLogFileLabel = label(QStringLiteral("No Log File Loaded"), client, twipsRect(3720, 3000, 4335, 495));
    QFont bold(QStringLiteral("MS Sans Serif"));
    bold.setPointSizeF(13.5);
    bold.setBold(true);
    NoLogFileLabel->setFont(bold);
    LoggingPrompt = label(QString(), client, twipsRect(3600, 3120, 4095, 855), Qt::AlignLeft | Qt::AlignTop);
    QFont prompt(QStringLiteral("MS Sans Serif"));
    prompt.setPointSize(18);
    LoggingPrompt->setFont(prompt);
    colour(LoggingPrompt, palette().color(QPalette::Window), Qt::blue);
    LoggingPrompt->hide();

    ListView = new QWidget(client);
    ListView->setGeometry(twipsRect(2760, 1320, 7695, 4935));
    TextHeader = new QLineEdit(ListView);
    TextHeader->setGeometry(twipsRect(240, 120, 7095, 315));
    TextHeader->setFont(courier(9.75));
    TextHeader->setReadOnly(true);
    ListTextBox = new toolkit::PictureBox(ListView);
    ListTextBox->setGeometry(twipsRect(240, 720, 7095, 4095));
    ListTextBox->setFont(courier(9.75));
    ListScroll = new QScrollBar(Qt::Vertical, ListView);
    ListScroll->setGeometry(twipsRect(7320, 720, 255, 4095));
    ListScroll->setPageStep(10);
    // The eight bit shapes run left to right from bit 7 down to bit 0 (SignalBackColor(7 - k)), so
    // the most significant bit is on the left.
    const int shapeLefts[8] = {1320, 1560, 1800, 2040, 2280, 2520, 2760, 3000};
    for (int k = 0; k < 10; ++k) {
        Shape[k] = new QWidget(ListView);
        if (k < 8) {
            Shape[k]->setGeometry(twipsRect(shapeLefts[k], 480, 135, 255));
            toolkit::setBackColor(Shape[k], toolkit::SignalBackColor(7 - k));
        } else {
            Shape[k]->setGeometry(twipsRect(k == 8 ? 4080 : 4920, 480, 735, 255));
            toolkit::setBackColor(Shape[k], k == 8 ? QColor(0, 255, 0) : QColor(255, 0, 0));
        }
    }
    ListView->hide();

    // The pointer is taken by reference so the lambda fills the member itself.
    auto viewBox = [&](QWidget *&box) {
        box = new QWidget(client);
        box->setGeometry(twipsRect(2760, 1320, 6255, 4095));
        box->hide();
    };
    auto button = [](const QString &text, QWidget *parent, int left) {
        auto *b = new QPushButton(text, parent);
        b->setGeometry(twipsRect(left, 3480, 975, 495));
        return b;
    };
    auto scale = [](QWidget *parent) {
        auto *bar = new QScrollBar(Qt::Horizontal, parent);
        bar->setGeometry(twipsRect(2280, 3600, 3855, 255));
        bar->setPageStep(10);
        return bar;
    };
    viewBox(WaveformView);
    Waves = new toolkit::PictureBox(WaveformView);
    Waves->setGeometry(twipsRect(120, 360, 5895, 3015));
    WaveZoomIn = button(QStringLiteral("Zoom IN"), WaveformView, 120);
    WaveZoomOut = button(QStringLiteral("Zoom OUT"), WaveformView, 1200);
    WaveScale = scale(WaveformView);
    viewBox(AtoDView);
    AtoD = new toolkit::PictureBox(AtoDView);
    AtoD->setGeometry(twipsRect(360, 120, 5655, 3255));
    Label2 = label(QStringLiteral("FF"), AtoDView, twipsRect(120, 120, 255, 255));
    Label3 = label(QStringLiteral("00"), AtoDView, twipsRect(120, 3120, 255, 255));
    AtoDZoomIn = button(QStringLiteral("Zoom In"), AtoDView, 120);
    AtoDZoomOut = button(QStringLiteral("Zoom Out"), AtoDView, 1200);
    AtoDScale = scale(AtoDView);

    // Presses on these three boxes go to eventFilter, which turns them into cursor clicks.
    for (toolkit::PictureBox *box : {ListTextBox, Waves, AtoD})
        box->installEventFilter(this);
    // With no records loaded the scroll bars do nothing. Otherwise the value becomes the centre
    // sample, and the view is redrawn around it.
    connect(ListScroll, &QScrollBar::valueChanged, this, [this](int value) {
        if (view.LoggedSamples == 0)
            return;
        view.CenterSample = static_cast<int16_t>(value);
        DrawListView();
    });
    connect(WaveScale, &QScrollBar::valueChanged, this, [this](int value) {
        if (view.LoggedSamples == 0)
            return;
        view.CenterSample = static_cast<int16_t>(value);
        DrawWaveformView();
    });
    connect(AtoDScale, &QScrollBar::valueChanged, this, [this](int value) {
        if (view.LoggedSamples == 0)
            return;
        view.CenterSample = static_cast<int16_t>(value);
        DrawDtoAView();
    });
    // Both views' zoom buttons share Zoom, which redraws whichever of the two is showing.
    for (QPushButton *b : {WaveZoomIn, AtoDZoomIn})
        connect(b, &QPushButton::clicked, this, [this] { Zoom(true); });
    for (QPushButton *b : {WaveZoomOut, AtoDZoomOut})
        connect(b, &QPushButton::clicked, this, [this] { Zoom(false); });
}

void MainForm::BuildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    NewLogging = file->addAction(QStringLiteral("&New Logging Session"));
    Open = file->addAction(QStringLiteral("&Open Existing Log"));
    Save = file->addAction(QStringLiteral("&Save As"));
    file->addSeparator();
    PrintCurrent = file->addAction(QStringLiteral("P&rint Current Window"));
    PrintLogData = file->addAction(QStringLiteral("&Print Log Data"));
    file->addSeparator();
    Exit = file->addAction(QStringLiteral("E&xit"));
    QMenu *viewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    // Indices 1 to 3 match the CurrentView values that DrawCurrentView and UpdateMenusAndTitle
    // test.
    viewtype[1] = viewMenu->addAction(QStringLiteral("&List"));
    viewtype[2] = viewMenu->addAction(QStringLiteral("&Waveform"));
    viewtype[3] = viewMenu->addAction(QStringLiteral("&D to A"));
    viewMenu->addSeparator();
    Search = viewMenu->addAction(QStringLiteral("&Search for Pattern"));
    viewMenu->addSeparator();
    ColorWaveform = viewMenu->addAction(QStringLiteral("&Color Waveform"));
    BlackAndWhite = viewMenu->addAction(QStringLiteral("&Black and White Waveform"));
    QMenu *logging = menuBar()->addMenu(QStringLiteral("&Data Logging"));
    StartLogging = logging->addAction(QStringLiteral("&Start Logging"));
    StopLogging = logging->addAction(QStringLiteral("S&top Logging"));
    HelpMenu = menuBar()->addAction(QStringLiteral("&Help"));
    for (QAction *checkable : {viewtype[1], viewtype[2], viewtype[3], ColorWaveform, BlackAndWhite})
        checkable->setCheckable(true);
    ColorWaveform->setChecked(true);

    connect(NewLogging, &QAction::triggered, this, [this] { ShowStartLogDialog(); });
    connect(Open, &QAction::triggered, this, [this] {
        engine.OpenExistingLog();
        UpdateMenusAndTitle();
    });
    connect(Save, &QAction::triggered, this, [this] { SaveAs(); });
    connect(PrintCurrent, &QAction::triggered, this, [this] { PrintCurrentWindow(); });
    connect(PrintLogData, &QAction::triggered, this, [this] {
        // The print range starts at the centre sample and covers the next 50 records.
        printDialog->StartValue->setText(QString::number(view.CenterSample));
        printDialog->StopValue->setText(QString::number(view.CenterSample + 50));
        printDialog->exec();
    });
    connect(Exit, &QAction::triggered, this, [this] { ExitProgram(); });
    for (int n = 1; n <= 3; ++n)
        connect(viewtype[n], &QAction::triggered, this, [this, n] { ChooseView(n); });
    // ColorMode 1 is colour and 0 is black and white, which matches the checks in
    // UpdateMenusAndTitle.
    connect(ColorWaveform, &QAction::triggered, this, [this] { ChooseColorMode(1); });
    connect(BlackAndWhite, &QAction::triggered, this, [this] { ChooseColorMode(0); });
    connect(Search, &QAction::triggered, this, [this] {
        SearchForm dialog(*this);
        dialog.exec();
    });
    connect(StartLogging, &QAction::triggered, this, [this] {
        engine.StartLogSession();
        UpdateMenusAndTitle();
    });
    connect(StopLogging, &QAction::triggered, this, [this] {
        engine.StopLogSession();
        UpdateMenusAndTitle();
    });
    connect(HelpMenu, &QAction::triggered, this,
            [this] { toolkit::OpenBesideProgram(services, QString::fromLatin1(toolkit::ManualFileName)); });
}

void MainForm::Load()
{
    engine.Load();
}

void MainForm::StartTickTimer()
{
    Timer->start();
}

void MainForm::InitDisplayState()
{
    // Every display setting returns to its default, but the count of loaded records survives, so
    // the scroll and click guards still match what is in `records`.
    const int16_t loaded = view.LoggedSamples;
    view = ViewState{};
    view.LoggedSamples = loaded;
}

std::array<QString, 8> MainForm::SignalNames() const
{
    std::array<QString, 8> names;
    for (int n = 0; n < 8; ++n)
        names[n] = Label1[n]->text();
    return names;
}

void MainForm::Rename(int signal)
{
    toolkit::RenameSignal(services, this, Label1[signal]);
}

void MainForm::ShowCurrentValue(uint8_t byte)
{
    // Bit n of the byte goes to row n; for example 0xA5 shows 1 on rows 0, 2, 5 and 7.
    for (int n = 0; n < 8; ++n)
        now[n]->setText((byte >> n & 1) ? QStringLiteral("1") : QStringLiteral("0"));
}

void MainForm::ShowReading(int channel, const QString &text)
{
    toolkit::PictureBox *box = channel == 1 ? CH1 : CH2;
    box->clear();
    box->print(text);
}

void MainForm::ShowPrompt(const QString &text)
{
    for (QWidget *v : {ListView, WaveformView, AtoDView})
        v->hide();
    LoggingPrompt->setText(text);
    LoggingPrompt->show();
    NoLogFileLabel->hide();
}

void MainForm::HidePrompt()
{
    LoggingPrompt->hide();
    NoLogFileLabel->show();
}

void MainForm::LoadLogAndShow()
{
    // The file name serves both as the path to read and as the name shown in a "not a Quelb Log
    // File" message.
    const logfile::ReadResult read =
        logfile::ReadLogFile(engine.LogFileName.toStdString(), engine.LogFileName.toStdString(), *records);
    // The labels are replaced only when the file's names were read, so a file that is not a log
    // keeps the names already shown.
    if (read.namesRead) {
        for (int n = 0; n < 8; ++n)
            Label1[n]->setText(QString::fromStdString(read.names[n]));
    }
    if (!read.message.empty())
        services.messageBox(this, QString::fromStdString(read.message));
    // The count is stored even when it is 0, which makes the scroll, click and zoom guards ignore
    // input for a log that read nothing.
    view.LoggedSamples = read.count;
    if (read.count != 0)
        DrawCurrentView();
}

void MainForm::DrawCurrentView()
{
    // CurrentView 1 is the list, 2 the waveform and 3 the D to A view; any other value draws
    // nothing.
    if (view.CurrentView == 2)
        DrawWaveformView();
    else if (view.CurrentView == 1)
        DrawListView();
    else if (view.CurrentView == 3)
        DrawDtoAView();
}

std::string MainForm::LongTime(logfile::LocalTime time) const
{
    return LongTimeText(time).toStdString();
}

void MainForm::UpdateHeaderLines()
{
    const auto lines = HeaderLines(view, *records, [this](logfile::LocalTime t) { return LongTime(t); });
    Header->setText(QString::fromStdString(lines[0]));
    Header2->setText(QString::fromStdString(lines[1]));
    Header3->setText(QString::fromStdString(lines[2]));
    Header4->setText(QString::fromStdString(lines[3]));
}

void MainForm::SetScroll(QScrollBar *bar)
{
    // The centre is clamped to the last record so a shorter log cannot leave it past the end.
    if (view.CenterSample > view.LoggedSamples - 1)
        view.CenterSample = static_cast<int16_t>(view.LoggedSamples - 1);
    // Blocking the bar's signals keeps setValue from firing the valueChanged lambdas, which would
    // redraw again from inside this redraw.
    const QSignalBlocker block(bar);
    bar->setRange(0, std::max(view.LoggedSamples - 1, 0));
    bar->setValue(view.CenterSample);
}

void MainForm::DrawListView()
{
    AtoDView->hide();
    WaveformView->hide();
    ListView->show();
    ListView->raise();
    SetScroll(ListScroll);
    UpdateHeaderLines();
    TextHeader->setText(QString::fromLatin1(kListHeader));
    ListTextBox->clear();
    // Each row is printed as coloured runs with no line break between them; the empty print that
    // follows ends the row.
    for (const ListRow &row : ListRows(view, *records, [this](logfile::LocalTime t) { return LongTime(t); })) {
        for (const TextRun &run : row) {
            ListTextBox->setForeColor(toolkit::bgrColor(run.colour));
            ListTextBox->print(QString::fromStdString(run.text), false);
        }
        ListTextBox->print(QString());
    }
}

void MainForm::Draw(toolkit::PictureBox *box, bool waveform)
{
    // The raster starts white. The drawing functions take the box size in twips, as unitsOf gives
    // it, not in pixels.
    Raster raster(box->width(), box->height(), 0xFFFFFF);
    const int16_t w = unitsOf(box->width()), h = unitsOf(box->height());
    const CursorMarks marks = waveform ? DrawWaveform(raster, view, *records, w, h) : DrawDtoA(raster, view, *records, w, h);
    // QImage draws straight into the raster's pixel buffer with a row stride of width·4 bytes, so
    // the raster must outlive every use of the image in this function.
    QImage image(reinterpret_cast<const uchar *>(raster.pixels.data()), raster.width, raster.height,
                 raster.width * 4, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setFont(box->font());
    const QFontMetrics metrics(box->font());
    // Letters are placed by their top left corner, 200 units above the bottom.
    const double top = (h - 200) / double(toolkit::TwipsPerPixel) + metrics.ascent();
    // A mark of -1 means that cursor is not in view, and no letter is drawn for it.
    if (marks.xLine != -1) {
        painter.setPen(toolkit::bgrColor(kDarkGreen));
        painter.drawText(QPointF(marks.xLine / double(toolkit::TwipsPerPixel), top), QStringLiteral("X"));
    }
    if (marks.oLine != -1) {
        painter.setPen(toolkit::bgrColor(kDarkRed));
        // The O is moved 100 twips left of its line.
        painter.drawText(QPointF((marks.oLine - 100) / double(toolkit::TwipsPerPixel), top), QStringLiteral("O"));
    }
    painter.end();
    box->setPicture(image);
}

void MainForm::DrawWaveformView()
{
    ListView->hide();
    AtoDView->hide();
    WaveformView->show();
    WaveformView->raise();
    SetScroll(WaveScale);
    UpdateHeaderLines();
    Draw(Waves, true);
}

void MainForm::DrawDtoAView()
{
    WaveformView->hide();
    ListView->hide();
    AtoDView->show();
    AtoDView->raise();
    SetScroll(AtoDScale);
    UpdateHeaderLines();
    Draw(AtoD, false);
}

bool MainForm::eventFilter(QObject *watched, QEvent *event)
{
    // The filter is installed only on PictureBoxes, which is what makes the static_cast valid. The
    // press is consumed, and every other event goes on to the base class.
    if (event->type() == QEvent::MouseButtonPress) {
        auto *box = static_cast<toolkit::PictureBox *>(watched);
        const auto *mouse = static_cast<QMouseEvent *>(event);
        ViewClicked(box, mouse->button(), mouse->position());
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainForm::ViewClicked(toolkit::PictureBox *box, Qt::MouseButton button, QPointF position)
{
    // Without records a click has nothing to point at.
    if (view.LoggedSamples == 0)
        return;
    int16_t record;
    if (box == ListTextBox) {
        // One line of the box's text, as the rows are printed.
        const double lineHeight = QFontMetrics(ListTextBox->font()).height();
        // In the list, the row under the click comes from its height in lines of the box's font,
        // the same height the rows were printed with.
        record = ListRowAt(view, position.y(), lineHeight);
    } else {
        // In the graphic views the click's x is turned into twips, floored to a whole unit, and
        // mapped to a sample at the current zoom and centre.
        record = PixelToSample(view, unitsOf(box->width()),
                               static_cast<int16_t>(std::floor(position.x() * toolkit::TwipsPerPixel)));
    }
    // The left button moves the X cursor; any other button moves the O cursor.
    if (button == Qt::LeftButton)
        view.CursorX = record;
    else
        view.CursorO = record;
    // Only the view that was clicked is redrawn, and the new cursor shows at once.
    if (box == ListTextBox)
        DrawListView();
    else if (box == Waves)
        DrawWaveformView();
    else
        DrawDtoAView();
}

void MainForm::Zoom(bool in)
{
    // The zoom level changes even with no records, so it already applies to the next log loaded.
    view.Zoom = in ? ZoomedIn(view.Zoom) : ZoomedOut(view.Zoom);
    if (view.LoggedSamples == 0)
        return;
    // The list has no zoom buttons, so when the waveform is not visible the D to A view is the one
    // redrawn.
    if (WaveformView->isVisible())
        DrawWaveformView();
    else
        DrawDtoAView();
}

void MainForm::ChooseView(int index)
{
    view.CurrentView = static_cast<uint8_t>(index);
    UpdateMenusAndTitle();
    // The log is read from disk again rather than redrawn from `records`, so records the engine
    // has appended since are included.
    if (!engine.LogFileName.isEmpty())
        LoadLogAndShow();
}

void MainForm::ChooseColorMode(uint8_t mode)
{
    view.ColorMode = mode;
    UpdateMenusAndTitle();
    // These actions are enabled only while a log is named and idle, so a file name is expected
    // here.
    LoadLogAndShow();
}

void MainForm::UpdateMenusAndTitle()
{
    // There are three states: no log file, logging into a file, and a named file not being logged.
    // Only the last enables viewing, saving and printing; stopping is enabled only while logging.
    const bool named = !engine.LogFileName.isEmpty();
    const bool logging = named && engine.Logging;
    const bool idle = named && !engine.Logging;
    for (QAction *a : {NewLogging, StartLogging, Open})
        a->setEnabled(!logging);
    StopLogging->setEnabled(logging);
    for (QAction *a : {Save, PrintCurrent, PrintLogData, viewtype[1], viewtype[2], viewtype[3], ColorWaveform,
                       BlackAndWhite, Search})
        a->setEnabled(idle);
    for (int n = 1; n <= 3; ++n)
        viewtype[n]->setChecked(view.CurrentView == n);
    ColorWaveform->setChecked(view.ColorMode != 0);
    BlackAndWhite->setChecked(view.ColorMode == 0);
    LogButton->setText(engine.Logging ? QStringLiteral("Stop Logging") : QStringLiteral("Start Logging"));
    setWindowTitle(engine.DemoMode ? QStringLiteral("Quelb Data Logger - by Dorq - DEMO MODE (simulated data)")
                                   : QStringLiteral("Pod %1 - Quelb Data Logger").arg(engine.PodNumber));
}

void MainForm::SaveAs()
{
    const QString target = AskLogFileName(services, this, 3, LogNamePurpose::Create);
    if (target.isEmpty())
        return;
    // The current log is copied to the chosen name. On failure the message is shown and the
    // current file stays the log.
    const std::string message = logfile::CopyLogFile(engine.LogFileName.toStdString(), target.toStdString());
    if (!message.empty()) {
        services.messageBox(this, QString::fromStdString(message));
        return;
    }
    // After a good copy the new file becomes the current log and is read again from there.
    engine.LogFileName = target;
    LoadLogAndShow();
}

void MainForm::ShowStartLogDialog()
{
    StartLogDialog dialog(*this);
    dialog.exec();
}

void MainForm::PrintCurrentWindow()
{
    // Once the window picture is printed, the three boxes are cleared and redrawn from the file
    // when one is named.
    toolkit::PrintWindowPicture(services, this);
    for (toolkit::PictureBox *box : {AtoD, Waves, ListTextBox})
        box->clear();
    if (!engine.LogFileName.isEmpty())
        LoadLogAndShow();
    UpdateMenusAndTitle();
}

void MainForm::PrintLogRows(int first, int last)
{
    std::array<std::string, 8> names;
    for (int n = 0; n < 8; ++n)
        names[n] = Label1[n]->text().toStdString();
    // The names printed are the labels as they now stand, with today's short date, not the date
    // the log was written.
    const PrintSource source{*records,
                             view.LoggedSamples,
                             ShortDateText(services.localDateTime().date()).toStdString(),
                             engine.LogFileName.toStdString(),
                             names,
                             [this](logfile::LocalTime t) { return LongTime(t); }};
    toolkit::PrintTextPages(services, this, logger::PrintLogRows(source, first, last));
}

void MainForm::ExitProgram()
{
    // The timer is stopped before the engine shuts down, so no LoggingTick can run during or after
    // ShutDown.
    Timer->stop();
    engine.ShutDown();
}

void MainForm::closeEvent(QCloseEvent *event)
{
    // Closing the window goes through the same path as Exit, and the close is always accepted.
    ExitProgram();
    event->accept();
}

} // namespace quelb::logger
