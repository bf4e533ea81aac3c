/*
 * Exercises how the Tesseract engine is found, asked for its version and started. Version lines
 * are parsed as plain strings, while the tests that start an engine run a fake one and read back
 * what it wrote to the file named by FAKE_TESS_LOG. Much of what is checked acts on the whole
 * process: environment variables, the lowered priority and the launcher's record of its last
 * options. The order of calls within a test therefore matters.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tests/support/pdf_fixtures.h"
#include "zel/extractor/ocr_engine.h"

using namespace zel::extractor;
namespace winproc = zel::winproc;

namespace {

QString read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(EngineVersion, ParsesTheVersionLine) {
  struct Case {
    const char* output;
    // Empty when the output yields no version to use. That covers 3.04 as well, although its line
    // is well formed, while 3.05.02 is read as 3 and 5.
    std::optional<EngineVersion> version;
  };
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
  const auto old = old_tesseract_warning(EngineVersion{3, 5});
  ASSERT_TRUE(old);
  // The minor number is shown with two digits, so 5 appears as 3.05 and not as 3.5.
  EXPECT_TRUE(old->startsWith("This PC uses an old Tesseract OCR (3.05). Scanned"));
  EXPECT_FALSE(old_tesseract_warning(EngineVersion{4, 0}));
  EXPECT_FALSE(old_tesseract_warning(std::nullopt));
}

TEST(EngineVersion, AskedOncePerEngine) {
  QTemporaryDir dir;
  const QString engine = dir.filePath("bin/tesseract");
  QDir().mkpath(dir.filePath("bin"));
  // The copy has a path of its own, so an answer remembered for the fake engine's usual path
  // cannot stand in for the first call.
  ASSERT_TRUE(QFile::copy(fixtures::fake_tesseract(), engine));
  const QString log = dir.filePath("log");
  winproc::set_env("FAKE_TESS_LOG", log.toLocal8Bit());
  winproc::set_env("FAKE_TESS_VERSION", "tesseract 3.05.01");
  EXPECT_EQ(tesseract_version(engine), (EngineVersion{3, 5}));
  EXPECT_EQ(tesseract_version(engine), (EngineVersion{3, 5}));
  // Two calls but one line in the log: the second answer was given without starting the engine
  // again.
  EXPECT_EQ(read(log), "version\n");
  EXPECT_EQ(tesseract_version(dir.filePath("missing/tesseract")), std::nullopt);
  qunsetenv("FAKE_TESS_LOG");
  qunsetenv("FAKE_TESS_VERSION");
}

TEST(FindEngine, ConfiguredPathAndItsLanguageData) {
  QTemporaryDir dir;
  // Finding an engine can change TESSDATA_PREFIX for the whole process, so the value is kept here
  // and put back at the end.
  const QString before = QString::fromLocal8Bit(qgetenv("TESSDATA_PREFIX"));
  // A configured path that does not exist comes back unchanged.
  EXPECT_EQ(_find_tesseract(dir.filePath("nowhere/tesseract.exe")), dir.filePath("nowhere/tesseract.exe"));
  EXPECT_EQ(QString::fromLocal8Bit(qgetenv("TESSDATA_PREFIX")), before);

  // This engine has a tessdata folder, but without eng.traineddata in it the folder is not taken
  // up and the variable stays as it was.
  touch(dir.filePath("without/tesseract"));
  touch(dir.filePath("without/tessdata/hin.traineddata"));
  _find_tesseract(dir.filePath("without/tesseract"));
  EXPECT_EQ(QString::fromLocal8Bit(qgetenv("TESSDATA_PREFIX")), before);

  touch(dir.filePath("own/tesseract"));
  touch(dir.filePath("own/tessdata/eng.traineddata"));
  EXPECT_EQ(_find_tesseract(dir.filePath("own/tesseract")), dir.filePath("own/tesseract"));
  // The canonical path is expected, which can differ from the plain one when the temporary folder
  // is reached through a link.
  EXPECT_EQ(QString::fromLocal8Bit(qgetenv("TESSDATA_PREFIX")), QDir(dir.filePath("own/tessdata")).canonicalPath());
  // A later engine without its own data leaves the value in place.
  _find_tesseract(dir.filePath("without/tesseract"));
  EXPECT_EQ(QString::fromLocal8Bit(qgetenv("TESSDATA_PREFIX")), QDir(dir.filePath("own/tessdata")).canonicalPath());
  if (before.isEmpty())
    qunsetenv("TESSDATA_PREFIX");
  else
    qputenv("TESSDATA_PREFIX", before.toLocal8Bit());
}

TEST(FindEngine, SearchOrderStartsNextToTheProgram) {
  const QStringList candidates = _tesseract_candidates();
  ASSERT_EQ(candidates.size(), 4);
  EXPECT_EQ(candidates[0], QFileInfo(winproc::executable_path()).dir().filePath("tesseract/tesseract.exe"));
  EXPECT_EQ(candidates[2], "C:\\Program Files\\Tesseract-OCR\\tesseract.exe");
  EXPECT_EQ(candidates[3], "C:\\Program Files (x86)\\Tesseract-OCR\\tesseract.exe");
  // No configured path and an empty one stay distinct: the first gives nullopt, the second comes
  // back as an empty string.
  EXPECT_EQ(_find_tesseract(std::nullopt), std::nullopt);
  EXPECT_EQ(_find_tesseract(QString()), QString());
}

TEST(LowPriority, EngineRunsAfterTheFirstBatch) {
  QTemporaryDir dir;
  const QString log = dir.filePath("log");
  winproc::set_env("FAKE_TESS_LOG", log.toLocal8Bit());
  winproc::set_env("OMP_THREAD_LIMIT", "4");
  // This run comes before the priority is lowered and logs the niceness that the later run is
  // measured against.
  _run_engine(fixtures::fake_tesseract(), {QStringLiteral("in.png"), dir.filePath("out"), QStringLiteral("x")});
  EXPECT_EQ(winproc::standard_launcher().last_options()->creationflags, winproc::CREATE_NO_WINDOW);
  _low_priority_tesseract();
  // The second call must change nothing more, and the thread limit of 4 set above must outlast
  // both.
  _low_priority_tesseract();
  EXPECT_EQ(qgetenv("OMP_THREAD_LIMIT"), "4");
  _run_engine(fixtures::fake_tesseract(), {QStringLiteral("in.png"), dir.filePath("out"), QStringLiteral("x")});
  EXPECT_EQ(winproc::standard_launcher().last_options()->creationflags, 0x08004000u);
  const QStringList lines = read(log).split('\n');
  const QStringList nices = lines.filter(QStringLiteral("nice:"));
  ASSERT_EQ(nices.size(), 2);
  // The number follows the five characters of "nice:". The difference is one BELOW_NORMAL_NICE,
  // not two, although the priority was lowered twice.
  EXPECT_EQ(nices[1].mid(5).toInt(), nices[0].mid(5).toInt() + winproc::BELOW_NORMAL_NICE);
  EXPECT_EQ(lines.filter(QStringLiteral("omp:")).last(), "omp:4");
  qunsetenv("FAKE_TESS_LOG");
}

}  // namespace
