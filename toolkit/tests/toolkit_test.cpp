/*
 * Checks the toolkit through its public calls: control helpers, colours and twips, picture
 * drawing, settings, waits, long operations, the repeat scroller, printing, message boxes, fonts,
 * the layout check, modeless windows and the status label. Each test runs under the WindowTest
 * fixture, with its own current directory and settings location, and reaches the desktop through
 * the fixture's ScriptedServices. Only the message-box test builds the desktop's own services.
 */
#include "colors.h"
#include "controls.h"
#include "fittedtext.h"
#include "fonts.h"
#include "layoutcheck.h"
#include "modelesswindow.h"
#include "picturebox.h"
#include "printwindow.h"
#include "repeatscroller.h"
#include "settingsstore.h"
#include "wait.h"
#include "windowtest.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QMouseEvent>
#include <QTimer>

using namespace quelb::toolkit;

using Toolkit = WindowTest;

TEST_F(Toolkit, SelectingFromCodeRunsTheClickOnceEvenWithoutAChange)
{
    QComboBox list;
    list.addItems({"a", "b", "c"});
    int clicks = 0;
    QObject::connect(&list, &QComboBox::currentIndexChanged, [&] { ++clicks; });
    // Both the signal and the callback add to clicks. A total of 2 after two calls therefore means
    // each call made exactly one run in all, even the second, which left the index at 1.
    selectAndRun(&list, 1, [&] { ++clicks; });
    selectAndRun(&list, 1, [&] { ++clicks; });
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(list.currentIndex(), 1);

    // Clearing the selection with -1 runs nothing, and so does naming a missing entry.
    selectAndRun(&list, -1, [&] { ++clicks; });
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(list.currentIndex(), -1);
    selectAndRun(&list, 3, [&] { ++clicks; }); // no such entry
    EXPECT_EQ(clicks, 2);

    QRadioButton option;
    option.setChecked(true);
    // Checking an option that is already checked still runs the handler once.
    checkAndRun(&option, [&] { ++clicks; });
    EXPECT_EQ(clicks, 3);
}

TEST_F(Toolkit, ControlArrayPassesTheIndex)
{
    ControlArray<QPushButton> buttons;
    // The unique_ptrs own the buttons; the array is only given their addresses.
    std::vector<std::unique_ptr<QPushButton>> owned;
    for (int i = 0; i < 3; ++i) {
        owned.push_back(std::make_unique<QPushButton>());
        buttons.add(owned.back().get());
    }
    std::vector<int> clicked;
    buttons.onClicked([&](int index) { clicked.push_back(index); });
    buttons[2]->click();
    buttons[0]->click();
    // The handler gets each button's index in the order of the clicks, not in the order the
    // buttons were added.
    EXPECT_EQ(clicked, (std::vector<int>{2, 0}));
}

TEST_F(Toolkit, ColoursAndTwips)
{
    // The low byte is red: 0x4080 has 0x80 red and 0x40 green.
    EXPECT_EQ(bgrColor(0xFF), QColor(255, 0, 0));
    EXPECT_EQ(bgrColor(0xFF00), QColor(0, 255, 0));
    EXPECT_EQ(bgrColor(0x4080), QColor(0x80, 0x40, 0));
    EXPECT_EQ(paletteColor(4), QColor(128, 0, 0));
    EXPECT_EQ(paletteColor(14), QColor(255, 255, 0));
    EXPECT_EQ(paletteColor(16), QColor(0, 0, 0));
    // Fifteen twips make a pixel: 375 / 15 = 25 and 12915 / 15 = 861. The rectangle divides each
    // of its four numbers the same way.
    EXPECT_EQ(twips(375), 25);
    EXPECT_EQ(twips(12915), 861);
    EXPECT_EQ(twips(7), 0);   // 0.47
    EXPECT_EQ(twips(37), 2);  // 2.47
    EXPECT_EQ(twipsRect(120, 3240, 975, 255), QRect(8, 216, 65, 17));
}

