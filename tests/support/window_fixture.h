#pragma once
#include <gtest/gtest.h>

#include <QPalette>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <set>

#include "app/main/main_window.h"
#include "app/services/job_runner.h"
#include "app/tally_session/tally_session.h"
#include "tests/support/fake_tally.h"
#include "tests/support/manual_clock.h"
#include "tests/support/scripted_prompts.h"

// A main window in a fresh data folder (KORVANE_HOME), with the manual
// clock, scripted prompts and background jobs run at once on the test's
// thread. The light theme is active at the start of every test. The window's
// Tally is a fake TallyPrime with no company open (KORVANE_TALLY_PORT), so a
// deferred start connects quietly and no test ever reaches a real TallyPrime;
// a test that needs companies points the port at a fake of its own.
class WindowTest : public ::testing::Test {
 protected:
  WindowTest();
  ~WindowTest() override;

  // data folder / name
  QString in_home(const QString& name) const;
  void write_home(const QString& name, const QByteArray& bytes) const;
  QByteArray read_home(const QString& name) const;
  // Builds the window (not shown, 1360 x 860) and keeps it in `window`.
  app::main::MainWindow& open_window();
  // Shows the window and makes it the active one, so shortcuts reach it.
  void show_active();
  // Gives the window, from any size it had, the room a 1366×768 laptop
  // leaves it at `percent` (its task bar and the window's frame taken off),
  // and lets the layouts settle.
  void on_laptop(int percent);
  // Changes the window's Tally lists as a company load would have left them.
  void change_lists(const std::function<void(app::tally_session::TallySession::Lists&)>& change);
  // The user's answer to the question which bank ledger a statement belongs to.
  static ScriptedPrompts::DialogAnswer choose_ledger(const QString& ledger);
  // The lines the posting register of `company` and `bank` holds as posted;
  // with `pending`, those it keeps in that state as sent to Tally and not yet
  // seen there.
  static std::set<QString> register_keys(const QString& company, const QString& bank, const QString& pending = {});

  QTemporaryDir tmp;
  QString home;
  test_support::FakeTally quiet_tally{test_support::FakeScenario{}};
  ManualClock clock;
  ScriptedPrompts prompts;
  std::unique_ptr<app::main::MainWindow> window;

 private:
  QByteArray saved_home_;
  bool had_home_ = false;
  QByteArray saved_port_;
  bool had_port_ = false;
  QString saved_sheet_;
  QPalette saved_palette_;
};
