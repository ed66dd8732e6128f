#pragma once
// The program as a whole, shared by main() and the tests that run the whole program: one function registers
// every module library with the shell (each module's RegisterModule, one line per module, so the shell never
// includes a module), one sets up the application as the program runs it (language, style, font), and one
// starts the builder and shows the main window.
#include <functional>
#include <memory>

class QApplication;

namespace senvara::shell {
class TAppBuilder;
class TMainForm;
} // namespace senvara::shell

namespace senvara::program {

// Registers every module with the shell (before the builder starts). A second call changes nothing: every
// registration replaces the one of the same key.
void RegisterAllModules();
// Takes every registration of RegisterAllModules back (tests that end the program and go on without modules).
void UnregisterAllModules();

// The application as the program shows it: the Chinese language of Qt's own texts, the Fusion style and the
// program's font when it is installed, the application's names. Once per process; later calls change nothing.
void SetUpApplication(QApplication &app);

// Keeps every dialog and tool window whole on the screen from now on (platform::KeepWindowsOnScreen), then
// connects, logs in and creates the forms (TAppBuilder::Initialize). False when the start ended (the reason was
// shown).
bool StartBuilder(shell::TAppBuilder &builder);
// StartBuilder, then shows the main window (ShowMainWindow). False when the start ended.
bool StartMainWindow(shell::TAppBuilder &builder, shell::TMainForm &mainForm);
// Wires the main window to the started builder and shows it maximised over the screen's available area; its
// first activation offers the project list and runs the work after the login.
void ShowMainWindow(shell::TAppBuilder &builder, shell::TMainForm &mainForm);

// What the entry runs between its single-instance check and its end.
struct TProgramRun {
    // Called just before the builder starts; what it returns is kept until the start has ended (screenshot
    // scripts fill the start's dialogs with it). None: nothing.
    std::function<std::shared_ptr<void>()> startScope;
    // Runs the started program (the message loop) and gives the exit code. None: the application's loop.
    std::function<int(shell::TAppBuilder &, shell::TMainForm &)> loop;
};
// In this order: the service manager is started, every module registered, the builder and the main window made,
// the builder started and the main window shown (StartMainWindow), then the loop. Whatever happens after the
// service manager's start, the builder is freed, then the main window, and the service manager is told to shut
// down: after the loop (its exit code), after a start that ended (1) and after an exception (1, its text on
// standard error).
int RunProgram(const TProgramRun &run = {});

} // namespace senvara::program
