#include "app/main/first_size.h"

#include <algorithm>

namespace app::main {

namespace {
constexpr QSize COMFORTABLE(1360, 860);
// The title bar and borders the desktop draws around the window's own area.
constexpr int FRAME_WIDTH = 16;
constexpr int FRAME_HEIGHT = 40;
}  // namespace

QSize first_window_size(const QRect& available) {
  if (!available.isValid()) return COMFORTABLE;
  const int width = std::min(COMFORTABLE.width(), available.width() - FRAME_WIDTH);
  const int height = std::min(COMFORTABLE.height(), available.height() - FRAME_HEIGHT);
  return {std::max(width, MIN_WINDOW_SIZE.width()), std::max(height, MIN_WINDOW_SIZE.height())};
}

}  // namespace app::main
