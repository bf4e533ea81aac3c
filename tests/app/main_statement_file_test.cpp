/*
 * Checks how a statement file is identified and measured, and what reading one leaves in the
 * diagnostic log. The key and size tests write small files into temporary folders and compare the
 * results with values worked out independently. The ReadLog tests go round a full loop: start
 * makes a key pair and a logger that gets the public half, log_statement writes its records
 * through that logger, and records opens the sealed file with the private half. A test has to call
 * start first, because the fixture creates no logger by itself.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>

#include "app/diag/diag.h"
#include "app/opening/statement_file.h"
#include "tests/support/fake_support.h"
#include "zel/system/diagcrypto.h"

using app::opening::file_key;
using app::opening::size_kb;
using json = nlohmann::ordered_json;

namespace {

// The check is an EXPECT because an ASSERT cannot be used in a function that returns a value. The
// local QFile closes on return, which flushes the bytes, so a caller can read the file at once.
QString write_file(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  QFile file(dir.filePath(name));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return file.fileName();
}

TEST(StatementFileKey, FollowsTheContentNotTheName) {
  QTemporaryDir a, b;
  const QByteArray pdf = "%PDF-1.4 statement bytes";
  const QString first = write_file(a, "april.pdf", pdf);
  const QString copy = write_file(b, "April statement (1).pdf", pdf);
  const QString other = write_file(a, "may.pdf", pdf + "!");
  EXPECT_EQ(file_key(first), file_key(copy));
  EXPECT_NE(file_key(first), file_key(other));
  EXPECT_EQ(file_key(first).size(), 20);
  EXPECT_EQ(file_key(first), QString(QCryptographicHash::hash(pdf, QCryptographicHash::Sha1).toHex().left(20)));
}

TEST(StatementFileKey, AMissingFileIsKeyedByItsPathText) {
  EXPECT_EQ(file_key("/no/such/file.pdf"),
            QString(QCryptographicHash::hash("/no/such/file.pdf", QCryptographicHash::Sha1).toHex().left(20)));
  // The path text is hashed as given, without normalising: the doubled slash gives another key
  // although both spellings name the same place.
  EXPECT_NE(file_key("/no/such/file.pdf"), file_key("/no/such//file.pdf"));
}

// Halves go to the even neighbour: 512 bytes is 0.5 KiB and gives 0, 1536 is 1.5 and gives 2, and
// 2560 is 2.5 and gives 2 as well. 513 is just over a half and gives 1.
TEST(StatementFileSize, KibRoundedHalfToEven) {
  QTemporaryDir dir;
  const std::pair<int, qint64> cases[] = {{0, 0}, {511, 0}, {512, 0}, {513, 1}, {1536, 2}, {2560, 2}};
  for (const auto& [bytes, kib] : cases)
    EXPECT_EQ(size_kb(write_file(dir, QString::number(bytes), QByteArray(bytes, 'x'))), kib) << bytes;
  EXPECT_EQ(size_kb(dir.filePath("missing")), 0);
}

struct ReadLog : ::testing::Test {
  QTemporaryDir tmp;
  QString priv, pub;
  std::filesystem::path folder;
  std::shared_ptr<app::diag::Logger> logger;

  void start(const QString& level) {
    std::tie(priv, pub) = zel::diagcrypto::new_keypair();
    folder = std::filesystem::path(tmp.path().toStdString()) / "diag";
    logger = app::diag::setup_with_key(pub, folder, "1.0", level);
  }
  void TearDown() override {
    // A test that stops before start has no logger to close.
    if (logger) logger->close();
  }
  // Flushes before reading so that records just logged are in the file. A later record replaces an
  // earlier one of the same kind, so a test sees the last of each.
  std::map<std::string, json> records() {
    logger->flush();
    std::map<std::string, json> by_kind;
    for (const json& r : test_support::open_sealed_file((folder / "current.log").string(), priv))
      by_kind[r["k"].get<std::string>()] = r;
    return by_kind;
  }
};

// Even-numbered rows pass the balance check, so 2500 rows give 1250 passes. With 0 lines the pages
// and both warnings remain, which is the shape of a read that found nothing.
zel::models::Statement statement_of(int lines) {
  zel::models::Statement st;
  st.pages = 3;
  st.ocr_pages = {2, 3};
  for (int i = 0; i < lines; ++i) {
    auto t = std::make_shared<zel::models::StatementTxn>();
    t->date = QDate(2024, 4, 1);
    t->narration = QStringLiteral("UPI/ZOMATO/%1").arg(i);
    t->debit = zel::Decimal::from_text(u"10.50");
    t->balance_ok = i % 2 == 0;
    st.txns.push_back(t);
  }
  st.warnings = {QString(200, 'w'), "second"};
  return st;
}

TEST_F(ReadLog, AGoodReadCountsAndRecordsTextOnlyWhenDetailed) {
  start("detailed");
  app::diag::Usage usage;
  const zel::models::Statement st = statement_of(2500);
  app::opening::log_statement(st, tmp.filePath("april.pdf"), 12.34, &usage);
  EXPECT_EQ(usage.pdfs, 1);
  EXPECT_EQ(usage.pages, 3);
  EXPECT_EQ(usage.ok, 1);
  EXPECT_EQ(usage.failed, 0);
  EXPECT_EQ(usage.rows, 2500);
  EXPECT_DOUBLE_EQ(usage.ocr_s, 12.34);
  auto r = records();
  ASSERT_TRUE(r.count("pdf"));
  EXPECT_EQ(r["pdf"]["rows"], 2500);
  EXPECT_EQ(r["pdf"]["balance_ok"], 1250);
  EXPECT_EQ(r["pdf"]["ocr_pages"], 2);
  EXPECT_EQ(r["pdf"]["seconds"], 12.3);
  // A warning goes as its kind and page, never as its words.
  EXPECT_EQ(r["pdf"]["warnings"][0], (json{{"kind", ""}, {"page", nullptr}}));
  EXPECT_EQ(r["pdf"]["warnings"][1], (json{{"kind", "second"}, {"page", nullptr}}));
  EXPECT_FALSE(r.count("parse_failed"));
  ASSERT_TRUE(r.count("pdf_detail"));
  // The detail record is capped at 2000 transactions, while the row count above still tells the
  // full 2500.
  EXPECT_EQ(r["pdf_detail"]["txns"].size(), 2000u);
  EXPECT_EQ(r["pdf_detail"]["txns"][0], json::array({"2024-04-01", "UPI/ZOMATO/0", "10.50", "0", "None", ""}));
  EXPECT_EQ(r["pdf_detail"]["period"], json::array({"None", "None"}));
}

// The reader's warnings as diagnostics keep them: the reader's own words up
// to what a statement could have put there, the page they name; never a row,
// a name or a number of the statement.
TEST_F(ReadLog, AWarningIsKeptAsItsKindAndPage) {
  const std::vector<std::tuple<QString, std::string, json>> cases = {
      {"Page 3: row without amount or balance skipped: NEFT RAVI KUMAR 50100123456789",
       "page # row without amount or balance skipped", 3},
      {"Page 12 could not be read - this part of the PDF file is damaged (syntax error in 'Ravi Kumar'). The other "
       "pages were read",
       "page # could not be read this part of the pdf file is damaged", 12},
      {"The PDF claims 2147483647 pages but holds 1; only the pages it holds were read.",
       "the pdf claims # pages but holds #", nullptr},
      {"3 row(s) failed the running-balance check - review them in the report", "# row failed the running-balance check review them in the report", nullptr},
      {"Printed opening balance 1,23,456.00 does not agree with the first row; using", "printed opening balance # does not agree with the first row", nullptr},
      {"Row 4 of the sheet 'Ravi Kumar HDFC', taken as the heading row, reads like a transaction (01/04/2024 RENT)",
       "row # of the sheet", nullptr},
      {"UPI/RAVI KUMAR/50100123456789 could not be placed", "", nullptr},
  };
  for (const auto& [warning, kind, page] : cases)
    EXPECT_EQ(app::diag::warning_kind(warning), (json{{"kind", kind}, {"page", page}})) << warning.toStdString();

  start("standard");
  zel::models::Statement st = statement_of(0);
  // These two warnings hold a name, an account number, a date and a narration word. The statement
  // has no rows, so both the pdf and the parse_failed record are written and each is searched for
  // them.
  st.warnings = {std::get<0>(cases[0]), std::get<0>(cases[5])};
  app::opening::log_statement(st, tmp.filePath("blank.pdf"), 1.0);
  auto r = records();
  for (const char* kind : {"pdf", "parse_failed"}) {
    const std::string told = r[kind].dump();
    for (const char* personal : {"RAVI", "Ravi", "50100123456789", "RENT", "2024"})
      EXPECT_EQ(told.find(personal), std::string::npos) << kind << ": " << told;
  }
}

TEST_F(ReadLog, AnEmptyReadFailsAndStandardLevelKeepsNoText) {
  start("standard");
  app::diag::Usage usage;
  app::opening::log_statement(statement_of(0), tmp.filePath("blank.pdf"), 1.0, &usage);
  // A statement without transactions counts as failed even though its pages were read.
  EXPECT_EQ(usage.failed, 1);
  EXPECT_EQ(usage.ok, 0);
  auto r = records();
  EXPECT_EQ(r["pdf"]["rows"], 0);
  EXPECT_EQ(r["pdf"]["balance_ok"], 0);
  ASSERT_TRUE(r.count("parse_failed"));
  EXPECT_EQ(r["parse_failed"]["warnings"].size(), 2u);
  EXPECT_FALSE(r.count("pdf_detail"));
}

}  // namespace
