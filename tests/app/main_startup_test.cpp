#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>

#include "app/installation/paths.h"
#include "app/main/startup.h"
#include "app/services/crash_log.h"
#include "tests/support/window_fixture.h"
#include "zel/system/file_io.h"

using app::main::start_window;

namespace {

// The sign-in dialog, answered as the user would.
int sign_in_as(int result, QDialog* dialog) {
  EXPECT_NE(dialog, nullptr);
  return result;
}

}  // namespace

TEST_F(WindowTest, CancelledSignInEndsWithZeroAndNoWindow) {
  prompts.then([](QDialog* d) { return sign_in_as(QDialog::Rejected, d); });
  auto started = start_window();
  EXPECT_EQ(started.window, nullptr);
  EXPECT_EQ(started.exit_code, 0);
  EXPECT_FALSE(QFileInfo::exists(in_home("app_settings.json")));  // no window was built
  EXPECT_TRUE(QFileInfo::exists(in_home("crash.log")) || !app::services::crash_log_path().isEmpty());
}

TEST_F(WindowTest, SignedInStartShowsTheWindowThenRunsTheDeferredStart) {
  prompts.then([](QDialog* d) { return sign_in_as(QDialog::Accepted, d); });
  auto started = start_window();
  ASSERT_NE(started.window, nullptr);
  EXPECT_TRUE(started.window->isVisible());
  EXPECT_TRUE(started.window->windowState() & Qt::WindowMaximized);
  EXPECT_TRUE(started.window->frame().side_foot->text().isEmpty());
  clock.advance(50);
  EXPECT_FALSE(started.window->frame().side_foot->text().isEmpty());
  EXPECT_EQ(app::main::finish_window(std::move(started.window), 0), 0);
}

TEST_F(WindowTest, AWindowThatCannotBeBuiltIsReportedWithExitOne) {
  // An edited configuration file that is not YAML stops the build.
  app::paths::config_path();
  write_home("config.yaml", "tally: [unclosed\n");
  prompts.then([](QDialog* d) { return sign_in_as(QDialog::Accepted, d); }).then(QMessageBox::Ok);
  auto started = start_window();
  EXPECT_EQ(started.window, nullptr);
  EXPECT_EQ(started.exit_code, 1);
  ASSERT_EQ(prompts.seen().size(), 2u);
  const auto& box = prompts.seen()[1];
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_EQ(box.title, "Korvane could not start");
  EXPECT_TRUE(box.text.startsWith("Korvane could not open its window on this computer.\n\nValueError: "))
      << box.text.toStdString();
  EXPECT_TRUE(box.text.contains(in_home("crash.log")));
  const QByteArray log = read_home("crash.log");
  EXPECT_TRUE(log.contains("  MAIN WINDOW DID NOT OPEN\nValueError: ")) << log.toStdString();
}
