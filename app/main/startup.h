#pragma once
#include <QStringList>
#include <memory>

#include "app/main/main_window.h"

// The whole life of the window program: application object, crash log,
// diagnostics, sign-in, main window, event loop, exit code.
namespace app::main {

// Where the start ended: a window that is up, or the exit code of a start
// that ended before one was (0 after a cancelled sign-in, 1 when the window
// could not be built).
struct Started {
  std::unique_ptr<MainWindow> window;
  int exit_code = 0;
};

// Everything before the event loop: ends with the main window shown
// maximised, raised and active, or with the reason it is not.
Started start_window(const QStringList& args = {});

// Everything after the event loop returned `loop_code`: the window goes (its
// running jobs cut off and waited for a bounded time) and diagnostics close.
int finish_window(std::unique_ptr<MainWindow> window, int loop_code);

// start_window, the event loop, finish_window.
int window_program(const QStringList& args);

}  // namespace app::main
