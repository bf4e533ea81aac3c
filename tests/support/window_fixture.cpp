/*
 * Puts the process into a known state around a test and gives the test body ways to drive the
 * window. The constructor saves two environment variables, the style sheet and the palette before
 * replacing them; the destructor destroys the window and then puts them back. The window exists
 * only after open_window(), so change_lists, on_laptop and show_active, which dereference it, need
 * that call first.
 */
#include "tests/support/window_fixture.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include "app/dialogs/bank_ledger_dialog.h"
#include "app/main/app_object.h"
#include "app/posted_register/posted_register.h"
#include "app/services/screen_room.h"
#include "app/theme/theme.h"
#include "zel/system/file_io.h"

WindowTest::WindowTest() {
  saved_home_ = qgetenv("KORVANE_HOME");
  // qgetenv gives an empty value for an unset variable too, so this flag is what tells the two
  // apart on restore.
  had_home_ = qEnvironmentVariableIsSet("KORVANE_HOME");
  home = tmp.filePath("data");
  qputenv("KORVANE_HOME", home.toUtf8());
  QDir().mkpath(home);
  saved_port_ = qgetenv("KORVANE_TALLY_PORT");
  had_port_ = qEnvironmentVariableIsSet("KORVANE_TALLY_PORT");
  // Members are built before this body runs, so quiet_tally already has its port here.
  qputenv("KORVANE_TALLY_PORT", QByteArray::number(quiet_tally.port()));
  app::services::set_job_mode(app::services::JobMode::Synchronous);
  saved_sheet_ = qApp->styleSheet();
  saved_palette_ = QApplication::palette();
  app::theme::use("light");
  app::main::apply_theme(qApp);
}

WindowTest::~WindowTest() {
  // The window goes while the data folder and the port still point at the test's own.
  window.reset();
  // The tests that follow see the application as it was before, whatever ran first.
  qApp->setStyleSheet(saved_sheet_);
  QApplication::setPalette(saved_palette_);
  app::services::set_job_mode(app::services::JobMode::Threads);
  if (had_port_)
    qputenv("KORVANE_TALLY_PORT", saved_port_);
  else
    qunsetenv("KORVANE_TALLY_PORT");
  if (had_home_)
    qputenv("KORVANE_HOME", saved_home_);
  else
    qunsetenv("KORVANE_HOME");
}

QString WindowTest::in_home(const QString& name) const { return QDir(home).filePath(name); }

void WindowTest::write_home(const QString& name, const QByteArray& bytes) const {
  zel::file_io::write_atomic(in_home(name), bytes);
}

QByteArray WindowTest::read_home(const QString& name) const { return zel::file_io::read_bytes(in_home(name)); }

app::main::MainWindow& WindowTest::open_window() {
  window = std::make_unique<app::main::MainWindow>();
  // The offscreen screen is 800 x 600: the window would open at its minimum
  // size there. Tests lay it out at a desktop size unless they choose another.
  window->resize(1360, 860);
  return *window;
}

void WindowTest::change_lists(const std::function<void(app::tally_session::TallySession::Lists&)>& change) {
  app::tally_session::TallySession& tally = window->tally_session();
  app::tally_session::TallySession::Lists lists = tally.lists();
  change(lists);
  tally.set_lists(std::move(lists), tally.lists_company());
}

void WindowTest::on_laptop(int percent) {
  // Integer division: at 125 percent the screen is 1092 x 582, less the frame 1076 x 542. A
  // percent of zero would divide by zero.
  const QSize room = QSize(1366 * 100 / percent, (768 - 40) * 100 / percent) - QSize(16, 40);
  app::services::fit_into(window.get(), room);
  window->resize(room);
  for (int turn = 0; turn < 4; ++turn) QApplication::processEvents();
}

void WindowTest::show_active() {
  window->move(300, 200);
  window->show();
  QApplication::setActiveWindow(window.get());
  window->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
}

ScriptedPrompts::DialogAnswer WindowTest::choose_ledger(const QString& ledger) {
  // Captured by value, since the answer runs after this call has returned.
  return [ledger](QDialog* d) {
    auto* ask = dynamic_cast<app::dialogs::BankLedgerDialog*>(d);
    EXPECT_NE(ask, nullptr) << d->metaObject()->className();
    if (ask) ask->ledger->setCurrentText(ledger);
    return int(ask ? QDialog::Accepted : QDialog::Rejected);
  };
}

std::set<QString> WindowTest::register_keys(const QString& company, const QString& bank, const QString& pending) {
  std::set<QString> out;
  const auto loaded = app::posted_register::load(company, bank);
  // An entry counts when its state equals `pending` exactly; the default empty text picks those
  // with no pending state.
  for (const auto& [key, entry] : loaded.entries.items())
    if (app::posted_register::pending_state(entry) == pending) out.insert(QString::fromStdString(key));
  return out;
}