TEST_F(Toolkit, PictureBoxKeepsItsDrawingAndInvertsTwiceToNothing)
{
    PictureBox box;
    box.resize(40, 20); // hidden: no resize event, the drawing must still fit
    box.setBackColor(Qt::white);
    box.line(0, 10, 39, 10, Qt::red);
    EXPECT_EQ(box.image().pixelColor(20, 10), QColor(Qt::red));

    const QImage before = box.image().copy();
    // Invert drawing flips each pixel under the line, whatever colour is asked, so the same line
    // drawn twice gives back the copy taken before.
    box.setDrawMode(PictureBox::DrawMode::Invert);
    box.line(5, 0, 5, 19, Qt::black);
    EXPECT_EQ(box.image().pixelColor(5, 3), QColor(Qt::black)); // white inverted
    EXPECT_EQ(box.image().pixelColor(5, 10), QColor(0, 255, 255)); // red inverted
    box.line(5, 0, 5, 19, Qt::black);
    EXPECT_EQ(box.image(), before);

    box.setDrawMode(PictureBox::DrawMode::Copy);
    box.setScale(PictureBox::Scale::Twips);
    box.box(150, 0, 300, 150, Qt::blue, true); // pixels 10..20, 0..10
    EXPECT_EQ(box.image().pixelColor(15, 5), QColor(Qt::blue));
    EXPECT_EQ(box.image().pixelColor(25, 5), QColor(Qt::white));

    box.clear();
    EXPECT_EQ(box.image().pixelColor(15, 5), QColor(Qt::white));
}

TEST_F(Toolkit, PrintPositionMovesAlongAndDown)
{
    PictureBox box;
    box.resize(200, 100);
    box.clear();
    // With false, the position stays on the line after the text. The default call moves X back to
    // 0 and Y down one font height.
    box.print("ab", false);
    const double afterText = box.currentX;
    EXPECT_GT(afterText, 0);
    EXPECT_EQ(box.currentY, 0);
    box.print("c");
    EXPECT_EQ(box.currentX, 0);
    EXPECT_EQ(box.currentY, QFontMetrics(box.font()).height());
    // something was drawn on the first line and nothing below the second
    const QImage &image = box.image();
    bool inked = false;
    for (int x = 0; x < afterText; ++x)
        for (int y = 0; y < box.currentY; ++y)
            inked = inked || image.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_TRUE(inked);
    box.clear();
    EXPECT_EQ(box.currentY, 0);
}

TEST_F(Toolkit, SettingsAreDecimalTextWithTheLeadingBlank)
{
    SettingsStore store("quelbtest");
    // Neither key exists yet in this test's fresh settings location, so both readings are the
    // default text, parsed.
    EXPECT_EQ(store.readNumber("Rate", "0"), 0);
    EXPECT_EQ(store.readNumber("NumberOfSamples", "1048576"), 1048576);
    store.writeNumber("Rate", 247);
    store.writeNumber("Offset", -3);
    // Reads the stored text itself, under the same organisation and program. This shows the
    // leading blank that writeNumber adds before 247 but not before -3.
    const QSettings raw("quelb", "quelbtest");
    EXPECT_EQ(raw.value("Startup/Rate").toString(), " 247");
    EXPECT_EQ(raw.value("Startup/Offset").toString(), "-3");
    EXPECT_EQ(SettingsStore("quelbtest").readNumber("Rate", "0"), 247);
    // Settings are kept per program name, so another program's store does not see Rate.
    EXPECT_EQ(SettingsStore("otherprogram").readNumber("Rate", "0"), 0);

    store.writeText("MaxRate", "12 fast");
    EXPECT_EQ(store.readNumber("MaxRate", "0"), 12);
    store.writeText("MaxRate", "fast");
    EXPECT_EQ(store.readNumber("MaxRate", "0"), 0);
}

TEST_F(Toolkit, WaitYieldsForItsTimeAndZeroReturnsAtOnce)
{
    int delivered = 0;
    QTimer::singleShot(0, [&] { ++delivered; });
    // The zero-delay timer is posted but not delivered, because a wait of 0 returns before any
    // event runs.
    waitMs(0, [&] { return services.tickMs(); });
    EXPECT_EQ(delivered, 0);

    const uint32_t start = services.tickMs();
    waitMs(30, [&] { return services.tickMs(); });
    // A real wait of 30 ms runs the event loop, and the loop delivers it.
    EXPECT_EQ(delivered, 1);
    EXPECT_GE(services.tickMs() - start, 30u);

    // A tick about to wrap still ends the wait on time.
    services.tickOffset = 0xFFFFFFF0u - services.tickMs();
    waitMs(30, [&] { return services.tickMs(); });
    EXPECT_LT(services.tickMs(), 0x1000u);
}

