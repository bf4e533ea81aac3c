/*
 * Defines one window method that takes lines and does nothing.
 */
#include "app/main/main_window.h"

namespace app::main {

void MainWindow::allow_repost(const MatchList&) {}

}  // namespace app::main
