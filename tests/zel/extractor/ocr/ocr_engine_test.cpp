/*
 * Covers finding the OCR engine, asking it for its version and language data, and starting it with
 * the right priority and thread limit. A fake engine stands in for the real one: environment
 * variables tell it what to answer, and it logs its runs to a file that the tests read back. Much
 * of what is tested lives in process-wide environment variables such as PATH and TESSDATA_PREFIX,
 * so the tests set them before a call and most put them back at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tests/support/pdf_fixtures.h"
#include "zel/extractor/ocr/ocr_engine.h"

using namespace zel::extractor;
namespace winproc = zel::winproc;

namespace {

// A file that cannot be opened reads as an empty string, so a log that was never written shows up
// as a failed comparison.
QString read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Makes the parent folders and an empty file. That is enough for the search, which these tests
// never let start the engine.
void touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(EngineVersion, ParsesTheVersionLine) {
  struct Case {
    const char* output;
    std::optional<EngineVersion> version;
  };
  // A leading v is optional and only the first two numbers count, with 05 read as 5. 3.05 is the
  // oldest version accepted: 3.04 gives nothing, the same as output without a version.
  const Case cases[] = {
      {"tesseract v5.3.0.20221214\n leptonica-1.82.0\n", EngineVersion{5, 3}},
      {"tesseract 4.1.1\n", EngineVersion{4, 1}},
      {"tesseract 4.0.0-beta.1\n", EngineVersion{4, 0}},
      {"tesseract 3.05.02\n", EngineVersion{3, 5}},
      {"tesseract 3.04.01\n", std::nullopt},
      {"tesseract: command failed\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(_parse_engine_version(QString::fromLatin1(c.output)), c.version) << c.output;
}

TEST(EngineVersion, OldEngineWarning) {
  // The minor number is printed with two digits, so 3 and 5 appear as 3.05. Version 4.0 and an
  // unknown version give no warning.
  const auto old = old_tesseract_warning(EngineVersion{3, 5});
  ASSERT_TRUE(old);
  EXPECT_TRUE(old->startsWith("This PC uses an old Tesseract OCR (3.05). Scanned"));
  EXPECT_FALSE(old_tesseract_warning(EngineVersion{4, 0}));
  EXPECT_FALSE(old_tesseract_warning(std::nullopt));
}

TEST(EngineVersion, AskedOncePerEngine) {
  QTemporaryDir dir;
  const QString engine = dir.filePath("bin/tesseract");
  QDir().mkpath(dir.filePath("bin"));
  // The copy has a path no other test has asked about, so no remembered answer can stand in for
  // the first call.
  ASSERT_TRUE(QFile::copy(fixtures::fake_tesseract(), engine));
  const QString log = dir.filePath("log");
  winproc::set_env("FAKE_TESS_LOG", log.toLocal8Bit());
  winproc::set_env("FAKE_TESS_VERSION", "tesseract 3.05.01");
  EXPECT_EQ(tesseract_version(engine), (EngineVersion{3, 5}));
  EXPECT_EQ(tesseract_version(engine), (EngineVersion{3, 5}));
  // Two questions left one line in the log: the second answer came from memory.
  EXPECT_EQ(read(log), "version\n");
  // An engine that cannot be started has no version; it does not throw.
  EXPECT_EQ(tesseract_version(dir.filePath("missing/tesseract")), std::nullopt);
  qunsetenv("FAKE_TESS_LOG");
  qunsetenv("FAKE_TESS_VERSION");
}

TEST(FindEngine, ConfiguredPathAndItsLanguageData) {
  QTemporaryDir dir;
  // _find_tesseract may change this variable for the whole process, so the old value is kept for
  // comparing and for the end.
  const QString before = QString::fromLocal8Bit(qgetenv("TESSDATA_PREFIX"));
  // A configured path that does not exist comes back unchanged.
  EXPECT_EQ(_find_tesseract(dir.filePath("nowhere/tesseract.exe")), dir.filePath("nowhere/tesseract.exe"));
  EXPECT_EQ(QString::fromLocal8Bit(qgetenv("TESSDATA_PREFIX")), before);

  touch(dir.filePath("without/tesseract"));
  // A tessdata folder counts as the engine's own data only with eng.traineddata in it; hin alone
  // leaves the variable as it was.
  touch(dir.filePath("without/tessdata/hin.traineddata"));
  _find_tesseract(dir.filePath("without/tesseract"));
  EXPECT_EQ(QString::fromLocal8Bit(qgetenv("TESSDATA_PREFIX")), before);

  touch(dir.filePath("own/tesseract"));
  touch(dir.filePath("own/tessdata/eng.traineddata"));
  EXPECT_EQ(_find_tesseract(dir.filePath("own/tesseract")), dir.filePath("own/tesseract"));
  // The variable gets the canonical path, which can differ from the temporary directory's own
  // spelling where that goes through a symbolic link.
  EXPECT_EQ(QString::fromLocal8Bit(qgetenv("TESSDATA_PREFIX")), QDir(dir.filePath("own/tessdata")).canonicalPath());
  // A later engine without its own data leaves the value in place.
  _find_tesseract(dir.filePath("without/tesseract"));
  EXPECT_EQ(QString::fromLocal8Bit(qgetenv("TESSDATA_PREFIX")), QDir(dir.filePath("own/tessdata")).canonicalPath());
  if (before.isEmpty())
    qunsetenv("TESSDATA_PREFIX");
  else
    qputenv("TESSDATA_PREFIX", before.toLocal8Bit());
}

TEST(FindEngine, SearchOrderStartsNextToTheProgramThenTheSystem) {
  const QByteArray path_before = qgetenv("PATH");
  QTemporaryDir system;
  // With an empty folder as the whole search path, an engine installed on this computer cannot
  // turn up among the candidates.
  qputenv("PATH", system.path().toLocal8Bit());
  const QString own = QFileInfo(winproc::executable_path())
                          .dir()
                          .filePath(winproc::ON_WINDOWS ? "tesseract/tesseract.exe" : "tesseract/tesseract");
  QStringList candidates = _tesseract_candidates();
  // Outside Windows an engine on the search path adds a third entry, but only once it exists, as
  // the block further down shows.
  ASSERT_EQ(candidates.size(), winproc::ON_WINDOWS ? 4 : 2);
  EXPECT_EQ(candidates[0], own);
  if (winproc::ON_WINDOWS) {
    EXPECT_EQ(candidates[2], "C:\\Program Files\\Tesseract-OCR\\tesseract.exe");
    EXPECT_EQ(candidates[3], "C:\\Program Files (x86)\\Tesseract-OCR\\tesseract.exe");
  }
  EXPECT_EQ(_find_tesseract(std::nullopt), std::nullopt);
  // nullopt asks for a search, while an empty string is a configured value and comes back
  // unchanged like any other.
  EXPECT_EQ(_find_tesseract(QString()), QString());

  if (!winproc::ON_WINDOWS) {
    // Outside Windows the engine comes from the system's packages: the search path is the last place.
    const QString installed = system.filePath("tesseract");
    ASSERT_TRUE(QFile::copy(fixtures::fake_tesseract(), installed));
    candidates = _tesseract_candidates();
    ASSERT_EQ(candidates.size(), 3);
    EXPECT_EQ(candidates[2], installed);
    EXPECT_EQ(_find_tesseract(std::nullopt), installed);
  }
  qputenv("PATH", path_before);
}

TEST(FindEngine, MessagesSayHowToInstallTheEngineHere) {
  if (winproc::ON_WINDOWS) {
    EXPECT_EQ(engine_missing_message(), "tesseract.exe not found next to Korvane.exe (tesseract\\) or in Program Files");
    EXPECT_EQ(engine_install_hint(), "Install Tesseract to C:\\Program Files\\Tesseract-OCR - see README.");
  } else {
    EXPECT_TRUE(engine_install_hint().contains("apt install tesseract-ocr tesseract-ocr-eng"));
    EXPECT_TRUE(engine_missing_message().contains("on the search path"));
    // Outside Windows the missing-engine message carries the install hint as its last part, so a
    // caller showing it need not add the hint.
    EXPECT_TRUE(engine_missing_message().endsWith(engine_install_hint()));
    EXPECT_FALSE(engine_missing_message().contains("Program Files"));
  }
}

TEST(LanguageData, TheEngineNamesItsFolderAndLanguages) {
  struct Case {
    const char* output;
    std::optional<LanguageData> data;
  };
  // The folder loses its trailing slash. A list of no languages is still an answer, with the
  // folder known and the list empty; only output without the heading gives nothing.
  const Case cases[] = {
      {"List of available languages in \"/usr/share/tesseract-ocr/5/tessdata/\" (2):\neng\nosd\n",
       LanguageData{"/usr/share/tesseract-ocr/5/tessdata", {"eng", "osd"}}},
      {"List of available languages in \"/nonexistent/\" (0):\n", LanguageData{"/nonexistent", {}}},
      {"Error opening data file\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto data = _parse_language_list(QString::fromUtf8(c.output));
    // Stops here if just one side has a value, since the lines below dereference both.
    ASSERT_EQ(data.has_value(), c.data.has_value()) << c.output;
    if (!data) continue;
    EXPECT_EQ(data->folder, c.data->folder) << c.output;
    EXPECT_EQ(data->languages, c.data->languages) << c.output;
  }

  QTemporaryDir dir;
  touch(dir.filePath("eng.traineddata"));
  const QByteArray before = qgetenv("TESSDATA_PREFIX");
  // The fake engine reports this folder and the languages it finds there, so a single
  // eng.traineddata must come back as eng.
  qputenv("TESSDATA_PREFIX", dir.path().toLocal8Bit());
  const auto answer = engine_language_data(fixtures::fake_tesseract());
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->folder, dir.path());
  EXPECT_EQ(answer->languages, QStringList{"eng"});
  EXPECT_FALSE(engine_language_data(dir.filePath("no-engine")));
  // isNull tells an unset variable from one set to nothing, so either state is restored as it was.
  before.isNull() ? qunsetenv("TESSDATA_PREFIX") : qputenv("TESSDATA_PREFIX", before);
}

TEST(LowPriority, EngineRunsAfterTheFirstBatch) {
  QTemporaryDir dir;
  const QString log = dir.filePath("log");
  winproc::set_env("FAKE_TESS_LOG", log.toLocal8Bit());
  // A limit already set by the user must outlast both the engine runs and the switch to low
  // priority.
  winproc::set_env("OMP_THREAD_LIMIT", "4");
  _run_engine(fixtures::fake_tesseract(), {QStringLiteral("in.png"), dir.filePath("out"), QStringLiteral("x")});
  // Holds only while nothing earlier in the process has switched to low priority.
  EXPECT_EQ(winproc::standard_launcher().last_options()->creationflags, winproc::CREATE_NO_WINDOW);
  _low_priority_tesseract();
  // The second call must change nothing: the niceness checked below has grown by one step, not
  // two.
  _low_priority_tesseract();
  EXPECT_EQ(qgetenv("OMP_THREAD_LIMIT"), "4");
  _run_engine(fixtures::fake_tesseract(), {QStringLiteral("in.png"), dir.filePath("out"), QStringLiteral("x")});
  // On Windows this is CREATE_NO_WINDOW (0x08000000) together with BELOW_NORMAL_PRIORITY_CLASS
  // (0x00004000).
  EXPECT_EQ(winproc::standard_launcher().last_options()->creationflags, 0x08004000u);
  const QStringList lines = read(log).split('\n');
  const QStringList nices = lines.filter(QStringLiteral("nice:"));
  ASSERT_EQ(nices.size(), 2);
  // The system stops a niceness at 19, so a test run that is itself niced sees the cap.
  constexpr int MOST_NICE = 19;
  // mid(5) skips the "nice:" label. A test run already at 19 starts the first engine at 19 and
  // must see 19 again, hence the cap.
  EXPECT_EQ(nices[1].mid(5).toInt(), std::min(MOST_NICE, nices[0].mid(5).toInt() + winproc::BELOW_NORMAL_NICE));
  EXPECT_EQ(lines.filter(QStringLiteral("omp:")).last(), "omp:4");
  qunsetenv("FAKE_TESS_LOG");
}

// Twenty engines each spreading over every core starved one another for
// minutes; a run started without a batch before it has one thread too.
TEST(LowPriority, EveryEngineRunHasOneThread) {
  QTemporaryDir dir;
  const QString log = dir.filePath("log");
  const QByteArray before = qgetenv("OMP_THREAD_LIMIT");
  // Without this, a limit left in the environment would be kept and the default of one thread
  // never seen.
  qunsetenv("OMP_THREAD_LIMIT");
  winproc::set_env("FAKE_TESS_LOG", log.toLocal8Bit());
  _run_engine(fixtures::fake_tesseract(), {QStringLiteral("in.png"), dir.filePath("out"), QStringLiteral("x")});
  EXPECT_EQ(read(log).split('\n').filter(QStringLiteral("omp:")).last(), "omp:1");
  qunsetenv("FAKE_TESS_LOG");
  before.isNull() ? qunsetenv("OMP_THREAD_LIMIT") : qputenv("OMP_THREAD_LIMIT", before);
}

}  // namespace
