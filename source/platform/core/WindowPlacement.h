#pragma once
// Where the program's tool windows open (the master-data windows, the log): a share of the main window's size,
// centred on the main window and kept on its screen, so none opens at the screen's corner, partly off screen or
// too small for its lists. Escape closes them like a dialog.
#include <QSize>

class QWidget;

namespace senvara::platform {

// The main window of the program: the visible top-level main window (the largest when there are several),
// else the active window; never `except`. Nullptr when there is none.
QWidget *ProgramMainWindow(const QWidget *except = nullptr);

// Sizes the window to widthShare x heightShare of the main window (of the screen's free area without one), at
// least minimum and at most that area, and centres it on the main window.
void PlaceOnMainWindow(QWidget *window, double widthShare, double heightShare, QSize minimum = QSize(640, 420));

// A tool window shown beside the window that uses it: kept on top of the others, restored when it was minimised,
// brought forward and activated.
void ShowOnTop(QWidget *window);

// Escape closes the window (dialogs reject on Escape by themselves; plain windows need this).
void CloseOnEscape(QWidget *window);

// Shows a window that works beside the others (not modal), raised and activated. A modal window that is up keeps
// every other window from input, so the window then opens as a window of that modal window (over it, and usable
// while it is up) and closes with it, becoming a window of its own again.
void ShowToolWindow(QWidget *window);

// Keeps the window whole on the free area of its screen, its title bar included: a window larger than that area
// is made to fit it (its layout may then squeeze its contents), one that lies partly off screen is moved onto it.
void FitOnScreen(QWidget *window);
// From now on every dialog and tool window the program opens is fitted to its screen as it opens (the main
// window places itself). Installed once on the application; later calls change nothing.
void KeepWindowsOnScreen();

} // namespace senvara::platform