TEST_F(Toolkit, ATickRunningAheadEndsALongWaitWithoutRealWaiting)
{
    // Each reading adds 10000. After the start reading, every 50 ms slice of the wait is followed
    // by a reading 10000 further on, so six slices, about 300 ms, end the 60000 ms wait.
    services.tickStep = 10000;
    QElapsedTimer real;
    real.start();
    const uint32_t start = services.tickMs();
    waitMs(60000, [&] { return services.tickMs(); });
    EXPECT_GE(services.tickMs() - start, 60000u);
    EXPECT_LT(real.elapsed(), 30000);
}

TEST_F(Toolkit, LongOperationRefusesASecondOne)
{
    EXPECT_FALSE(LongOperation::running());
    {
        LongOperation first;
        EXPECT_TRUE(first.started());
        // Nested is constructed while first still lives, so it is refused. Its destructor leaves
        // the flag alone, and only first's end clears running().
        LongOperation nested;
        EXPECT_FALSE(nested.started());
    }
    EXPECT_FALSE(LongOperation::running());
    LongOperation again;
    EXPECT_TRUE(again.started());
}

TEST_F(Toolkit, RepeatScrollerAcceleratesAndRestartsAtEachPress)
{
    QPushButton button;
    std::vector<int> steps;
    int presses = 0;
    bool refuse = false;
    // The tick records every step it is given and returns false while refuse is set, which stands
    // for a tick that changed nothing.
    RepeatScroller scroller(&button, [&] { ++presses; }, [&](int step) {
        steps.push_back(step);
        return !refuse;
    });
    scroller.Press();
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(scroller.active());
    EXPECT_EQ(scroller.interval(), 250);

    std::vector<int> intervals;
    // The test calls Tick itself. The timer the press started never fires here, since no event
    // loop runs during these calls.
    for (int tick = 0; tick < 17; ++tick) {
        scroller.Tick();
        intervals.push_back(scroller.interval());
    }
    // Each tick takes a quarter off the interval, rounded to a whole millisecond: 250 gives 188
    // and 141 gives 106. At 2, a quarter off no longer changes it, so it stays at 2.
    EXPECT_EQ(intervals, (std::vector<int>{188, 141, 106, 80, 60, 45, 34, 26, 20, 15, 11, 8, 6, 4, 3, 2, 2}));
    // The step grows only after a tick has brought the interval to 10 or less. The 12th tick
    // brings it to 8, so ticks 1 to 12 use 50 and the 13th uses 55.
    EXPECT_EQ(std::vector<int>(steps.begin(), steps.begin() + 12), std::vector<int>(12, 50));
    EXPECT_EQ(std::vector<int>(steps.begin() + 12, steps.end()), (std::vector<int>{55, 61, 67, 74, 81}));
    // steps.size() counts ticks, since each Tick here records one step.
    while (steps.size() < 86)
        scroller.Tick();
    EXPECT_LT(scroller.step(), 65536);
    scroller.Tick();                      // the 87th tick reaches the ceiling
    EXPECT_EQ(scroller.step(), 65536);
    scroller.Tick();
    EXPECT_EQ(scroller.step(), 65536);

    // A tick that changed nothing leaves interval and step.
    refuse = true;
    scroller.Tick();
    EXPECT_EQ(scroller.interval(), 2);

    // Any mouse button presses; its release stops the repeat.
    refuse = false;
    const auto mouse = [&](QEvent::Type type) {
        // Uses the right button. The press and the release go straight to the button, where the
        // scroller watches them.
        QMouseEvent event(type, QPointF(2, 2), button.mapToGlobal(QPointF(2, 2)), Qt::RightButton,
                          type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&button, &event);
    };
    mouse(QEvent::MouseButtonPress);
    EXPECT_EQ(presses, 2);
    // A new press restarts at the first step and the first interval, whatever the ticks before had
    // reached.
    EXPECT_EQ(scroller.step(), 50);
    EXPECT_EQ(scroller.interval(), 250);
    mouse(QEvent::MouseButtonRelease);
    EXPECT_FALSE(scroller.active());
}

