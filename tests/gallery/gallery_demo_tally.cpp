#include <QCursor>

#include "app/main/main_window.h"
#include "tests/gallery/gallery.h"

// The frame of a development run that talks to the demo Tally: the top bar
// carries the "not your books" mark on the Tally chip.
namespace {

std::unique_ptr<QWidget> demo_frame() {
  QCursor::setPos(4000, 4000);  // off the side bar, which would open under it
  const QByteArray saved = qgetenv("KORVANE_DEMO_TALLY");
  qputenv("KORVANE_DEMO_TALLY", "1");
  auto window = std::make_unique<app::main::MainWindow>();
  if (saved.isNull()) qunsetenv("KORVANE_DEMO_TALLY");
  else qputenv("KORVANE_DEMO_TALLY", saved);
  window->set_side_autohide(true, false);
  window->update_side_foot();
  return window;
}

const gallery::Register demo({.name = "frame-demo-tally", .build = demo_frame, .widths = gallery::WINDOW_WIDTHS, .height = 860});

}  // namespace
