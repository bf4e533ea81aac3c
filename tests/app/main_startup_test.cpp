#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <sys/file.h>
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
  for (const QString& folder : {in_home("drafts"), in_home("clients/acme")})
    ::chmod(QFile::encodeName(folder).constData(), 0755);
  // KORVANE_HOME names a folder its group shares, which Korvane did not make.
  ::chmod(QFile::encodeName(home).constData(), 02775);

  prompts.then([](QDialog* d) { return sign_in_as(QDialog::Rejected, d); });
  auto started = start_window();
  EXPECT_EQ(started.window, nullptr);
  for (const QString& name : left) EXPECT_FALSE(QFileInfo::exists(in_home(name))) << name.toStdString();
  for (const QString& name : kept) EXPECT_TRUE(QFileInfo::exists(in_home(name))) << name.toStdString();
  for (const QString& folder : {QStringLiteral("drafts"), QStringLiteral("clients/acme")})
    EXPECT_EQ(mode_of(in_home(folder)), 0700u) << folder.toStdString();
  EXPECT_EQ(mode_of(home), 02775u) << "a shared folder Korvane did not make keeps its access";
  EXPECT_EQ(mode_of(in_home("users.json")), 0600u);
  // The crash log is opened once a process, at its first start: a start in
  // this test opened it here unless another test's start came first.
  if (app::services::crash_log_path() == in_home("crash.log")) {
    EXPECT_EQ(mode_of(in_home("crash.log")), 0600u);
  }

  // A folder KORVANE_HOME names that is not there yet is Korvane's own, and made the user's alone.
  const QString made = tmp.filePath("new home");
  qputenv("KORVANE_HOME", made.toUtf8());
  prompts.then([](QDialog* d) { return sign_in_as(QDialog::Rejected, d); });
  EXPECT_EQ(start_window().window, nullptr);
  EXPECT_EQ(mode_of(made), 0700u);
  qputenv("KORVANE_HOME", home.toUtf8());
  ::umask(umask_before);
}

// What a save killed part-way left among the reports goes at the next start;
// a save still running keeps its file.
TEST_F(WindowTest, TheStartClearsWhatKilledSavesLeftAmongTheReports) {
  const QStringList left = {"output/.statement - KVS.xlsx.0123456789ab.tmp",
                            "output/june_20240601_101500/.reconciliation_report.xlsx.a1b2c3d4e5f6.tmp",
                            "output/june_20240601_101500/.02_new_vouchers.xml.00ff00ff00ff.tmp"};
  const QStringList kept = {"output/june_20240601_101500/reconciliation_report.xlsx",
                            "output/june_20240601_101500/.notes.txt", "output/.running.xlsx.abcdefabcdef.tmp"};
  for (const QString& name : left + kept) {
    QDir().mkpath(QFileInfo(in_home(name)).absolutePath());
    write_home(name, "bytes\n");
  }
  QFile running(in_home(kept.last()));
  ASSERT_TRUE(running.open(QIODevice::ReadWrite));
  ASSERT_EQ(::flock(running.handle(), LOCK_EX), 0);  // as a save holds its temporary
  open_window();
  clock.advance(50);
  for (const QString& name : left) EXPECT_FALSE(QFileInfo::exists(in_home(name))) << name.toStdString();
  for (const QString& name : kept) EXPECT_TRUE(QFileInfo::exists(in_home(name))) << name.toStdString();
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
  // The reports' folder cannot be made where a file has its name: the build stops.
  write_home("output", "a file where the reports' folder goes\n");
  prompts.then([](QDialog* d) { return sign_in_as(QDialog::Accepted, d); }).then(QMessageBox::Ok);
  auto started = start_window();
  EXPECT_EQ(started.window, nullptr);
  EXPECT_EQ(started.exit_code, 1);
  ASSERT_EQ(prompts.seen().size(), 2u);
  const auto& box = prompts.seen()[1];
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_EQ(box.title, "Korvane could not start");
  EXPECT_TRUE(box.text.startsWith("Korvane could not open its window on this computer.\n\nOSError: "))
      << box.text.toStdString();
  EXPECT_TRUE(box.text.contains(in_home("crash.log")));
  // This build names no support contact: none is offered empty.
  EXPECT_FALSE(box.text.contains("send that file to")) << box.text.toStdString();
  const QByteArray log = read_home("crash.log");
  EXPECT_TRUE(log.contains("  MAIN WINDOW DID NOT OPEN\nOSError: ")) << log.toStdString();
}

// A settings file that cannot be read, or a setting that is not what it must
// be, never stops the start: the window starts on the shipped settings where
// it could not use the file's, and says what and where.
TEST_F(WindowTest, AConfigThatCannotBeUsedStartsTheWindowOnTheShippedSettingsAndSaysWhere) {
  struct Case {
    const char* name;
    QByteArray yaml;
    QString told;  // the start of what the warning names
  };
  const QString file = in_home("config.yaml");
  const Case cases[] = {
      {"not_utf8", "matching:\n  days_before: 40\noutput_dir: caf\xe9\n", file + ", line 3: the file is not UTF-8 text"},
      {"nested_too_deep", "matching: " + QByteArray(3000, '[') + QByteArray(3000, ']') + "\n", file + ", line 1"},
      {"alias_bomb",
       "a: &a [x, x, x, x, x, x, x, x, x, x]\nb: &b [*a, *a, *a, *a, *a, *a, *a, *a, *a, *a]\n"
       "c: &c [*b, *b, *b, *b, *b, *b, *b, *b, *b, *b]\nd: &d [*c, *c, *c, *c, *c, *c, *c, *c, *c, *c]\n"
       "e: &e [*d, *d, *d, *d, *d, *d, *d, *d, *d, *d]\nf: &f [*e, *e, *e, *e, *e, *e, *e, *e, *e, *e]\n"
       "g: [*f, *f, *f, *f, *f, *f, *f, *f, *f, *f]\nmatching:\n  days_before: 40\n",
       file + ", line"},
      {"unclosed_final_quote", "matching:\n  days_before: 40\noutput_dir: \"reports\n",
       file + ", line 3, column 13: the quoted value that starts here has no closing \""},
      {"a_value_it_cannot_take", "matching:\n  days_before: forty\n",
       "The setting days_before under matching in config.yaml is \"forty\": it takes a whole number of days"},
  };
  app::paths::config_path();  // the shipped copy and its marker: what is written next is an edit
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.reset();
    write_home("config.yaml", c.yaml);
    prompts.then(QMessageBox::Ok);
    auto& w = open_window();
    clock.advance(50);
    ASSERT_FALSE(prompts.seen().empty());
    const auto& told = prompts.seen().back();
    EXPECT_EQ(told.icon, QMessageBox::Warning);
    EXPECT_TRUE(told.text.startsWith("Korvane could not use all of its settings file, config.yaml, and started on the "
                                     "shipped settings where it could not:\n\n" + c.told))
        << told.text.toStdString();
    EXPECT_FALSE(told.text.contains("WhatsApp")) << told.text.toStdString();
    EXPECT_EQ(w.preferences().cfg["matching"]["days_before"], 15) << "the shipped value";
  }
}