TEST_F(Toolkit, PrintedPictureFollowsTheMainWindowsSize)
{
    struct Case {
        double printable, width, height;
        QSizeF size;
    };
    // The first case keeps the proportions: 11000 / 12915 of 6765 is about 5762.
    const Case cases[] = {
        {11000, 12915, 6765, QSizeF(11000, 11000.0 / 12915 * 6765)},   // scaled to the page width
        {12915, 12915, 6765, QSizeF(12915, 6765)},                     // fits exactly
        {15000, 9090, 6765, QSizeF(9090, 6765)},                       // never enlarged
    };
    for (const Case &c : cases) {
        const QSizeF size = PrintedPictureSize(c.printable, c.width, c.height);
        EXPECT_DOUBLE_EQ(size.width(), c.size.width());
        EXPECT_DOUBLE_EQ(size.height(), c.size.height());
    }
}

TEST_F(Toolkit, EveryPrintThatCannotStartSaysSo)
{
    QWidget window;
    window.resize(100, 50);
    // With false there is no printer at all, so no job starts. With true, a job starts that cannot
    // be drawn on. Each pass prints twice, which gives four messages.
    for (const bool refuses : {false, true}) {
        services.hasPrinter = refuses;
        services.printerRefuses = refuses;
        PrintFormImage(services, &window, [](int) {});
        PrintWindowPicture(services, &window);
    }
    EXPECT_EQ(services.messages, QStringList(4, "There was a problem printing to your printer."));
}

TEST_F(Toolkit, DesktopMessageBoxShowsTheIconAskedFor)
{
    const std::unique_ptr<Services> desktop = makeQtServices();
    const struct {
        MessageIcon asked;
        QMessageBox::Icon shown;
    } cases[] = {{MessageIcon::None, QMessageBox::NoIcon},
                 {MessageIcon::Critical, QMessageBox::Critical},
                 {MessageIcon::Question, QMessageBox::Question},
                 {MessageIcon::Exclamation, QMessageBox::Warning},
                 {MessageIcon::Information, QMessageBox::Information}};
    for (const auto &c : cases) {
        QStringList texts;
        std::vector<QMessageBox::Icon> icons;
        // The box is showing once its own event loop runs: answer it there.
        QTimer::singleShot(0, [&] {
            for (QWidget *shown : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(shown); box && box->isVisible()) {
                    texts << box->text();
                    icons.push_back(box->icon());
                    // Clicking Ok ends the box's own loop, so messageBox returns and the case's
                    // checks run.
                    box->button(QMessageBox::Ok)->click();
                }
        });
        // The markup text must reach the box unchanged, and the answer must be Ok.
        EXPECT_EQ(desktop->messageBox(nullptr, QStringLiteral("<b>plain</b>"), MessageButtons::Ok, QString(), c.asked),
                  MessageAnswer::Ok);
        EXPECT_EQ(texts, QStringList{"<b>plain</b>"});
        EXPECT_EQ(icons, std::vector<QMessageBox::Icon>{c.shown});
    }
}

TEST_F(Toolkit, FontsAskedForAreDrawnInTheChosenFamilies)
{
    // Whatever a desktop substitutes for a family, the choice holds.
    QFont::removeSubstitutions(QStringLiteral("Courier"));
    // A serif family is substituted for Courier before ChooseFonts, to check that the chosen mono
    // family wins over any substitution.
    QFont::insertSubstitution(QStringLiteral("Courier"), QStringLiteral("DejaVu Serif"));
    ChooseFonts();
    const struct {
        const char *requested, *drawn;
    } cases[] = {{"Courier", "Liberation Mono"},     {"Courier New", "Liberation Mono"},
                 {"MS Sans Serif", "Liberation Sans"}, {"Arial", "Liberation Sans"},
                 {"Times New Roman", "Liberation Serif"}};
    for (const auto &c : cases) {
        EXPECT_EQ(ChosenFamily(c.requested), c.drawn);
        // Both the name ChosenFamily gives and the family Qt actually resolves for the request
        // must match.
        EXPECT_EQ(QFontInfo(QFont(c.requested)).family(), c.drawn) << c.requested;
    }
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), "Liberation Sans");
    EXPECT_EQ(ChosenFamily("Liberation Serif"), "Liberation Serif");
}

