// Whole runs against the fake TallyPrime: a generated statement is read,
// analysed, posted and read back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "pipeline_fake_books.h"
#include "tests/support/fake_tally.h"
#include "tests/support/pdf_fixtures.h"
#include "tests/support/qt_print.h"
#include "zel/books/reconcile.h"
#include "zel/pipeline/analyze.h"
#include "zel/pipeline/chain.h"
#include "zel/pipeline/post.h"
#include "zel/sheet_import/sheet_rows.h"

using namespace pipeline_fake_books;
using test_support::FakeScenario;
using test_support::FakeTally;
using zel::pipeline::Session;
namespace rc = zel::reconcile;

namespace {

// The fake Tally starts with empty books and keeps what is posted to it for the length of a test,
// so the order of analysing and posting decides what each session sees.
class WholeRun : public ::testing::Test {
 protected:
  // No ready statement is passed, so the file at the path is really read, and each call makes a
  // new session from Tally's state at that moment.
  Session analysed(const QString& path) {
    return zel::pipeline::analyze(path, cfg, std::nullopt, dir.path(), [this](const QString& l) { lines << l; });
  }

  // Counts only the requests that import data. Posting may also read from Tally to look for
  // duplicates, so an empty request list would be too strict a test for "nothing was posted".
  int imports_sent() const {
    int n = 0;
    for (const auto& r : tally.requests()) n += r.text().contains(QStringLiteral("<TALLYREQUEST>Import Data"));
    return n;
  }

