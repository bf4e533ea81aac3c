/*
 * Feeds the usage record, ends the diagnostic session on closing and shows or hides captions by
 * the window's width. eventFilter reports input to usage, _usage_tick advances it and sends its
 * summary at intervals, and closeEvent hands over the last one. The posting and export functions
 * return at once, with an empty list where they return one.
 */
#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QResizeEvent>

#include "app/diag/diag.h"
#include "app/main/main_window.h"

// Posting, export and diagnosis in the window, with the window's event
// filter, close and resize handling. Posting and export are not built yet.
namespace app::main {

namespace {
constexpr int USAGE_EVENT_EVERY = 30;  // ticks of a minute
constexpr int CAPTIONS_MIN_WIDTH = 1500;
}  // namespace

void MainWindow::error_report() {}
std::vector<zel::models::Match*> MainWindow::_postable(const std::vector<zel::models::Match*>&) { return {}; }
void MainWindow::post_selected() {}
void MainWindow::do_post() {}
std::vector<zel::models::Match*> MainWindow::_eligible() { return {}; }
std::vector<nlohmann::ordered_json> MainWindow::check_items(bool) { return {}; }
void MainWindow::show_check_report() {}
void MainWindow::_post_confirmed(std::shared_ptr<zel::pipeline::Session>, const std::vector<nlohmann::ordered_json>&) {}
void MainWindow::export_report() {}

bool MainWindow::eventFilter(QObject* obj, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::MouseButtonPress || type == QEvent::KeyPress || type == QEvent::Wheel) usage.touch();
  if (obj == side || obj == side_rail) _side_event(obj, event);
  // False lets the event go on to its target, so this filter watches input without taking it away.
  return false;
}

void MainWindow::_usage_tick() {
  usage.tick();
  ++_usage_n;
  // Events go out when the count reaches 30, 60 and so on; the ticks between only advance usage.
  if (_usage_n % USAGE_EVENT_EVERY != 0) return;
  diag::Fields fields = diag::Fields::object();
  fields["mem_mb"] = diag::memory_mb();
  for (const auto& [key, value] : usage.summary().items()) fields[key] = value;
  diag::get()->event(QStringLiteral("usage"), fields);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Each step has its own try block, so a draft that cannot be saved does not keep the session
  // from being ended, and neither failure stops the window from closing.
  try {
    _save_draft();
  } catch (...) {
  }
  try {
    diag::get()->end_session(usage.summary());
  } catch (...) {
  }
  QMainWindow::closeEvent(event);
}

void MainWindow::diagnostics_dialog() {}
void MainWindow::save_xml() {}
void MainWindow::open_path(const QString&) {}
void MainWindow::diagnose() {}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  const bool wide = width() >= CAPTIONS_MIN_WIDTH;
  for (QLabel* caption : _ctx_labels) caption->setVisible(wide);
  fit_busy();
}

void MainWindow::_responsive() {}

}  // namespace app::main
