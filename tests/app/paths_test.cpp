/*
 * Exercises the code that picks and creates the data folder, copies the shipped configuration into
 * it, clears caches on an upgrade and reopens closed standard streams. The first test passes a
 * hand-made layout to a function that decides from its fields; the others set environment
 * variables or hand over real temporary folders and then look at what is on disk. The expectations
 * lean on two small files in the data folder: a digest that tells an edited configuration from an
 * untouched one, and a version text that tells an upgrade from a repeat start.
 */
#include "app/installation/paths.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/home_fixture.h"
#include "zel/config/config.h"
#include "zel/errors.h"

namespace paths = app::paths;

namespace {

// A file that cannot be opened reads as empty, just like an empty one, so tests that care about
// the difference ask QFileInfo::exists as well.
QByteArray read(const QString& p) {
  QFile f(p);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Parent folders are made first, so a test can write "app/config.yaml" into a fresh temporary
// folder. A failed ASSERT_TRUE leaves this helper but not the calling test, which is marked failed
// and runs on.
void write(const QString& p, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(p).absolutePath());
  QFile f(p);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// The form the marker file is compared with: 64 lower-case hex characters and no line end.
QByteArray digest(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

class PathsTest : public HomeTest {
 protected:
  QString in_home(const QString& name) const { return QDir(home).filePath(name); }

};

TEST(PickDataDir, LayoutRules) {
  // The base case is a frozen, non-portable program without an override. Each block below changes
  // one field of a copy, so a different answer can be put down to that field.
  paths::Layout installed{"", true, "/opt/korvane", false, "/users/u/AppData/Roaming", "/home/u"};
#ifdef Q_OS_WIN
  const QString installed_dir = "/users/u/AppData/Roaming/Korvane";
#else
  const QString installed_dir = "/home/u/.marrowkorvane";  // no APPDATA here: the home-folder form
#endif
  EXPECT_EQ(paths::pick_data_dir(installed), installed_dir);

  paths::Layout no_appdata = installed;
  no_appdata.appdata.clear();
  EXPECT_EQ(paths::pick_data_dir(no_appdata), "/home/u/.marrowkorvane");

  // A portable program and a run from source both keep their data in the program's own folder,
  // even though APPDATA and a home folder are known.
  paths::Layout portable = installed;
  portable.portable = true;
  EXPECT_EQ(paths::pick_data_dir(portable), "/opt/korvane");

  paths::Layout source_run = installed;
  source_run.frozen = false;
  EXPECT_EQ(paths::pick_data_dir(source_run), "/opt/korvane");

  // The override beats all three layouts and comes back exactly as given: a relative path is not
  // made absolute. The loop variable is a copy, so the layouts above stay unchanged.
  for (paths::Layout layout : {installed, portable, source_run}) {
    layout.korvane_home = "rel/home";
    EXPECT_EQ(paths::pick_data_dir(layout), "rel/home");
  }
}

TEST_F(PathsTest, DataDirIsCreatedOrFailsClearly) {
  qputenv("KORVANE_HOME", tmp.filePath("a/b/c").toUtf8());
  EXPECT_EQ(paths::data_dir(), tmp.filePath("a/b/c"));
  EXPECT_TRUE(QFileInfo(tmp.filePath("a/b/c")).isDir());

  // A plain file stands where a parent folder is needed, so "plain/sub" cannot be created whatever
  // rights the user has. The settings and configuration paths must fail in the same way instead of
  // naming a file in a folder that does not exist.
  write(tmp.filePath("plain"), "x");
  qputenv("KORVANE_HOME", tmp.filePath("plain/sub").toUtf8());
  EXPECT_THROW(paths::data_dir(), zel::OSError);
  EXPECT_THROW(paths::settings_path(), zel::OSError);
  EXPECT_THROW(paths::config_path(), zel::OSError);

  // The last check holds for a source run alone: by the layout rules above, a frozen program that
  // is not portable falls back to a folder of the user, not to the program's folder.
  if (paths::FROZEN) return;
  qputenv("KORVANE_HOME", "");
  EXPECT_EQ(paths::data_dir(), paths::app_dir());  // empty override ignored: a run from the source folder
}

// The posting locks are the computer's, whatever the data folder: every
// KORVANE_HOME of this computer meets the same folder, which is not made here.
TEST_F(PathsTest, TheComputersLockFolderIsTheSameForEveryDataFolder) {
  // The environment belongs to the whole process, so the value found here is put back at the end;
  // otherwise later tests would work with this test's lock folder.
  const QByteArray chosen = qgetenv("KORVANE_LOCKS");
  qunsetenv("KORVANE_LOCKS");
  QStringList seen;
  for (const char* home : {"installed", "portable"}) {
    qputenv("KORVANE_HOME", tmp.filePath(home).toUtf8());
    seen << paths::computer_locks_dir();
  }
  // The expected list is one path repeated twice, once for each data folder tried in the loop.
  EXPECT_EQ(seen, QStringList(2, QStringLiteral("/tmp/korvane-locks")));
  qputenv("KORVANE_LOCKS", tmp.filePath("locks").toUtf8());
  EXPECT_EQ(paths::computer_locks_dir(), tmp.filePath("locks"));
  EXPECT_FALSE(QFileInfo::exists(tmp.filePath("locks")));
  qputenv("KORVANE_LOCKS", chosen);
}

TEST_F(PathsTest, SourceRunFindsTheShippedFiles) {
  if (paths::FROZEN) GTEST_SKIP() << "only a run from the source folder finds them there";
  EXPECT_TRUE(QFileInfo(QDir(paths::app_dir()).filePath("zel")).isDir());
  EXPECT_EQ(paths::resource({"app", "assets", "icon.svg"}), QDir(paths::app_dir()).filePath("app/assets/icon.svg"));
  EXPECT_TRUE(QFileInfo(paths::shipped_config()).isFile());
  EXPECT_EQ(paths::settings_path(), in_home("app_settings.json"));
  // Asking for the settings path makes no file, whereas asking for the default output, just below,
  // does make its folder.
  EXPECT_FALSE(QFileInfo::exists(in_home("app_settings.json")));
  EXPECT_EQ(paths::default_output(), in_home("output"));
  EXPECT_TRUE(QFileInfo(in_home("output")).isDir());
}

TEST_F(PathsTest, ShippedConfigLoadsToTheBuiltInDefaults) {
  if (paths::FROZEN) GTEST_SKIP() << "the delivered test programs have no shipped file beside them";
  // This call has to come first: it puts the customer's copy and the digest marker into the data
  // folder, and the checks below read both.
  const QString customer = paths::config_path();
  EXPECT_EQ(read(customer), read(paths::shipped_config()));
  EXPECT_EQ(read(in_home("config.shipped.sha256")), digest(read(paths::shipped_config())));

  nlohmann::ordered_json cfg = zel::config::load(customer, paths::shipped_config());
  for (const auto& [key, value] : zel::config::DEFAULTS.items()) {
    nlohmann::ordered_json expected = value;
    // The address under "tally" is taken over from the loaded file, so that one value may differ
    // from the built-in default while the other keys beside it are still compared.
    if (key == "tally") expected["url"] = cfg["tally"]["url"];
    EXPECT_EQ(cfg[key], expected) << key;
  }
}

// The six outcomes of bringing the customer's file in step with a new shipped one.
TEST_F(PathsTest, SyncConfigOutcomes) {
  const QByteArray old_shipped = "matching:\n  days_before: 10\n";
  const QByteArray shipped_bytes = "matching:\n  days_before: 12\n";
  const QByteArray edited = "matching:\n  days_before: 30\n";
  // The backup carries the day it was made: on 1 April 2024 it would be
  // config.yaml.before-20240401.
  const QString backup_name = "config.yaml.before-" + QDate::currentDate().toString("yyyyMMdd");
  // An optional without a value means that the file is absent, before or after the sync. That is a
  // different case from a marker that exists but is blank.
  struct Case {
    const char* what;
    std::optional<QByteArray> customer;
    std::optional<QByteArray> marker;
    QByteArray customer_after;
    std::optional<QByteArray> marker_after;
    std::optional<QByteArray> backup;
  };
  // The marker holds the digest of a shipped version. If the customer's file still has that
  // digest, it is unedited and gets replaced after a backup: old_shipped with digest(old_shipped)
  // becomes shipped_bytes. The "days_before: 30" file does not match, so file and marker both
  // stay. Without a marker, or with a blank one, a differing file is replaced but backed up; a
  // marker that is not text leaves everything alone.
  const Case cases[] = {
      {"absent", std::nullopt, digest(old_shipped), shipped_bytes, digest(shipped_bytes), std::nullopt},
      {"identical, no marker", shipped_bytes, std::nullopt, shipped_bytes, digest(shipped_bytes), std::nullopt},
      {"identical, old marker", shipped_bytes, digest(old_shipped), shipped_bytes, digest(old_shipped), std::nullopt},
      {"different, no marker", old_shipped, std::nullopt, shipped_bytes, digest(shipped_bytes), old_shipped},
      {"different, empty marker", old_shipped, QByteArray(" \n"), shipped_bytes, digest(shipped_bytes), old_shipped},
      {"unedited older file", old_shipped, digest(old_shipped) + "\n", shipped_bytes, digest(shipped_bytes),
       old_shipped},
      {"edited", edited, digest(old_shipped), edited, digest(old_shipped), std::nullopt},
      {"marker not text", edited, QByteArray("\xff\xfe"), edited, QByteArray("\xff\xfe"), std::nullopt},
  };
  for (const Case& c : cases) {
    // Each case gets its own folder, so a marker or backup left by one row cannot change the
    // outcome of the next.
    QTemporaryDir root;
    const QString shipped = root.filePath("app/config.yaml");
    const QString data = root.filePath("data");
    write(shipped, shipped_bytes);
    QDir().mkpath(data);
    if (c.customer) write(data + "/config.yaml", *c.customer);
    if (c.marker) write(data + "/config.shipped.sha256", *c.marker);

    EXPECT_EQ(paths::sync_config(shipped, data), QDir(data).filePath("config.yaml")) << c.what;
    EXPECT_EQ(read(data + "/config.yaml"), c.customer_after) << c.what;
    EXPECT_EQ(QFileInfo::exists(data + "/config.shipped.sha256"), c.marker_after.has_value()) << c.what;
    if (c.marker_after) {
      EXPECT_EQ(read(data + "/config.shipped.sha256"), *c.marker_after) << c.what;
    }
    EXPECT_EQ(QFileInfo::exists(data + "/" + backup_name), c.backup.has_value()) << c.what;
    if (c.backup) {
      EXPECT_EQ(read(data + "/" + backup_name), *c.backup) << c.what;
    }
    QStringList expected_files = {"config.yaml"};  // and no temporary files left behind
    if (c.marker_after) expected_files << "config.shipped.sha256";
    if (c.backup) expected_files << backup_name;
    expected_files.sort();
    // Hidden files are listed too, so a temporary file with a leading dot would also show up. Both
    // lists are sorted by name before they are compared.
    EXPECT_EQ(QDir(data).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected_files) << c.what;
  }
}

TEST_F(PathsTest, SyncConfigSameDayBackupAndEditedFileAcrossUpgrades) {
  const QString shipped = tmp.filePath("app/config.yaml");
  const QString data = tmp.filePath("state");
  QDir().mkpath(data);
  const QString backup = data + "/config.yaml.before-" + QDate::currentDate().toString("yyyyMMdd");

  // There is no marker yet, so "first" counts as replaceable and goes into the backup.
  write(data + "/config.yaml", "first\n");
  write(shipped, "v2\n");
  paths::sync_config(shipped, data);
  EXPECT_EQ(read(backup), "first\n");

  write(shipped, "v3\n");  // an unedited v2 file is replaced again the same day
  paths::sync_config(shipped, data);
  // There is one backup per day and the later one wins: "v2" has taken the place of "first" under
  // the same name.
  EXPECT_EQ(read(backup), "v2\n");
  EXPECT_EQ(read(data + "/config.yaml"), "v3\n");

  write(data + "/config.yaml", "mine\n");
  // With the earlier backup out of the way, its absence at the end shows that neither v4 nor v5
  // made a new one.
  QFile::remove(backup);
  for (const char* version : {"v4\n", "v5\n"}) {
    write(shipped, version);
    paths::sync_config(shipped, data);
    EXPECT_EQ(read(data + "/config.yaml"), "mine\n");
    // The marker stays at the v3 digest while the edited file is kept. Moving it on to v4 would
    // lose track of the version the edits started from.
    EXPECT_EQ(read(data + "/config.shipped.sha256"), digest("v3\n"));
  }
  EXPECT_FALSE(QFileInfo::exists(backup));
}

TEST_F(PathsTest, SyncConfigWithoutShippedFileOrInPortableLayout) {
  const QString data = tmp.filePath("portable");
  QDir().mkpath(data);
  EXPECT_EQ(paths::sync_config(tmp.filePath("missing.yaml"), data), QDir(data).filePath("config.yaml"));
  // Without a shipped file the path is still returned, but neither a configuration nor a marker is
  // written.
  EXPECT_TRUE(QDir(data).isEmpty());

  write(data + "/config.yaml", "own\n");
  // In the portable layout the shipped file and the customer's file are the same file, so there is
  // nothing to copy, mark or back up.
  EXPECT_EQ(paths::sync_config(data + "/config.yaml", data), QDir(data).filePath("config.yaml"));
  EXPECT_EQ(QDir(data).entryList(QDir::Files), QStringList{"config.yaml"});

  // A data folder that holds a folder where the configuration file should be.
  const QString odd = tmp.filePath("odd");
  QDir().mkpath(odd + "/config.yaml");
  write(tmp.filePath("ship.yaml"), "x\n");
  EXPECT_THROW(paths::sync_config(tmp.filePath("ship.yaml"), odd), zel::OSError);
}

TEST_F(PathsTest, ClearOcrCache) {
  EXPECT_EQ(paths::clear_ocr_cache(), 0);
  for (const char* name : {"a.json", "b.json", "c.json", "stray.txt"}) write(in_home("ocr_cache/") + name, "{}");
  // The count covers the three .json files; stray.txt is not counted, yet it goes with the folder.
  EXPECT_EQ(paths::clear_ocr_cache(), 3);
  EXPECT_FALSE(QFileInfo::exists(in_home("ocr_cache")));

  // A link named like the cache never leads the deletion into another folder.
  write(tmp.filePath("elsewhere/keep.json"), "{}");
  ASSERT_TRUE(QFile::link(tmp.filePath("elsewhere"), in_home("ocr_cache")));
  paths::clear_ocr_cache();
  EXPECT_TRUE(QFileInfo::exists(tmp.filePath("elsewhere/keep.json")));
}

TEST_F(PathsTest, UpgradeDataDir) {
  write(in_home("ocr_cache/page.json"), "{}");
  EXPECT_EQ(paths::upgrade_data_dir("26.11.09"), "");  // first run
  EXPECT_FALSE(QFileInfo::exists(in_home("ocr_cache")));
  EXPECT_EQ(read(in_home("app_version.txt")), "26.11.09");
  // A first run also brings in the configuration, provided there is a shipped file to take it
  // from.
  EXPECT_EQ(QFileInfo::exists(in_home("config.yaml")), QFileInfo::exists(paths::shipped_config()));

  write(in_home("ocr_cache/page.json"), "{}");
  // The empty answer stands for both a first run and an unchanged version; the cache that survives
  // is what tells them apart.
  EXPECT_EQ(paths::upgrade_data_dir("26.11.09"), "");  // same version: nothing cleared
  EXPECT_TRUE(QFileInfo::exists(in_home("ocr_cache/page.json")));

  // Spaces and line ends around the stored version are dropped: the answer is "26.10.01", and
  // since that differs from 26.11.09 the cache is cleared.
  write(in_home("app_version.txt"), "  26.10.01\n");
  EXPECT_EQ(paths::upgrade_data_dir("26.11.09"), "26.10.01");
  EXPECT_FALSE(QFileInfo::exists(in_home("ocr_cache")));
  EXPECT_EQ(read(in_home("app_version.txt")), "26.11.09");

  write(in_home("app_version.txt"), "\xff\xfe");  // unreadable marker: a first run
  EXPECT_EQ(paths::upgrade_data_dir("26.11.09"), "");
  EXPECT_EQ(read(in_home("app_version.txt")), "26.11.09");
}

// Runs `body` in a child process with the given standard streams closed and
// returns its exit status; the child writes "out" and "err" lines.
int run_with_closed_streams(bool close_out, bool close_err, const QString& report_path) {
  // The child inherits a copy of the stdio buffers. Text still waiting in them could come out a
  // second time from the child, even into the crash log whose exact bytes are compared.
  fflush(stdout);
  fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    // The inode behind descriptor 1 is noted so that the child can check, further down, that an
    // output which was open has not been swapped for another file.
    struct stat before {};
    const bool out_had = fstat(1, &before) == 0;
    if (close_out) close(1);
    if (close_err) close(2);
    const QString result = paths::ensure_std_streams();
    QFile report(report_path);
    // The exit status tells the parent what went wrong: 3 for a report that could not be written,
    // 4 for an open output that was replaced. The parent turns a child ended by a signal into -1.
    if (!report.open(QIODevice::WriteOnly)) _exit(3);
    report.write(result.toUtf8());
    report.close();
    fprintf(stderr, "to err\n");
    if (close_out) fprintf(stdout, "to out\n");
    struct stat after {};
    if (!close_out && (!out_had || fstat(1, &after) != 0 || after.st_ino != before.st_ino)) _exit(4);
    // _exit skips exit handlers and stdio flushing, so the child's copy of the test runner does
    // nothing on its way out. It also means "to out" reaches the log only if the reopened stream
    // does not hold it back in a buffer.
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(PathsTest, MissingStreamsGoToTheCrashLog) {
  EXPECT_EQ(paths::ensure_std_streams(), "");  // a test run has both streams

  const QString report = tmp.filePath("report.txt");
  ASSERT_EQ(run_with_closed_streams(false, true, report), 0);
  EXPECT_EQ(read(report), in_home("crash.log").toUtf8());
  EXPECT_EQ(read(in_home("crash.log")), "to err\n");

  ASSERT_EQ(run_with_closed_streams(true, true, report), 0);
  // The log is appended to: the first line is from the run before, the other two from this one, in
  // the order the child wrote them.
  EXPECT_EQ(read(in_home("crash.log")), "to err\nto err\nto out\n");

  write(tmp.filePath("plain"), "x");
  qputenv("KORVANE_HOME", tmp.filePath("plain/sub").toUtf8());
  ASSERT_EQ(run_with_closed_streams(false, true, report), 0);
  // When the data folder cannot be made there is no place for a log, and the streams go to the
  // null device instead of the call failing.
  EXPECT_EQ(read(report), "/dev/null");
}

}  // namespace
