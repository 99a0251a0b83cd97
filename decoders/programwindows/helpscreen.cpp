/*
 * Builds the help window: two bold buttons open the user manual and the program's tutorial video
 * through the shared services, a label pair shows the version, and Close hides the window rather
 * than destroying it, so the same widgets come back on the next show.
 */
#include "helpscreen.h"

#include "besideprogram.h"

#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>

namespace quelb::programwindows {

namespace {
// Makes a push button owned by parent, in a bold copy of its own font and at least 40 pixels high,
// so the two document buttons stand out above Close.
QPushButton *boldButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    button->setMinimumHeight(40);
    return button;
}
} // namespace

HelpScreen::HelpScreen(toolkit::Services &services, const QString &caption, const QString &videoName,
                       const QVersionNumber &version, QWidget *owner)
    : QWidget(owner, Qt::Window), services_(services)
{
    setWindowTitle(caption);
    Command1 = boldButton(QStringLiteral("Quelb QV Users Manual"), this);
    Command2 = boldButton(QStringLiteral("Video Tutorial"), this);
    Command6 = new QPushButton(QStringLiteral("Close"), this);
    Label2 = new QLabel(QStringLiteral("Version"), this);
    // A component the version lacks reads as zero, so QVersionNumber(1, 14) shows as 1.14.0.
    VersionTag = new QLabel(QStringLiteral("%1.%2.%3")
                                .arg(version.majorVersion())
                                .arg(version.minorVersion())
                                .arg(version.microVersion()),
                            this);

    auto *grid = new QGridLayout(this);
    grid->addWidget(Command1, 0, 0, 1, 2);
    grid->addWidget(Command2, 1, 0, 1, 2);
    grid->addWidget(Label2, 2, 0);
    grid->addWidget(VersionTag, 2, 1);
    grid->addWidget(Command6, 3, 0, 1, 2);

    // The lambdas reach services_ through this, so the services object must outlive the window;
    // videoName is captured by value because the constructor's reference would not last.
    connect(Command1, &QPushButton::clicked, this,
            [this] { toolkit::OpenBesideProgram(services_, QString::fromLatin1(toolkit::ManualFileName)); });
    connect(Command2, &QPushButton::clicked, this, [this, videoName] { toolkit::OpenBesideProgram(services_, videoName); });
    // Hiding keeps the window and its labels alive, so showing it again shows the same version
    // without rebuilding anything.
    connect(Command6, &QPushButton::clicked, this, &QWidget::hide);
}

} // namespace quelb::programwindows
