#pragma once
// Printing a picture of the program's window: after a wait that lets menus
// and dialogs close, the active window of this program (else the main
// window) is grabbed, left on the clipboard and printed at the main window's
// size, or scaled down to the page width with its proportions. Printing
// pages of text lines in the fixed-pitch printer font.
#include <QSizeF>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace quelb::toolkit {

class Services;

// Size in twips of the printed picture: the main window's size when the
// printable width holds it, else the printable width with the window's
// proportions.
QSizeF PrintedPictureSize(double printableWidthTwips, double windowWidthTwips, double windowHeightTwips);

// "There was a problem printing to your printer.", the one message every
// print that cannot start shows.
void ShowPrintingProblem(Services &services, QWidget *owner);

// One print job on the current printer; delay(ms) waits while yielding. When
// no job starts (no printer), the printing problem is shown.
void PrintFormImage(Services &services, QWidget *mainWindow, const std::function<void(int)> &delay);

// The window's picture as one job on the current printer, at its size or
// scaled down to the page with its proportions, at once (no wait, no
// clipboard). When no job starts, "There was a problem printing to your
// printer." is shown.
void PrintWindowPicture(Services &services, QWidget *window);

// The pages' lines as one job on the current printer, in Courier New 10 from
// the page's top left. When no job starts, "There was a problem printing to
// your printer." is shown.
void PrintTextPages(Services &services, QWidget *owner, const std::vector<std::vector<std::string>> &pages);

// The printer dialog, then one PrintFormImage per copy asked for.
void PrintWithDialog(Services &services, QWidget *mainWindow, const std::function<void(int)> &delay);

} // namespace quelb::toolkit
