// The analyse stage: its roads (bare, preview, books file, Tally read or
// failed), the book window and the blind-read check.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "pipeline_fake_books.h"
#include "pipeline_fixtures.h"
#include "tests/support/fake_tally.h"
#include "tests/support/qt_print.h"
#include "tests/support/fake_tally_xml.h"
#include "zel/pipeline/analyze.h"
#include "zel/tally/client.h"

using namespace pipeline_fixtures;
using pipeline_fake_books::bank_voucher;
using test_support::FakeScenario;
using test_support::FakeTally;
using test_support::FakeVoucher;
using zel::pipeline::analyze;
using zel::pipeline::Session;

namespace {

// Takes the lines by value and moves them in. All other fields keep their defaults, so a test that
// needs a printed period sets period_to afterwards.
zel::models::Statement statement_of(std::vector<std::shared_ptr<zel::models::StatementTxn>> lines) {
  zel::models::Statement st;
  st.txns = std::move(lines);
  return st;
}

// Each test gets its own fake Tally, output directory and copy of the default settings, so it may
// change any of them without affecting another test.
class AnalyseStage : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests that need another ledger or setting change cfg after this and before run(), which
    // reads cfg as it stands at the call.
    cfg["tally"]["bank_ledger"] = "HDFC Bank";
    cfg["tally"]["company"] = "Acme Traders";
    cfg["tally"]["url"] = tally.url().toStdString();
  }

  // The callback appends to the fixture's list and nothing empties it between runs, so a test that
  // runs twice clears lines itself before checking the second run.
  zel::pipeline::Progress collect() {
    return [this](const QString& line) { lines << line; };
  }

  // The statement is handed over ready-made, so the path serves for its name and no such file is
  // created. The extra dot in the name is there for the check of the output folder's name.
  Session run(zel::models::Statement st, const std::optional<QString>& books = std::nullopt) {
    return analyze(QStringLiteral("/in/April stmt.v2.pdf"), cfg, books, dir.path(), collect(), std::move(st));
  }

  // Always writes daybook.xml, so a second call in one test would replace the first file. The file
  // is closed on return, before analyze opens it.
  QString books_file(const std::vector<FakeVoucher>& vouchers) {
    const QString path = dir.filePath(QStringLiteral("daybook.xml"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(test_support::daybook_xml(vouchers, QStringLiteral("Acme Traders"), true, true, false));
    return path;
  }

  FakeTally tally;
  QTemporaryDir dir;
  zel::config::Map cfg = zel::config::DEFAULTS;
  QStringList lines;
};

TEST_F(AnalyseStage, StatementWithoutLinesGivesABareSession) {
  // A statement without lines ends before any matching: the output folder and the company and
  // ledger names are there, but recon stays unset, no progress is reported and Tally is not
  // contacted.
  const Session s = run({});
  EXPECT_TRUE(QDir(s.out_dir).exists());
  // Only the last extension is dropped: "April stmt.v2.pdf" gives a folder starting "April
  // stmt.v2_".
  EXPECT_TRUE(QFileInfo(s.out_dir).fileName().startsWith(QStringLiteral("April stmt.v2_")));
  EXPECT_EQ(QFileInfo(s.out_dir).dir().path(), dir.path());
  EXPECT_EQ(s.meta.company, QStringLiteral("Acme Traders"));
  EXPECT_EQ(s.meta.bank_ledger, QStringLiteral("HDFC Bank"));
  EXPECT_FALSE(s.recon.has_value());
  EXPECT_FALSE(s.preview_only);
  EXPECT_TRUE(s.problems.isEmpty());
  EXPECT_TRUE(lines.isEmpty());
  EXPECT_TRUE(tally.requests().empty());
}

TEST_F(AnalyseStage, NoBankLedgerGivesAPreviewWithoutTally) {
  // Without a ledger there is nothing to match against, but the line still gets its entry in recon
  // so that it can be shown. The window and the client stay unset because no books are looked for.
  cfg["tally"]["bank_ledger"] = "";
  const Session s = run(statement_of({line(1, QDate(2024, 4, 5), "UPI", "10.00", "0")}));
  EXPECT_TRUE(s.preview_only);
  ASSERT_TRUE(s.recon.has_value());
  EXPECT_EQ(s.recon->matches.size(), 1u);
  EXPECT_EQ(s.problems, QStringList{QStringLiteral("Choose the bank ledger at the top to match these lines with "
                                                   "Tally. Until then they are only shown, nothing can be posted.")});
  EXPECT_EQ(lines, QStringList{QStringLiteral("  (extraction only - no Tally bank ledger given)")});
  EXPECT_FALSE(s.lo.has_value());
  EXPECT_FALSE(s.client.has_value());
  EXPECT_TRUE(tally.requests().empty());

  lines.clear();
  // unread.xlsx is never created, so an attempt to open it could not give the same plain preview.
  const Session from_file =
      run(statement_of({line(1, QDate(2024, 4, 5), "UPI", "10.00", "0")}), dir.filePath(QStringLiteral("unread.xlsx")));
  EXPECT_TRUE(from_file.preview_only) << "a books file is not read without a bank ledger";
  EXPECT_EQ(lines, QStringList{QStringLiteral("  (extraction only - no Tally bank ledger given)")});
}

// The window opens 75 days before the first line and closes 15 days after the period end: 1 April
// 2024 less 75 days is 17 January 2024, and 31 March 2025 plus 15 days is 15 April 2025.
TEST_F(AnalyseStage, BooksFileWindowCountsFromFirstLineToPeriodEnd) {
  auto st = statement_of({line(1, QDate(2024, 4, 1), "NEFT", "0", "100.00"), line(2, QDate(2024, 4, 9), "X", "5.00", "0")});
  st.period_to = QDate(2025, 3, 31);
  // Two vouchers lie exactly on the window's edges and two lie one day outside, so both ends must
  // be inclusive for the count of 2 reported below.
  const QString books = books_file({bank_voucher(QDate(2024, 1, 16), "1", 10), bank_voucher(QDate(2024, 1, 17), "2", 20),
                                    bank_voucher(QDate(2025, 4, 15), "3", 30), bank_voucher(QDate(2025, 4, 16), "4", 40)});
  const Session s = run(std::move(st), books);
  EXPECT_EQ(s.lo, QDate(2024, 1, 17));
  EXPECT_EQ(s.hi, QDate(2025, 4, 15));
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], QStringLiteral("Reading book entries from daybook.xml ..."));
  EXPECT_EQ(lines[1], QStringLiteral("  2 bank-ledger entries in books"));
  // The uncleared count is taken from the session itself, so this checks that the progress line
  // agrees with the result, not what the number is.
  EXPECT_EQ(lines[2], QStringLiteral("  matched 0, already reconciled 0, probable 0, new 2, review 0, uncleared in books ") +
                          QString::number(s.recon->uncleared.size()));
  EXPECT_FALSE(s.client.has_value());
  EXPECT_FALSE(s.ledgers.has_value());
  EXPECT_FALSE(s.blocked);
  EXPECT_TRUE(tally.requests().empty());
}

