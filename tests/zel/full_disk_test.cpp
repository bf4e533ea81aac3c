// The core's writers on a disk that fills: the Tally import files, the learned
// rules, the OCR caches and the workbook keep what they had and say so (the
// caches quietly skip), for small files and large.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "pipeline_fixtures.h"
#include "tests/support/small_disk.h"
#include "zel/config/config.h"
#include "zel/errors.h"
#include "zel/extractor/ocr/cut_cache.h"
#include "zel/extractor/ocr/ocr_cache.h"
#include "zel/pipeline/import_files.h"
#include "zel/report/sheet_model.h"

namespace {

using test_support::DiskWriter;
using test_support::SmallDisk;

// Text that does not shrink in a compressed file.
QString unlike_text(int n, int round) {
  // The hash covers n, a slash and round, so the same pair gives the same 40 hex characters on
  // every call, while a new round gives a row different text of the same length.
  return QString::fromLatin1(
      QCryptographicHash::hash(QByteArray::number(n) + '/' + QByteArray::number(round), QCryptographicHash::Sha1)
          .toHex());
}

// One row stands for about 1,000 bytes of size, so 20,000 gives 20 rows. The floor of one means
// that even size 0 hands build_xml a line.
void import_files(SmallDisk& disk, qsizetype size, int round) {
  const QString run = disk.path("run");
  QDir().mkpath(run);
  std::vector<zel::models::Match> rows;
  for (int i = 0; i < std::max<qsizetype>(1, size / 1000); ++i)
    rows.push_back(pipeline_fixtures::row(
        pipeline_fixtures::line(i + 1, QDate(2024, 4, 5), "NEFT " + unlike_text(i, round), "0", "10"),
        zel::reconcile::NEW_VOUCHER, "Consulting"));
  zel::pipeline::Session s = pipeline_fixtures::session(std::move(rows), run);
  zel::pipeline::build_xml(s);
}

void learned_rules(SmallDisk& disk, qsizetype size, int round) {
  zel::config::Map cfg = zel::config::DEFAULTS;
  // cfg is a copy of the defaults, so this moves the rules file onto the small disk without
  // touching DEFAULTS.
  cfg["_learned_path"] = disk.path("learned_rules.yaml").toStdString();
  zel::config::Map rules = zel::config::Map::array();
  for (int i = 0; i < std::max<qsizetype>(1, size / 100); ++i)
    rules.push_back({{"match", unlike_text(i, round).toStdString()}, {"ledger", "Rent"}});
  zel::config::save_learned(cfg, rules);
}

void page_cache(SmallDisk& disk, qsizetype size, int round) {
  zel::extractor::OcrPage page;
  for (int i = 0; i < std::max<qsizetype>(1, size / 80); ++i)
    page.words.push_back({unlike_text(i, round), 10, 20, 30.0 + i, 40.0 + i});
  zel::extractor::_cache_put(disk.path("ocr_cache/key_p1.json"), page);
}

// The payload is exactly size bytes of one repeated letter, a for round 0 and b for round 1, so
// rounds differ in content but not in length. Unlike the other writers it has no floor: size 0
// passes an empty array.
void cut_cache(SmallDisk& disk, qsizetype size, int round) {
  zel::extractor::_cut_cache_put(disk.path("ocr_cache/cut.json"), QByteArray(size, char('a' + round)));
}

void workbook(SmallDisk& disk, qsizetype size, int round) {
  zel::report::Workbook wb;
  zel::report::Sheet& sheet = zel::report::add_sheet(wb, "Lines");
  // Forty hex digits carry 20 bytes of hash, which compression cannot go below, so a row counts as
  // 25 bytes of size: 100,000 gives 4,000 rows.
  for (int i = 0; i < std::max<qsizetype>(1, size / 25); ++i) zel::report::append(sheet, {unlike_text(i, round), qint64(i)});
  zel::report::save(wb, disk.path("report.xlsx"));
}

// The false marks the two caches, which skip a full disk without an error; the other writers have
// to report it.
const std::vector<DiskWriter> WRITERS = {
    {"import_files", import_files},
    {"learned_rules", learned_rules},
    {"page_ocr_cache", page_cache, false},
    {"cut_ocr_cache", cut_cache, false},
    {"workbook", workbook},
};

class CoreWriters : public ::testing::TestWithParam<test_support::FullDiskCase> {};

TEST_P(CoreWriters, AFullDiskKeepsWhatWasSaved) {
  const auto& [writer, fill] = GetParam();
  // The helper does the checking itself. A returned text is the reason the case could not run, and
  // it becomes a skip rather than a failure.
  if (const auto why_not = test_support::expect_full_disk_keeps_files(writer, fill.size, fill.room))
    GTEST_SKIP() << why_not->toStdString();
}

INSTANTIATE_TEST_SUITE_P(FullDisk, CoreWriters, test_support::full_disk_cases(WRITERS),
                         test_support::full_disk_case_name);

// The workbook writer keeps its parts in files of the system's temporary
// folder before it packs them; a part cut short there must not make a report.
TEST(WorkbookOnFullDisk, PartsCutShortInTheTemporaryFolderMakeNoReport) {
  // Outside the temporary folder, which the small disk hides.
  QTemporaryDir dir(QDir::current().filePath("report-XXXXXX"));
  const QString path = dir.filePath("report.xlsx");
  {
    // The inner scope closes the file, so the old report is flushed to disk before save is tried
    // on the same path.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the report as it was");
  }
  const auto why_not = SmallDisk::run(
      1 << 20,
      [&](SmallDisk& temporary) {
        // The 4,000 texts below come to 160,000 characters before any markup, far beyond these 8
        // KiB.
        temporary.fill(8 * 1024);
        zel::report::Workbook wb;
        zel::report::Sheet& sheet = zel::report::add_sheet(wb, "Lines");
        for (int i = 0; i < 4000; ++i) zel::report::append(sheet, {unlike_text(i, 0), qint64(i)});
        try {
          zel::report::save(wb, path);
          ADD_FAILURE() << "a workbook whose parts did not fit was saved";
        } catch (const zel::OSError& e) {
          EXPECT_TRUE(e.message().startsWith("Could not write the workbook ")) << e.message().toStdString();
        }
      },
      QDir::tempPath());
  if (why_not) GTEST_SKIP() << why_not->toStdString();
  QFile kept(path);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  // The whole content is compared, so a truncated or half-replaced report fails as well as a
  // missing one.
  EXPECT_EQ(kept.readAll(), "the report as it was");
}

}  // namespace
