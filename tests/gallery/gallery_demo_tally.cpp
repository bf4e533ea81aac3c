#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QPushButton>

#include "app/main/main_window.h"
#include "app/tally_session/tally_session.h"
#include "tests/gallery/gallery.h"
#include "tests/support/fake_tally.h"
#include "tests/support/fake_tally_demo.h"

// The frame of a development run that talks to the demo Tally: the top bar
// carries the "not your books" mark on the Tally chip, connected to the demo
// books.
namespace {

// Sets an environment variable for one scope, as tools/run sets them for Korvane.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QByteArray& value) : name_(name), saved_(qgetenv(name)) { qputenv(name, value); }
  ~ScopedEnv() {
    if (saved_.isNull()) qunsetenv(name_);
    else qputenv(name_, saved_);
  }

 private:
  const char* name_;
  QByteArray saved_;
};

std::unique_ptr<QWidget> demo_frame() {
  // Kept for the life of the program: the gallery takes pictures in two themes.
  static auto* tally = new test_support::FakeTally(test_support::demo_scenario());
  QCursor::setPos(4000, 4000);  // off the side bar, which would open under it
  const ScopedEnv demo("KORVANE_DEMO_TALLY", "1");
  const ScopedEnv port("KORVANE_TALLY_PORT", QByteArray::number(tally->port()));
  auto window = std::make_unique<app::main::MainWindow>();
  window->set_side_autohide(true, false);
  window->update_side_foot();
  window->tally_session().connect_tally();
  QElapsedTimer waited;
  waited.start();
  while (window->tally_session().conn_pill()->text() != QStringLiteral("Tally connected") && waited.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return window;
}

// The demo company beside a client of a long name and a chosen bank ledger:
// the short name stays whole while the long one gives letters.
std::unique_ptr<QWidget> demo_frame_named() {
  std::unique_ptr<QWidget> frame = demo_frame();
  app::tally_session::TallySession& tally = static_cast<app::main::MainWindow*>(frame.get())->tally_session();
  tally.client_box()->addItem(QStringLiteral("Shree Ganesh Cold Storage"));
  tally.ledger_box()->setCurrentIndex(tally.ledger_box()->findText(QString::fromLatin1(test_support::DEMO_BANK_LEDGER)));
  return frame;
}

const gallery::Register demo({.name = "frame-demo-tally", .build = demo_frame, .widths = gallery::WINDOW_WIDTHS,
                              .height = 860, .laptop = true});
const gallery::Register demo_named({.name = "frame-demo-tally-named", .build = demo_frame_named, .widths = {1366},
                                    .height = 688, .laptop = true});

}  // namespace
