// The read stage on generated statements: which reader, the settings handed
// over, and the progress lines.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "tests/support/hostile_pdfs.h"
#include "tests/support/pdf_fixtures.h"
#include "zel/config/config.h"
#include "zel/errors.h"
#include "zel/extractor/basics/stop.h"
#include "zel/extractor/layout/heading_vocab.h"
#include "zel/pipeline/read.h"

using zel::config::Map;
using zel::pipeline::read_statement;

namespace {

class ReadStage : public ::testing::Test {
 protected:
  QString csv(const QString& name, const QByteArray& text) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return path;
  }

  zel::pipeline::Progress collect() {
    return [this](const QString& line) { lines << line; };
  }

  QTemporaryDir dir;
  Map cfg = zel::config::DEFAULTS;
  QStringList lines;
};

TEST_F(ReadStage, PdfGoesToTheStatementReaderWithItsEvents) {
  const QString path = dir.filePath(QStringLiteral("statement.PDF"));
  fixtures::write_statement_pdf(path, 1, 12);
  cfg["pdf"]["dpi"] = "300";
  QStringList events;
  const auto st = read_statement(path, cfg, collect(), [&](const QString& e) { events << e; });
  ASSERT_EQ(st.txns.size(), 12u);
  EXPECT_EQ(lines, QStringList({QStringLiteral("Reading statement.PDF ..."),
                                QStringLiteral("  ") + st.bank + QStringLiteral(": 12 transactions, 12 pass the balance check")}));
  EXPECT_TRUE(events.contains(QStringLiteral("§total|1")));
}

TEST_F(ReadStage, SpreadsheetByLowerCaseExtensionWithPlaceholdersCounted) {
  // The 03-04 line is missing: the balance jumps by 300 between 02-04 and 04-04.
  const QString path = csv(QStringLiteral("STATEMENT.CSV"),
                           "Date,Narration,Withdrawal,Deposit,Balance\n"
                           "01/04/2024,OPENING NEFT,,1000.00,1000.00\n"
                           "02/04/2024,UPI SHOP,100.00,,900.00\n"
                           "04/04/2024,UPI FUEL,50.00,,550.00\n"
                           "05/04/2024,SALARY,,2000.00,2550.00\n");
  QStringList events;
  const auto st = read_statement(path, cfg, collect(), [&](const QString& e) { events << e; });
  ASSERT_EQ(st.txns.size(), 5u);
  int passed = 0;
  for (const auto& t : st.txns) passed += t->balance_ok == true;
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines[0], QStringLiteral("Reading STATEMENT.CSV ..."));
  EXPECT_EQ(lines[1], QStringLiteral("  ! 1 line(s) missing from the reading - found from the running balance"));
  EXPECT_EQ(lines[2], QStringLiteral("  ") + st.bank + QStringLiteral(": 5 transactions, ") + QString::number(passed) +
                          QStringLiteral(" pass the balance check"));
  for (qsizetype i = 3; i < lines.size(); ++i) EXPECT_EQ(lines[i], QStringLiteral("  ! ") + st.warnings[i - 3]);
  EXPECT_TRUE(events.isEmpty()) << "the spreadsheet reader gets no events";
}

TEST_F(ReadStage, HeadingWordsComeFromTheTopLevelElseThePdfSection) {
  const QString path = csv(QStringLiteral("s.csv"), "Date,Narration,Withdrawal,Deposit,Balance\n01/04/2024,X,,1.00,1.00\n");
  cfg["header_aliases"] = Map::object();
  cfg["pdf"]["header_aliases"] = Map::parse(R"({"date": ["Txn Posted On"]})");
  read_statement(path, cfg, collect());
  EXPECT_EQ(zel::extractor::EXTRA_RULES().size(), 1u);
  cfg["pdf"].erase("header_aliases");
  cfg.erase("header_aliases");
  read_statement(path, cfg, collect());
  EXPECT_TRUE(zel::extractor::EXTRA_RULES().empty()) << "earlier heading words are cleared";
}

TEST_F(ReadStage, ReaderFailurePassesOnAfterTheFirstLine) {
  EXPECT_ANY_THROW(read_statement(dir.filePath(QStringLiteral("missing.pdf")), cfg, collect()));
  EXPECT_EQ(lines, QStringList{QStringLiteral("Reading missing.pdf ...")});
}

// The reader is chosen by the extension alone, and the 'pdf' options are
// taken only for the PDF reader: a dpi that is no number fails a PDF but not
// a spreadsheet.
TEST_F(ReadStage, PdfOptionsReachOnlyThePdfReader) {
  const QByteArray sheet = "Date,Narration,Withdrawal,Deposit,Balance\n01/04/2024,X,,1.00,1.00\n";
  struct Case {
    const char* name;
    bool pdf;
    const char* dpi;
    std::size_t lines;  // 0: the reading fails with ValueError
  };
  const std::vector<Case> cases = {
      {"statement", true, "300", 12},
      {"statement.pdf", true, "three hundred", 0},
      {"statement.csv", false, "three hundred", 1},
  };
  for (const Case& c : cases) {
    const QString path = dir.filePath(QString::fromLatin1(c.name));
    if (c.pdf)
      fixtures::write_statement_pdf(path, 1, 12);
    else
      csv(QString::fromLatin1(c.name), sheet);
    cfg["pdf"]["dpi"] = c.dpi;
    if (c.lines == 0) {
      EXPECT_THROW(read_statement(path, cfg, collect()), zel::ValueError) << c.name;
      continue;
    }
    EXPECT_EQ(read_statement(path, cfg, collect()).txns.size(), c.lines) << c.name;
  }
}

}  // namespace