TEST_F(AnalyseStage, APeriodEndingBeforeTheLastLineStillReachesIt) {
  auto st = statement_of({line(1, QDate(2024, 4, 1), "NEFT", "0", "100.00"), line(2, QDate(2024, 6, 9), "X", "5.00", "0")});
  // The period ends on 30 April but the last line is dated 9 June. The later of the two counts,
  // and 15 days more give 24 June; otherwise the voucher for that line would fall outside the
  // books read.
  st.period_to = QDate(2024, 4, 30);
  const Session s = run(std::move(st), books_file({}));
  EXPECT_EQ(s.hi, QDate(2024, 6, 24)) << "the window ends after the last line, not after the printed period";
}

TEST_F(AnalyseStage, BooksFileWithoutEntriesIsNotBlocked) {
  const Session s = run(statement_of({line(1, QDate(2024, 4, 1), "NEFT", "0", "100.00")}), books_file({}));
  EXPECT_FALSE(s.blocked);
  EXPECT_TRUE(s.problems.isEmpty());
  EXPECT_TRUE(tally.requests().empty()) << "no blind-read request for a books file";
}

TEST_F(AnalyseStage, TallyClosedLeavesOnlyTheNotConnectedProblem) {
  // The port is closed before the run. The session still keeps its client, unlike a run from a
  // books file, and the window is worked out although no voucher arrives.
  tally.stop_listening();
  const Session s = run(statement_of({line(1, QDate(2024, 4, 5), "UPI", "10.00", "0")}));
  EXPECT_TRUE(s.blocked);
  EXPECT_TRUE(s.preview_only);
  EXPECT_TRUE(s.client.has_value());
  // 75 days before 5 April 2024 is 21 January 2024, the date that the progress line below must
  // show.
  EXPECT_EQ(s.lo, QDate(2024, 4, 5).addDays(-75));
  EXPECT_EQ(s.hi, QDate(2024, 4, 20)) << "without a period end the window ends after the last line";
  EXPECT_EQ(s.problems, QStringList{QStringLiteral("Unable to connect to TallyPrime on this computer. Please open "
                                                   "TallyPrime and verify that its integration service is enabled.")});
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Fetching vouchers from Tally 21-01-2024 to ")));
  EXPECT_EQ(lines[1], QStringLiteral("  ! ") + s.problems[0]);
}

