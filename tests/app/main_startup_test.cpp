#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <sys/stat.h>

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

mode_t mode_of(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

TEST_F(WindowTest, AStartMakesTheDataFolderTheUsersAloneAndClearsWhatKilledSavesLeft) {
  const mode_t umask_before = ::umask(022);
  // What saves that were killed part-way left, by this program and by its earlier versions.
  const QStringList left = {".app_settings.json.0123456789ab.tmp", "app_settings.json.TiFHjN",
                            "drafts/.f.json.a1b2c3d4e5f6.tmp", "clients/acme/learned_rules.yaml.QwErTy"};
  const QStringList kept = {"app_settings.json",      "notes.txt",     "app_settings.json.backup", "drafts/f.json",
                            "clients/acme/learned_rules.yaml", "statement.pdf.tmp", ".notes.0123456789ab.txt"};
  for (const QString& name : left + kept) {
    QDir().mkpath(QFileInfo(in_home(name)).absolutePath());
    QFile file(in_home(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(name == "app_settings.json" ? "{}" : "written\n");
  }
  for (const QString& folder : {home, in_home("drafts"), in_home("clients/acme")})
    ::chmod(QFile::encodeName(folder).constData(), 0755);

  prompts.then([](QDialog* d) { return sign_in_as(QDialog::Rejected, d); });
  auto started = start_window();
  EXPECT_EQ(started.window, nullptr);
  for (const QString& name : left) EXPECT_FALSE(QFileInfo::exists(in_home(name))) << name.toStdString();
  for (const QString& name : kept) EXPECT_TRUE(QFileInfo::exists(in_home(name))) << name.toStdString();
  for (const QString& folder : {QString(), QStringLiteral("drafts"), QStringLiteral("clients/acme")})
    EXPECT_EQ(mode_of(in_home(folder)), 0700u) << folder.toStdString();
  EXPECT_EQ(mode_of(in_home("users.json")), 0600u);
  // The crash log is opened once a process, at its first start: a start in
  // this test opened it here unless another test's start came first.
  if (app::services::crash_log_path() == in_home("crash.log")) {
    EXPECT_EQ(mode_of(in_home("crash.log")), 0600u);
  }
  ::umask(umask_before);
}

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
