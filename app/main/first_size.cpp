#include "app/main/first_size.h"

namespace app::main {

namespace {
constexpr QSize COMFORTABLE(1360, 860);
// The title bar and borders the desktop draws around the window's own area.
constexpr int FRAME_WIDTH = 16;
constexpr int FRAME_HEIGHT = 40;
}  // namespace

QSize minimum_window_size(const QRect& available) {
  if (!available.isValid()) return MIN_WINDOW_SIZE;
  return MIN_WINDOW_SIZE.boundedTo(available.size() - QSize(FRAME_WIDTH, FRAME_HEIGHT));
}

QSize first_window_size(const QRect& available) {
  if (!available.isValid()) return COMFORTABLE;
  return COMFORTABLE.boundedTo(available.size() - QSize(FRAME_WIDTH, FRAME_HEIGHT));
}

}  // namespace app::main