TEST_F(AnalyseStage, TallyReadMatchesAndKeepsGoingWhenGroupsFail) {
  // Only the groups request fails. The session must then hold an empty list of groups rather than
  // none, report no problem, and still carry the ledgers, the bill-wise data and the opening book
  // balance.
  tally.update_scenario([](FakeScenario& sc) { sc.failing_requests = {QStringLiteral("ZELGroups")}; });
  cfg["bills"] = zel::config::Map::parse(R"({"enabled": true})");
  const Session s = run(statement_of({line(1, QDate(2024, 4, 5), "RENT APRIL", "25000.00", "0"),
                                      line(2, QDate(2024, 4, 10), "NEW LINE", "0", "99.00")}));
  EXPECT_FALSE(s.blocked);
  EXPECT_FALSE(s.preview_only);
  ASSERT_TRUE(s.groups.has_value());
  EXPECT_TRUE(s.groups->empty());
  ASSERT_TRUE(s.ledgers.has_value());
  EXPECT_TRUE(s.ledgers->contains(QStringLiteral("HDFC Bank")));
  ASSERT_TRUE(s.billwise.has_value());
  EXPECT_TRUE(s.billwise->contains(QStringLiteral("Customer A & Co")));
  EXPECT_EQ(s.meta.book_balance_before, dec("125000.00"));
  EXPECT_TRUE(s.problems.isEmpty());
  ASSERT_EQ(s.recon->matches.size(), 2u);
  EXPECT_EQ(s.recon->matches[1].status, zel::reconcile::NEW_VOUCHER);
  EXPECT_FALSE(QDir(s.out_dir).entryList({QStringLiteral("tally_raw_*.xml")}).isEmpty());
  EXPECT_TRUE(lines.last().startsWith(QStringLiteral("  matched ")));
}

TEST_F(AnalyseStage, MissingBankLedgerSuggestsNamesThatStartAlike) {
  // The renamed ledger differs from 'HDFC Bank' in case and has a longer ending, so the suggestion
  // must ignore case and compare beginnings. 'SBI' must not be offered.
  tally.update_scenario([](FakeScenario& sc) {
    auto& ledgers = sc.companies[0].ledgers;
    ledgers[0].name = QStringLiteral("Hdfc bank current a/c");
    ledgers[1].name = QStringLiteral("SBI");
  });
  const Session s = run(statement_of({line(1, QDate(2024, 4, 5), "UPI", "10.00", "0")}));
  ASSERT_FALSE(s.problems.isEmpty());
  EXPECT_EQ(s.problems[0], QStringLiteral("Ledger 'HDFC Bank' not found in Tally company 'Acme Traders' - did you "
                                          "mean: Hdfc bank current a/c?"));

  lines.clear();
  // No ledger starts like this one, so the message ends with the advice to check the name instead
  // of a suggestion. The vouchers do arrive, and the second problem tells that none of them uses
  // the ledger.
  cfg["tally"]["bank_ledger"] = "Zeta Bank";
  const Session z = run(statement_of({line(1, QDate(2024, 4, 5), "UPI", "10.00", "0")}));
  EXPECT_EQ(z.problems[0],
            QStringLiteral("Ledger 'Zeta Bank' not found in Tally company 'Acme Traders' - check the exact name."));
  EXPECT_TRUE(z.blocked) << "no entries for an unknown ledger";
  EXPECT_TRUE(z.problems[1].startsWith(QStringLiteral("Tally returned 3 vouchers but none use ledger 'Zeta Bank'. "
                                                      "Ledgers seen most: ")));
}

