#pragma once
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "app/main/job_runner.h"
#include "app/main/main_window.h"
#include "tests/support/manual_clock.h"
#include "tests/support/scripted_prompts.h"

// A main window in a fresh data folder (KORVANE_HOME), with the manual
// clock, scripted prompts and background jobs run at once on the test's
// thread. The light theme is active at the start of every test.
class WindowTest : public ::testing::Test {
 protected:
  WindowTest();
  ~WindowTest() override;

  // data folder / name
  QString in_home(const QString& name) const;
  void write_home(const QString& name, const QByteArray& bytes) const;
  QByteArray read_home(const QString& name) const;
  // Builds the window (not shown) and keeps it in `window`.
  app::main::MainWindow& open_window();
  // Shows the window and makes it the active one, so shortcuts reach it.
  void show_active();

  QTemporaryDir tmp;
  QString home;
  ManualClock clock;
  ScriptedPrompts prompts;
  std::unique_ptr<app::main::MainWindow> window;

 private:
  QByteArray saved_home_;
  bool had_home_ = false;
};