TEST_F(Toolkit, LayoutCheckFindsWhatAPersonWouldSee)
{
    QWidget window;
    window.setFixedSize(200, 100);
    auto *cut = new QPushButton(QStringLiteral("Cut"), &window);
    // Reaches past the window's right and bottom edges, since 150 + 80 > 200 and 80 + 30 > 100.
    cut->setGeometry(150, 80, 80, 30);
    auto *hidden = new QPushButton(QStringLiteral("Beyond"), &window);
    // Lies wholly below the 100-pixel window, so nothing of it shows and it must not be reported
    // as cut.
    hidden->setGeometry(10, 120, 80, 30);
    auto *under = new QPushButton(QStringLiteral("Under"), &window);
    under->setGeometry(0, 0, 60, 25);
    auto *over = new QLabel(QStringLiteral("Over"), &window);
    // Overlaps Under where x runs from 50 to 60 and y from 5 to 20.
    over->setGeometry(50, 5, 40, 15);
    auto *narrow = new QLabel(QStringLiteral("A caption far too long"), &window);
    narrow->setGeometry(100, 0, 30, 15);
    auto *list = new QComboBox(&window);
    list->addItems({QStringLiteral("1"), QStringLiteral("100 Million Samples")});
    list->setGeometry(0, 40, 60, 22);
    window.show();
    // Showing the window and processing events lays it out before it is checked.
    QCoreApplication::processEvents();

    const QStringList defects = LayoutDefects(&window);
    const auto reported = [&defects](const QString &start) {
        return std::any_of(defects.begin(), defects.end(), [&](const QString &d) { return d.startsWith(start); });
    };
    EXPECT_TRUE(reported("QPushButton \"Cut\" (150,80 80x30) is cut"));
    EXPECT_FALSE(reported("QPushButton \"Beyond\""));
    EXPECT_TRUE(reported("QPushButton \"Under\" (0,0 60x25) overlaps QLabel \"Over\""));
    EXPECT_TRUE(reported("QLabel \"A caption far too long\" does not fit"));
    EXPECT_TRUE(reported("QComboBox \"1\": entry \"100 Million Samples\" does not fit"));
    EXPECT_EQ(defects.size(), 4) << defects.join('\n').toStdString();
    // Listing the Under and Over pair as allowed removes just that report, which leaves three.
    EXPECT_EQ(LayoutDefects(&window, {{"QPushButton \"Under\"", "QLabel \"Over\"", "a test of the allow-list"}}).size(), 3);

    EXPECT_TRUE(SizeDefects(&window, 50).isEmpty());
    // A window that widens itself whenever it was resized.
    class Widening : public QWidget {
    protected:
        void resizeEvent(QResizeEvent *) override
        {
            // Each resize posts another growth of one pixel, so the size never settles.
            QTimer::singleShot(0, this, [this] { resize(width() + 1, height()); });
        }
    } widening;
    widening.resize(100, 100);
    widening.show();
    EXPECT_FALSE(SizeDefects(&widening, 50).isEmpty());
}

