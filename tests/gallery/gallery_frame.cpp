#include <QCursor>

#include "app/main/main_window.h"
#include "tests/gallery/gallery.h"

// The main window's frame around an empty statement page: top bar, page
// stack and the side bar closed to its rail (auto-hide) or pinned open.
namespace {

std::unique_ptr<QWidget> frame(bool pinned) {
  QCursor::setPos(4000, 4000);  // off the side bar, which would open under it
  auto window = std::make_unique<app::main::MainWindow>();
  window->set_side_autohide(!pinned, false);
  window->update_side_foot();
  window->resize(window->width(), 860);
  return window;
}

const gallery::Register rail({.name = "frame-rail", .build = [] { return frame(false); },
                              .widths = gallery::WINDOW_WIDTHS, .height = 860});
const gallery::Register pinned({.name = "frame-pinned", .build = [] { return frame(true); },
                                .widths = gallery::WINDOW_WIDTHS, .height = 860});

}  // namespace