TEST_F(AnalyseStage, EmptyBooksBlockUnlessAllowed) {
  // A line of January 2023 puts the window, 22 October 2022 to 20 January 2023, where the fake
  // books have no vouchers. The statement is copied into each run, so both start from the same
  // lines.
  const auto st = statement_of({line(1, QDate(2023, 1, 5), "UPI", "10.00", "0")});
  const Session blocked = run(st);
  EXPECT_TRUE(blocked.blocked);
  EXPECT_EQ(blocked.problems, QStringList{QStringLiteral("Tally returned no vouchers for 22-10-2022 to 20-01-2023. "
                                                         "Check that the company is open and has entries in this "
                                                         "period (raw reply saved as tally_raw_*.xml in the output "
                                                         "folder).")});
  // The setting lifts the block for empty books only. A bank balance that moves within the window
  // still blocks, as the next test shows.
  cfg["matching"]["allow_empty_books"] = true;
  const Session allowed = run(st);
  EXPECT_FALSE(allowed.blocked) << "the balance does not move: no blind read";
  EXPECT_FALSE(allowed.meta.read_blind);
}

// The balance of the bank ledger as on the day before the window and on its
// last day decides whether a reading without vouchers was blind.
TEST_F(AnalyseStage, BlindReadNeedsAMovementOfACentAndBothBalances) {
  // With empty books allowed, a block in this test can come only from the blind-read check, which
  // is why blocked and read_blind are expected to be equal.
  cfg["matching"]["allow_empty_books"] = true;
  const auto st = statement_of({line(1, QDate(2023, 1, 5), "UPI", "10.00", "0")});
  struct Case {
    const char* name;
    std::map<QDate, QString> balances;  // from date -> Tally's closing balance text
    bool failing;
    bool blind;
  };
  // The last day of the window, 15 days after the line of 5 January. A balance set from this date
  // is the closing one, while the one from 2000 holds before the window.
  const QDate hi(2023, 1, 20);
  // The movement is the balance before less the balance at the end: -100.00 less -100.01 is 0.01
  // and counts, -100.00 less -50.00 is -50.00 and counts, but 0.009 is under a cent. With one
  // balance absent, or the request failing, there is no movement to judge and the reading is not
  // called blind.
  const std::vector<Case> cases = {
      {"one cent", {{QDate(2000, 1, 1), "-100.00"}, {hi, "-100.01"}}, false, true},
      {"fell", {{QDate(2000, 1, 1), "-100.00"}, {hi, "-50.00"}}, false, true},
      {"under a cent", {{QDate(2000, 1, 1), "-100.00"}, {hi, "-100.009"}}, false, false},
      {"none before", {{hi, "-100.00"}}, false, false},
      {"request fails", {{QDate(2000, 1, 1), "-100.00"}, {hi, "-500.00"}}, true, false},
  };
  for (const Case& c : cases) {
    tally.update_scenario([&](FakeScenario& sc) {
      // The ledger's fixed closing balance is emptied, which leaves the dated balances of the case
      // as the ones the scenario holds.
      sc.companies[0].ledgers[0].closing_balance.clear();
      sc.companies[0].balances_from[QStringLiteral("HDFC Bank")] = c.balances;
      // Nothing takes this failure back, so it would spoil any row after it; the failing row has
      // to stay last.
      if (c.failing) sc.failing_requests = {QStringLiteral("ZELLedBal")};
    });
    const Session s = run(st);
    EXPECT_EQ(s.meta.read_blind, c.blind) << c.name;
    EXPECT_EQ(s.blocked, c.blind) << c.name;
    if (c.blind) {
      // The comparison with std::string compares the text; two plain character pointers would
      // compare addresses.
      EXPECT_TRUE(s.problems[0].startsWith(QStringLiteral("Tally shows 'HDFC Bank' moving by ") +
                                           QString::fromLatin1(c.name == std::string("fell") ? "-50.00" : "0.01") +
                                           QStringLiteral(" between 22-10-2022 and 20-01-2023, but Korvane")))
          << s.problems[0];
      EXPECT_EQ(s.problems.size(), 2) << "the no-voucher problem follows";
    }
  }
}

}  // namespace