// Two labels of a scale whose boxes only touch still read as one when their
// ink comes closer than a blank; labels elsewhere are not held to it.
TEST_F(Toolkit, LayoutCheckKeepsAScalesLabelsApart)
{
    QWidget window;
    window.setFixedSize(200, 100);
    auto *scale = new QGroupBox(QStringLiteral("Scale"), &window);
    scale->setGeometry(0, 0, 200, 100);
    const QFontMetrics metrics(scale->font());
    const int width = metrics.horizontalAdvance(QStringLiteral("500"));
    auto *left = new QLabel(QStringLiteral("500"), scale);
    left->setGeometry(20, 40, width, metrics.height());
    auto *right = new QLabel(QStringLiteral("200"), scale);
    // The labels are one pixel apart. Their boxes do not overlap, so the plain check finds
    // nothing, yet the digits nearly touch.
    right->setGeometry(20 + width + 1, 40, width, metrics.height());
    window.show();
    QCoreApplication::processEvents();

    const std::vector<LabelScale> scales = {{QStringLiteral("QGroupBox \"Scale\"")}};
    EXPECT_TRUE(LayoutDefects(&window).isEmpty()) << LayoutDefects(&window).join('\n').toStdString();
    const QStringList defects = LayoutDefects(&window, {}, scales);
    ASSERT_EQ(defects.size(), 1) << defects.join('\n').toStdString();
    EXPECT_TRUE(defects.front().startsWith(QStringLiteral("QLabel \"500\"")));
    EXPECT_TRUE(defects.front().contains(QStringLiteral("QLabel \"200\"")));
    // Naming a group that does not hold the labels applies no scale rule.
    EXPECT_TRUE(LayoutDefects(&window, {}, {{QStringLiteral("QGroupBox \"Other\"")}}).isEmpty());

    right->move(20 + width + metrics.horizontalAdvance(QStringLiteral("  ")), 40);   // two blanks apart
    const QStringList apart = LayoutDefects(&window, {}, scales);
    EXPECT_TRUE(apart.isEmpty()) << apart.join('\n').toStdString();
}

TEST_F(Toolkit, ModelessWindowIsOneInstanceAndItsEntriesWaitForIt)
{
    QWidget owner;
    QAction entry;
    QPushButton button;
    ModelessWindow window;
    window.addTrigger(&entry);
    window.addTrigger(&button);
    EXPECT_FALSE(entry.isEnabled());
    EXPECT_FALSE(button.isEnabled());

    int made = 0;
    window.setFactory([&]() -> QWidget * {
        ++made;
        return new QWidget(&owner, Qt::Window);
    });
    // Setting the factory enables the triggers. The action and the button then share the one
    // window the factory made.
    EXPECT_TRUE(entry.isEnabled());
    entry.trigger();
    button.click();
    EXPECT_EQ(made, 1);
    ASSERT_NE(window.window(), nullptr);
    EXPECT_TRUE(window.window()->isVisible());
    window.window()->hide();
    // A trigger on a hidden window shows it again instead of building another.
    button.click();
    EXPECT_TRUE(window.window()->isVisible());
    EXPECT_EQ(made, 1);
}

// The capture programs' status label at its design size: every state's text
// shows whole, and in a colour that reads on each of the status colours.
TEST_F(Toolkit, StatusLabelShowsEveryStateWholeAndReadable)
{
    QWidget window;
    StatusLabel label(QString(), &window);
    // In pixels this is 8, 48, 89 by 33, at fifteen twips to a pixel.
    label.setGeometry(twipsRect(120, 720, 1335, 495));
    label.setFrameStyle(QFrame::Box | QFrame::Plain);
    QFont bold = label.font();
    bold.setBold(true);
    label.setFont(bold);
    const QRect area = label.contentsRect().adjusted(1, 0, -1, 0);
    for (const char *state : {"Stopped", "Running Speed Test", "Waiting for Trigger", "Triggered - Storing Data",
                              "Triggered - Generating Data"}) {
        QFont fitted = bold;
        // Each state gets its own fitted size, and its word-wrapped, centred bounding box must lie
        // inside the area.
        fitted.setPointSizeF(fittingPointSize(bold, QString::fromLatin1(state), area.size()));
        const QRect needed = QFontMetrics(fitted).boundingRect(area, Qt::AlignCenter | Qt::TextWordWrap, state);
        EXPECT_TRUE(area.contains(needed)) << state;
    }

    const struct {
        uint32_t back;
        QColor text;
    } colours[] = {{0xFF0000, Qt::white}, {0xFFFF00, Qt::black}, {0xFF, Qt::black}, {0xFF00, Qt::black}};
    label.setText(QStringLiteral("Waiting for Trigger"));
    for (const auto &c : colours) {
        setBackColor(&label, bgrColor(c.back));
        const QImage picture = label.grab().toImage().copy(area);
        int textPixels = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                textPixels += QColor(picture.pixel(x, y)) == c.text;
        EXPECT_GT(textPixels, 20) << std::hex << c.back;
    }
}
