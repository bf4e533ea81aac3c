/*
 * Exercises loading, saving and peeking at the settings file on real files in a temporary folder.
 * A save leaves the settings and a last-saved copy beside them; a later load that cannot read the
 * settings moves them aside and takes the map from that copy, or starts empty without one. The
 * tests therefore depend on which of the two files exists when load runs.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/services/settings_file.h"
#include "zel/system/file_io.h"

using app::services::load_settings_file;
using app::services::save_settings_file;
using app::services::Settings;

namespace {

struct SettingsFile : ::testing::Test {
  QTemporaryDir dir;
  // Must stay declared after dir, whose path its initializer uses.
  QString path = dir.filePath("app_settings.json");

  // Puts raw bytes in place without save_settings_file, so no last-saved copy appears and damaged
  // content can be staged.
  void write(const QByteArray& bytes) { zel::file_io::write_atomic(path, bytes); }
  QByteArray read() { return zel::file_io::read_bytes(path); }
  QStringList files() { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }
};

TEST_F(SettingsFile, MissingFileGivesEmptySettings) {
  const auto loaded = load_settings_file(path);
  EXPECT_TRUE(loaded.map.is_object());
  EXPECT_TRUE(loaded.map.empty());
  EXPECT_TRUE(loaded.set_aside.isEmpty());
  EXPECT_FALSE(loaded.legacy_remote);
}

TEST_F(SettingsFile, AByteOrderMarkIsRead) {
  write("\xEF\xBB\xBF{\"theme\": \"dark\", \"clients\": {\"acme\": {\"name\": \"Acme\"}}}");
  const auto loaded = load_settings_file(path);
  EXPECT_EQ(loaded.map["theme"], "dark");
  EXPECT_EQ(loaded.map["clients"]["acme"]["name"], "Acme");
  EXPECT_EQ(app::services::peek_setting(path, "theme", "light"), "dark");
}

// The clients, mappings and voucher types in a damaged file are the user's
// work: the file is moved aside, never overwritten by the next save.
TEST_F(SettingsFile, AnUnreadableFileIsSetAsideBeforeAnySave) {
  // Three kinds of damage: JSON cut short, valid JSON that is not an object, and bytes that are
  // not UTF-8.
  for (const QByteArray& bad : {QByteArray("{\"clients\": {\"acme\""), QByteArray("[1, 2]"), QByteArray("\xff\xfe{}")}) {
    // The previous round's save left a last-saved copy; kept, it would be restored here and the
    // map would not be empty.
    QDir(dir.path()).removeRecursively();
    QDir().mkpath(dir.path());
    write(bad);
    const auto loaded = load_settings_file(path);
    EXPECT_TRUE(loaded.map.empty()) << bad.toStdString();
    ASSERT_FALSE(loaded.set_aside.isEmpty()) << bad.toStdString();
    EXPECT_TRUE(QFileInfo(loaded.set_aside).fileName().startsWith("app_settings.json.unreadable-"));
    EXPECT_EQ(zel::file_io::read_bytes(loaded.set_aside), bad);
    save_settings_file(path, {{"theme", "light"}});
    EXPECT_EQ(files(), QStringList({"app_settings.json", "app_settings.json.last-saved",
                                    QFileInfo(loaded.set_aside).fileName()}));
    EXPECT_EQ(zel::file_io::read_bytes(loaded.set_aside), bad);
  }
}

// A damaged file costs the work of no more than the last save: the clients
// and the recent statements come back from the copy kept then.
TEST_F(SettingsFile, ADamagedFileGivesWayToTheSettingsAsLastSaved) {
  const Settings saved = Settings::parse(R"({"client": "c1", "recent": [{"path": "/s/april.pdf", "lines": 40}]})");
  save_settings_file(path, saved);
  // Overwrites only the main file, so the copy from the save above is still whole.
  write("{\"client\": \"c1\", \"rec");
  const auto loaded = load_settings_file(path);
  EXPECT_TRUE(loaded.restored);
  EXPECT_FALSE(loaded.set_aside.isEmpty());
  EXPECT_EQ(loaded.map, saved);

  // Without a readable copy: default settings, as before.
  QDir(dir.path()).removeRecursively();
  // Clearing the folder took the last-saved copy with it, leaving nothing to restore from.
  QDir().mkpath(dir.path());
  write("[1, 2]");
  const auto fresh = load_settings_file(path);
  EXPECT_FALSE(fresh.restored);
  EXPECT_TRUE(fresh.map.empty());
}

TEST_F(SettingsFile, AnOldTallyAddressIsDroppedAndRemembersWhetherItWasRemote) {
  const struct {
    // Raw JSON, quotes included, so that null can stand beside the texts.
    const char* url;
    bool rewritten;
    bool remote;
  } cases[] = {
      {"\"http://localhost:9000\"", true, false},
      {"\"http://192.168.1.5:9000\"", true, true},
      {"\"\"", false, false},
      {"null", false, false},
  };
  for (const auto& c : cases) {
    const QByteArray original = QByteArray("{\"theme\": \"dark\", \"url\": ") + c.url + "}";
    write(original);
    const auto loaded = load_settings_file(path);
    EXPECT_FALSE(loaded.map.contains("url")) << c.url;
    EXPECT_EQ(loaded.legacy_remote, c.remote) << c.url;
    // The key leaves the loaded map in every case, but the file is rewritten only if it held an
    // address; for "" and null its bytes stay as they were.
    if (c.rewritten)
      EXPECT_EQ(read(), "{\n \"theme\": \"dark\"\n}") << c.url;
    else
      EXPECT_EQ(read(), original) << c.url;
  }
}

TEST_F(SettingsFile, WrittenIndentedAsciiInFirstPutOrderAndUnknownMembersSurvive) {
  write("{\"zeta_by_hand\": [1, {}], \"theme\": \"light\"}");
  Settings map = load_settings_file(path).map;
  // Assigning to a key already there keeps its place, so theme stays second while clients and
  // recent are appended.
  map["theme"] = "dark";
  map["clients"] = {{"sharma", {{"name", "Sharmā & Sons"}}}};
  map["recent"] = Settings::array();
  save_settings_file(path, map);
  EXPECT_EQ(read(),
            "{\n \"zeta_by_hand\": [\n  1,\n  {}\n ],\n \"theme\": \"dark\",\n \"clients\": {\n  \"sharma\": {\n"
            "   \"name\": \"Sharm\\u0101 & Sons\"\n  }\n },\n \"recent\": []\n}");
  EXPECT_EQ(load_settings_file(path).map, map);
}

TEST_F(SettingsFile, PeekFallsBackForAnythingButText) {
  const struct {
    QByteArray file;  // empty: no file
    const char* expected;
  } cases[] = {{"", "light"}, {"{\"theme\": \"dark\"}", "dark"}, {"{\"theme\": 1}", "light"}, {"garbage", "light"}};
  for (const auto& c : cases) {
    // Clears the previous case's file; on the first round there is none and remove merely returns
    // false.
    QFile::remove(path);
    if (!c.file.isEmpty()) write(c.file);
    EXPECT_EQ(app::services::peek_setting(path, "theme", "light"), c.expected) << c.file.toStdString();
  }
}

TEST_F(SettingsFile, AnUnwritableFolderFailsTheSave) {
  write("{}");
  // The parent of this path is the regular file just written, so the save fails whatever the
  // user's permissions are.
  EXPECT_THROW(save_settings_file(path + "/inside-a-file.json", {{"theme", "dark"}}), std::exception);
}

}  // namespace
