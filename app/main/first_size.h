#pragma once
#include <QRect>
#include <QSize>

namespace app::main {

// The size the window opens at on a screen whose free area (less task bars
// and docks) is `available`: the comfortable size where it fits, else the
// free area less room for the title bar and frame, never below the window's
// minimum size.
QSize first_window_size(const QRect& available);

// The smallest the window is let be made.
inline constexpr QSize MIN_WINDOW_SIZE(1000, 640);

}  // namespace app::main
