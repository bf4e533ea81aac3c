#pragma once
#include <QRect>
#include <QSize>

namespace app::main {

// The size the window opens at on a screen whose free area (less task bars
// and docks) is `available`: the comfortable size where it fits, else the
// free area less room for the title bar and frame.
QSize first_window_size(const QRect& available);

// The smallest the window is let be made: MIN_WINDOW_SIZE, or less on a screen
// whose free area is smaller (a 1366×768 laptop at 125 or 150 %), so that the
// whole window, its bottom edge included, stays on the screen.
QSize minimum_window_size(const QRect& available);

inline constexpr QSize MIN_WINDOW_SIZE(1000, 640);

}  // namespace app::main