namespace {

// A file that claims more pages than it holds is read for the pages it holds,
// with one note naming the count it cannot hold.
TEST_F(ReadStage, APdfIsReadForThePagesItHoldsWhateverItClaims) {
  const QString path = dir.filePath(QStringLiteral("claims.pdf"));
  test_support::write_bytes(path, test_support::one_page_claiming(2147483647));
  QStringList pages;
  const auto st = read_statement(path, cfg, collect(), [&](const QString& e) {
    if (e.startsWith(QStringLiteral("§page|"))) pages << e;
  });
  EXPECT_EQ(st.pages, 1);
  // Each reading pass visits the one page there is, and no other.
  ASSERT_FALSE(pages.isEmpty());
  EXPECT_LE(pages.size(), 4) << pages.join(' ').toStdString();
  for (const QString& page : pages) EXPECT_TRUE(page.startsWith(QStringLiteral("§page|1|1|"))) << page.toStdString();
  const QStringList notes = st.warnings.filter(QStringLiteral("2147483647"));
  ASSERT_EQ(notes.size(), 1) << st.warnings.join(" | ").toStdString();
  EXPECT_EQ(notes[0], QStringLiteral("The PDF claims 2147483647 pages but holds 1; only the pages it holds were read."));
}

// A reading stopped goes no page further, whether the stop came before it
// started or while a page was read.
TEST_F(ReadStage, AStoppedReadingReadsNoFurtherPage) {
  const QString path = dir.filePath(QStringLiteral("long.pdf"));
  fixtures::write_statement_pdf(path, 6, 10);
  std::atomic<bool> stop{true};
  EXPECT_THROW(read_statement(path, cfg, collect(), {}, &stop), zel::extractor::Stopped);

  stop = false;
  QStringList after_stop;
  try {
    read_statement(path, cfg, collect(), [&](const QString& e) {
      if (!e.startsWith(QStringLiteral("§page|"))) return;
      if (stop) after_stop << e;
      stop = true;  // stopped while the first page is read
    }, &stop);
  } catch (const zel::extractor::Stopped&) {
  }
  EXPECT_TRUE(after_stop.isEmpty()) << after_stop.join(' ').toStdString();

  // A spreadsheet is read whole, then the stop is seen.
  const QString sheet = csv(QStringLiteral("s.csv"), "Date,Narration,Withdrawal,Deposit,Balance\n01/04/2024,X,,1.00,1.00\n");
  stop = true;
  EXPECT_THROW(read_statement(sheet, cfg, collect(), {}, &stop), zel::extractor::Stopped);
}

// A spreadsheet larger than the bound is refused before any of it is read,
// saying its size and the bound, and the bound is a setting.
TEST_F(ReadStage, ASpreadsheetOverTheBoundIsRefusedUnreadSayingBothSizes) {
  const QString huge = dir.filePath(QStringLiteral("huge.csv"));
  {
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Date,Narration,Withdrawal,Deposit,Balance\n");
    ASSERT_TRUE(f.resize(qint64(2) << 30));  // sparse: no disk is filled
  }
  const QString small = csv(QStringLiteral("small.csv"),
                            "Date,Narration,Withdrawal,Deposit,Balance\n01/04/2024,X,,1.00,1.00\n" + QByteArray(2 << 20, ' '));
  struct Case {
    QString path;
    Map bound;  // null: the default
    QString refusal;  // empty: read
  };
  const Case cases[] = {
      {huge, Map(), "huge.csv is 2048 MB, larger than the 20 MB Korvane reads from an Excel or CSV statement"},
      {small, Map(), ""},
      {small, 1, "small.csv is 2.0 MB, larger than the 1 MB Korvane reads from an Excel or CSV statement"},
      {small, "lots", "max_sheet_mb"},
      {small, 0, ""},  // below 1 stops nothing: the default holds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bound.dump() + " " + c.path.toStdString());
    Map with = cfg;
    if (!c.bound.is_null()) with["pdf"]["max_sheet_mb"] = c.bound;
    try {
      read_statement(c.path, with, collect());
      EXPECT_TRUE(c.refusal.isEmpty()) << "read";
    } catch (const zel::ValueError& e) {
      EXPECT_TRUE(!c.refusal.isEmpty() && e.message().contains(c.refusal)) << e.message().toStdString();
    }
  }
}

}  // namespace
