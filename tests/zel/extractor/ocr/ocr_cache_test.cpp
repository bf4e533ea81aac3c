/*
 * Runs the cache of page readings against real files: how a cache file is named, what a stored
 * page looks like as JSON, which files are read as misses and which ones the cleanup deletes. The
 * tests go from a source file to a path with _cache_path, then through _cache_put and _cache_get
 * on that path. The cache folder is a setting shared by the whole process, so the fixture points
 * it into a fresh temporary directory before each test and takes it away again afterwards.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>

#include "zel/errors.h"
#include "zel/extractor/ocr/cache_folder.h"
#include "zel/extractor/ocr/ocr_cache.h"
#include "zel/extractor/ocr/ocr_engine.h"

using namespace zel::extractor;

namespace {

// A failed ASSERT_TRUE leaves only this helper, not the calling test. The data is on disk when the
// helper returns, because f closes as it goes out of scope.
void write(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

// Sets the modification time back by the given seconds, on the clock that last_write_time takes,
// so no test has to wait for a file to grow old.
void age(const QString& path, qint64 seconds_ago) {
  const auto when = std::chrono::file_clock::now() - std::chrono::seconds(seconds_ago);
  std::filesystem::last_write_time(QFile::encodeName(path).toStdString(), when);
}

class OcrCache : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString path(const char* name) { return dir.filePath(QString::fromLatin1(name)); }
  void SetUp() override {
    // This only names the folder. Tests that put files into it by hand create it first with
    // mkpath.
    OCR_CACHE::set_dir(path("cache"));
    write(path("st.pdf"), "%PDF-1.4 not really");
  }
  void TearDown() override { OCR_CACHE::set_dir(std::nullopt); }
};

TEST_F(OcrCache, NoFolderNoCache) {
  OCR_CACHE::set_dir(std::nullopt);
  EXPECT_FALSE(_cache_path(path("st.pdf"), 0, 300, 3, "eng"));
  // A null string counts as no folder, just like nullopt: the lookup gives no path instead of
  // failing.
  OCR_CACHE::set_dir(QString());
  EXPECT_FALSE(_cache_path(path("st.pdf"), 0, 300, 3, "eng"));
  _cache_cleanup();
}

TEST_F(OcrCache, FileNames) {
  const auto p = _cache_path(path("st.pdf"), 0, 300, 3, "eng");
  ASSERT_TRUE(p);
  const QString name = QFileInfo(*p).fileName();
  EXPECT_EQ(QFileInfo(*p).absolutePath(), path("cache"));
  // The tag names the engine this computer has (t53 for Tesseract 5.3, t0 without one).
  const QString tag = _engine_tag(tesseract_version());
  // Page, resolution and language are all part of the name, so a reading made with other settings
  // gets a file of its own.
  EXPECT_EQ(name, _cache_key(path("st.pdf")) + "_p0_300_3_eng_6_v9_" + tag + ".json");
  EXPECT_EQ(_cache_key(path("st.pdf")).size(), 16);
  EXPECT_TRUE(QFileInfo(*_cache_path(path("st.pdf"), 12, 400, 5, "eng+hin"))
                  .fileName()
                  .endsWith("_p12_400_5_eng+hin_6_v9_" + tag + ".json"));

  // Another place or another modification time gives another key.
  ASSERT_TRUE(QFile::copy(path("st.pdf"), path("copy.pdf")));
  EXPECT_NE(_cache_key(path("st.pdf")), _cache_key(path("copy.pdf")));
  const QString before = _cache_key(path("st.pdf"));
  age(path("st.pdf"), 100);
  EXPECT_NE(_cache_key(path("st.pdf")), before);
  // The key depends on the modification time, which a file that is gone cannot give, so the lookup
  // throws instead of returning no path.
  EXPECT_THROW(_cache_path(path("gone.pdf"), 0, 300, 3, "eng"), zel::Error);
  // The language goes into the file name, so one with path characters is refused before it can
  // lead out of the folder.
  EXPECT_THROW(_cache_path(path("st.pdf"), 0, 300, 3, "../eng"), zel::ValueError);

  // Major and minor number are joined without a separator: 5.10 and 51.0 both give t510.
  EXPECT_EQ(_engine_tag(EngineVersion{5, 10}), "t510");
  EXPECT_EQ(_engine_tag(EngineVersion{51, 0}), "t510");
  EXPECT_EQ(_engine_tag(std::nullopt), "t0");
}

TEST_F(OcrCache, StoreAndRead) {
  // A word spelt from the page's confirmed shapes keeps that mark.
  const std::vector<Word> words{{"Dépôt", 1.5, 20.25, 3, 10.1, 96}, {"1,234.56", 0.1, 0.2, 0.3, 0.7, 100, true}};
  const std::vector<VRule> rules{{240, 10.5, 700}};
  // Letters outside ASCII are escaped, whole numbers keep a decimal (3 becomes 3.0), and the
  // seventh value is written only for a word that has the mark. With no dropped words and no turn,
  // neither gets a key.
  EXPECT_EQ(
      _cache_json(OcrPage{words, {}, rules}),
      "{\"w\": [[\"D\\u00e9p\\u00f4t\", 1.5, 20.25, 3.0, 10.1, 96.0], [\"1,234.56\", 0.1, 0.2, 0.3, 0.7, 100.0, true]], "
      "\"r\": [[240.0, 10.5, 700.0]]}");
  const QString file = *_cache_path(path("st.pdf"), 0, 300, 3, "eng");
  _cache_put(file, OcrPage{words, {}, rules});
  const auto back = _cache_get(file);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->words, words);
  EXPECT_TRUE(back->dropped.empty());
  EXPECT_EQ(back->rules, rules);
  // The file holds no turn, and a missing one is read as 0.
  EXPECT_EQ(back->turn, 0.0);

  // A page turned to be read comes back with its turn (its words stand on the
  // page so turned), and with the short words its reading dropped.
  const OcrPage turned{words, {{"ab", 30, 38, 3, 10, 12}}, rules, 181.25};
  // Storing to the same path replaces the page stored before.
  _cache_put(file, turned);
  EXPECT_EQ(_cache_get(file), turned);
}

TEST_F(OcrCache, UnusableFilesAreMisses) {
  QDir().mkpath(path("cache"));
  const QString f = path("cache/x.json");
  EXPECT_FALSE(_cache_get(path("cache/none.json")));
  write(f, "{\"w\": [[\"a\", 1, 2, 3, 4, 5]], \"r\": [");
  EXPECT_FALSE(_cache_get(f)) << "cut off";
  write(f, "{\"w\": [], \"r\": []}");
  // A page without words is a hit with an empty list; a blank page need not be read again.
  ASSERT_TRUE(_cache_get(f));
  EXPECT_TRUE(_cache_get(f)->words.empty());
  write(f, "{\"w\": [[\"a\", 1, 2, 3, 4]], \"r\": []}");
  // The confidence may be missing: five values are accepted and it becomes 100.
  EXPECT_EQ(_cache_get(f)->words.at(0).conf, 100.0);
  write(f, "{\"w\": [[\"a\", 1, 2, 3, 4, 5, 6]], \"r\": []}");
  EXPECT_FALSE(_cache_get(f)) << "a seventh value that is no mark";
  write(f, "{\"w\": [[\"a\", 1, 2, 3, 4, 5, true, true]], \"r\": []}");
  EXPECT_FALSE(_cache_get(f)) << "eight values";
  write(f, "{\"w\": []}");
  EXPECT_FALSE(_cache_get(f)) << "no rules key";
  write(f, "{\"w\": [[1, 1, 2, 3, 4]], \"r\": []}");
  EXPECT_FALSE(_cache_get(f)) << "text is no string";
  write(f, "{\"w\": [], \"d\": [[\"a\", 1, 2]], \"r\": []}");
  EXPECT_FALSE(_cache_get(f)) << "a dropped word of three values";
}

TEST_F(OcrCache, StoringIgnoresFileSystemFailures) {
  write(path("blocker"), "a file where a folder should be");
  // The parent is a plain file, so the folder cannot be made. The call must still return without
  // throwing.
  _cache_put(path("blocker/sub/x.json"), OcrPage{});
  EXPECT_FALSE(QFileInfo::exists(path("blocker/sub/x.json")));
}

TEST_F(OcrCache, CleanupRemovesOldJsonFilesOnly) {
  QDir().mkpath(path("cache/sub"));
  // The limit is 30 days, 2,592,000 seconds. The files lie a minute to either side of it, so a
  // slow run does not tip them over.
  const qint64 month = 30 * 86400;
  write(path("cache/old.json"), "{}");
  age(path("cache/old.json"), month + 60);
  write(path("cache/edge.json"), "{}");
  age(path("cache/edge.json"), month - 60);
  write(path("cache/old.txt"), "x");
  age(path("cache/old.txt"), month + 60);
  write(path("cache/sub/old.json"), "{}");
  age(path("cache/sub/old.json"), month + 60);
  _cache_cleanup();
  EXPECT_FALSE(QFileInfo::exists(path("cache/old.json")));
  EXPECT_TRUE(QFileInfo::exists(path("cache/edge.json")));
  EXPECT_TRUE(QFileInfo::exists(path("cache/old.txt")));
  EXPECT_TRUE(QFileInfo::exists(path("cache/sub/old.json")));
}

}  // namespace