  // Always writes june.csv, so each call replaces the statement before it. An empty body leaves
  // the heading alone, a statement without lines.
  QString csv(const QByteArray& body) {
    const QString path = dir.filePath(QStringLiteral("june.csv"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Date,Narration,Withdrawal,Deposit,Balance\n" + body);
    return path;
  }

  // Must stay declared before cfg, because members are initialised in this order and config_for
  // reads from it.
  FakeTally tally{empty_books()};
  QTemporaryDir dir;
  zel::config::Map cfg = config_for(tally);
  QStringList lines;
};

// The balances run on from an opening 100,000.00: plus 15,000.00 is 115,000.00, less 2,300.00 is
// 112,700.00, less 25,000.00 is 87,700.00, plus 8,200.00 is 95,900.00. A changed amount needs
// every later balance changed too.
const QByteArray JUNE_LINES =
    "03/06/2024,NEFT ACME TRADERS,,15000.00,115000.00\n"
    "04/06/2024,UPI FUEL STATION,2300.00,,112700.00\n"
    "07/06/2024,IMPS RENT JUNE,25000.00,,87700.00\n"
    "10/06/2024,CHQ DEP 004512,,8200.00,95900.00\n";

TEST_F(WholeRun, PdfStatementIsPostedOnceAndFoundByItsMarkerAfterwards) {
  const QString pdf = dir.filePath(QStringLiteral("statement.pdf"));
  fixtures::write_statement_pdf(pdf, 1, 12);
  Session first = analysed(pdf);
  // Has to be made before the posting below, so that it holds all twelve lines as new when they
  // are already in Tally.
  Session stale = analysed(pdf);  // the same statement opened twice
  ASSERT_EQ(first.recon->by_status(rc::NEW_VOUCHER).size(), 12u) << lines.join(u'\n');
  zel::pipeline::post(first, [](const QString&) {});
  EXPECT_EQ(first.confirmed.size(), 12u);
  EXPECT_EQ(first.actions.back().second, QStringLiteral("12"));

  // Read back: every line is found by the marker in its voucher's narration.
  Session again = analysed(pdf);
  // The marker at the end of the narration carries the line's own key, which ties the voucher to
  // exactly this line.
  for (const auto& m : again.recon->matches) {
    ASSERT_TRUE(m.entry) << m.txn->idx;
    EXPECT_TRUE(m.entry->narration.endsWith(QStringLiteral(" [ZEL:") + m.txn->key() + u']'));
    EXPECT_EQ(m.status, rc::ALREADY_RECONCILED);
  }
  // Drops the imports of the first posting, so that the count below covers only what comes after
  // it.
  tally.clear_requests();
  zel::pipeline::post(again, [](const QString&) {});
  EXPECT_EQ(imports_sent(), 0);
  EXPECT_EQ(again.meta.post_summary, (zel::pipeline::PostSummary{0, 0, 0}));

  // The session opened before posting still holds every line as new; the
  // duplicate check finds them all in Tally and posts nothing.
  QStringList said;
  zel::pipeline::post(stale, [&](const QString& l) { said << l; });
  EXPECT_EQ(imports_sent(), 0);
  EXPECT_TRUE(stale.confirmed.empty());
  // All twelve count as posted earlier and none as a possible duplicate, because the marker
  // identifies them; date and amount need not be relied on.
  EXPECT_EQ(stale.actions[0], (zel::pipeline::Action{QStringLiteral("Not posted - already in Tally"),
                                                     QStringLiteral("12 line(s) (12 posted earlier by Korvane, 0 possible duplicates)")}));
  EXPECT_EQ(said[0], QStringLiteral("  12 line(s) held back: already in Tally"));
  for (const auto& m : stale.recon->matches)
    EXPECT_EQ(m.reason, QStringLiteral("NOT POSTED - already posted by Korvane (found in Tally)"));
}

TEST_F(WholeRun, VoucherEnteredByHandMeanwhileIsHeldAsPossibleDuplicate) {
  const QString path = csv(JUNE_LINES);
  Session s = analysed(path);
  ASSERT_EQ(s.recon->by_status(rc::NEW_VOUCHER).size(), 4u) << lines.join(u'\n');
  // Somebody enters the rent by hand, two days after the bank's date, without a marker.
  tally.update_scenario([](FakeScenario& sc) {
    // The amount is in paise, so -2500000 is a payment of 25,000.00, the figure of the third June
    // line. The date is two days off and there is no marker, so only the likeness of date and
    // amount can find it.
    sc.companies[0].vouchers.push_back(bank_voucher(QDate(2024, 6, 9), QStringLiteral("31"), -2500000, QStringLiteral("rent")));
  });
  QStringList said;
  zel::pipeline::post(s, [&](const QString& l) { said << l; });
  const auto& rent = s.recon->matches[2];
  EXPECT_EQ(rent.reason, QStringLiteral("NOT POSTED - possible duplicate: Tally already has Payment 31 dated 09-06-2024 for 25,000.00"));
  // One held line does not stop the others: the remaining three are posted and confirmed.
  EXPECT_EQ(s.confirmed.size(), 3u);
  EXPECT_FALSE(s.confirmed.count(rent.txn->key()));
  EXPECT_EQ(s.actions[0].second, QStringLiteral("1 line(s) (0 posted earlier by Korvane, 1 possible duplicates)"));
  EXPECT_TRUE(said.contains(QStringLiteral("  1 line(s) held back: already in Tally")));

  Session back = analysed(path);
  // Three lines are now found by the vouchers just posted and the rent by the one entered by hand,
  // so a second posting would have nothing to send.
  EXPECT_EQ(back.recon->by_status(rc::NEW_VOUCHER).size(), 0u);
  EXPECT_EQ(back.recon->matches[2].entry->vch_no, QStringLiteral("31")) << "the hand-made voucher is the rent's match";
}

TEST_F(WholeRun, BlindReadingBlocksPosting) {
  tally.update_scenario([](FakeScenario& sc) {
    // Each read method gets the same crippled answer, since a single one left readable could still
    // supply the voucher and the reading would not be blind.
    for (const auto& m : zel::tally::TallyClient::METHODS) sc.styles[m.name] = test_support::StyleAnswer::HeadsOnly;
    sc.companies[0].vouchers.push_back(bank_voucher(QDate(2024, 6, 3), QStringLiteral("5"), 1500000));
    // The balance goes from -100,000.00 to -115,000.00, a movement of 15,000.00, just what the
    // unread voucher is worth. The window in the message runs from 75 days before 3 June to 15
    // days after 10 June.
    sc.companies[0].balances_from[QStringLiteral("HDFC Bank")] = {{QDate(2000, 1, 1), QStringLiteral("-100000.00")},
                                                                  {QDate(2024, 6, 3), QStringLiteral("-115000.00")}};
  });
  Session s = analysed(csv(JUNE_LINES));
  EXPECT_TRUE(s.meta.read_blind);
  EXPECT_TRUE(s.blocked);
  const QString blind = QStringLiteral("Tally shows 'HDFC Bank' moving by 15,000.00 between 20-03-2024 and 25-06-2024, but "
                                       "Korvane could not read any of its vouchers.");
  ASSERT_FALSE(s.problems.isEmpty());
  EXPECT_TRUE(s.problems[0].startsWith(blind)) << s.problems[0];

  tally.clear_requests();
  // The refusal comes before any contact with Tally: not even the search for duplicates is sent,
  // as the empty request list shows.
  zel::pipeline::post(s, [](const QString&) {});
  EXPECT_TRUE(s.problems.last().startsWith(QStringLiteral("NOT POSTED: ") + blind));
  EXPECT_FALSE(s.posted);
  EXPECT_TRUE(tally.requests().empty());
}

TEST_F(WholeRun, CommandLineChainWritesFilesOrPostsAndAlwaysTheReport) {
  const QString path = csv(JUNE_LINES);
  // The fourth argument decides between the two roads: false writes the vouchers to a file and
  // sends no import, true posts them.
  const Session exported = zel::pipeline::run(path, cfg, std::nullopt, false, std::nullopt, dir.path(), [](const QString&) {});
  EXPECT_EQ(imports_sent(), 0);
  EXPECT_TRUE(QFile::exists(QDir(exported.out_dir).filePath(QStringLiteral("02_new_vouchers.xml"))));
  EXPECT_TRUE(QFile::exists(exported.report()));

  cfg["tally"]["bank_ledger"] = "Kotak Bank";
  const Session refused = zel::pipeline::run(path, cfg, std::nullopt, true, std::nullopt, dir.path(), [](const QString&) {});
  EXPECT_EQ(imports_sent(), 0);
  const QString why = QStringLiteral("NOT POSTED: Create the bank ledger 'Kotak Bank' in Tally first (under Bank Accounts, "
                                     "with its opening balance) or pick the correct one.");
  EXPECT_EQ(refused.problems.last(), why);
  bool shown = false;
  // Reads the finished report back and looks for the refusal in any cell of the Summary sheet, so
  // its position there may change freely.
  for (const auto& r : zel::sheet_import::read_rows(refused.report(), QStringLiteral("Summary")))
    for (const auto& c : r) shown = shown || zel::sheet_import::txt(c) == why;
  EXPECT_TRUE(shown) << "the report carries the refusal";

  // That all four lines are posted now also shows that the export and the refused run left nothing
  // in Tally; otherwise some would be held back as duplicates.
  cfg["tally"]["bank_ledger"] = "HDFC Bank";
  const Session posted = zel::pipeline::run(path, cfg, std::nullopt, true, std::nullopt, dir.path(), [](const QString&) {});
  EXPECT_TRUE(posted.posted);
  EXPECT_EQ(posted.confirmed.size(), 4u);
  EXPECT_TRUE(QFile::exists(posted.report()));

  // Replaces june.csv with a statement without lines, so this has to come last. The books file
  // does not exist, and the run still ends with a report because a bare session never reads it.
  const Session bare = zel::pipeline::run(csv(""), cfg, std::nullopt, true, dir.filePath(QStringLiteral("none.xlsx")),
                                          dir.path(), [](const QString&) {});
  EXPECT_FALSE(bare.recon.has_value());
  EXPECT_TRUE(QFile::exists(bare.report()));
  EXPECT_TRUE(bare.files.isEmpty());
}

// What the stages leave in the log while Tally misbehaves: short reasons,
// never a request, a reply or a statement's narration.
// The connector's own diagnosis line of each Day Book request style names up
// to three ledgers; it belongs to the connector, not to these stages.
QStringList logged;
// Qt takes a plain function as message handler, which cannot capture anything, so the texts go to
// a list outside the fixture.
void keep_message(QtMsgType, const QMessageLogContext& context, const QString& text) {
  // Both the category and the opening words must match, so any other message of the connector is
  // still kept and checked.
  if (QLatin1String(context.category) == QLatin1String("zel.tally") && text.startsWith(QStringLiteral("read method ")))
    return;
  logged << text;
}

TEST_F(WholeRun, LogsHoldShortReasonsOnly) {
  logged.clear();
  const QtMessageHandler before = qInstallMessageHandler(keep_message);
  const QString path = csv(JUNE_LINES);
  // Three kinds of trouble follow one another: faulty import replies, a connection dropped while
  // posting, and a Tally that no longer listens. Each leaves its own messages in the one list.
  tally.update_scenario([](FakeScenario& sc) { sc.import_faults.accept_first = {{1, 1}}; });
  Session s = analysed(path);
  zel::pipeline::post(s, [](const QString&) {});
  tally.update_scenario([](FakeScenario& sc) {
    sc.import_faults = {};
    // The first posting has already raised this count; back at zero, the connection drops on the
    // very next import.
    sc.imports_seen = 0;
    sc.import_faults.drop_connection_on = 1;
  });
  Session again = analysed(path);
  EXPECT_ANY_THROW(zel::pipeline::post(again, [](const QString&) {}));
  tally.stop_listening();
  analysed(path);
  // The earlier handler is put back before the checks, so nothing logged from here on is added to
  // the list being examined.
  qInstallMessageHandler(before);

  EXPECT_FALSE(logged.isEmpty()) << "the failures were logged";
  for (const QString& text : logged) {
    // A '<' would betray a piece of XML, from a request or a reply. The words below cover
    // narrations, the company, the ledger, an amount and the marker.
    EXPECT_FALSE(text.contains(u'<')) << text;
    for (const char* word : {"ACME", "FUEL", "RENT", "004512", "HDFC", "Acme", "15000", "ZEL:"})
      EXPECT_FALSE(text.contains(QLatin1String(word))) << text;
    EXPECT_LT(text.size(), 120) << text;
  }
}

}  // namespace
