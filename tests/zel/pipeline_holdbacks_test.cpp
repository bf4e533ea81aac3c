// The two hold-back checks against the fake TallyPrime.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "pipeline_fake_books.h"
#include "tests/support/fake_tally.h"
#include "tests/support/qt_print.h"
#include "zel/pipeline/guard.h"
#include "zel/pipeline/settle.h"
#include "zel/tally/daybook.h"
#include "zel/tally/imports.h"
#include "zel/tally/error.h"

using namespace pipeline_fake_books;
using pipeline_fixtures::dec;
using pipeline_fixtures::row;
using test_support::FakeScenario;
using test_support::FakeTally;
using zel::pipeline::Session;
namespace rc = zel::reconcile;

namespace {

// The tests date their statement lines on this day, 10 June 2024, and place vouchers around it. It
// lies well inside the window of 1 May to 15 July that with_rows() sets, so an offset such as
// D.addDays(-20) still falls in the range read from Tally.
const QDate D(2024, 6, 10);

// Each test gets its own fake server, starting from a company without vouchers. A test builds a
// session with with_rows(), puts vouchers in place with books(), runs a check over all(s) and
// looks up the reasons by row address. The server also records the requests it receives, so tests
// can fix how often a check may ask.
class HoldBacks : public ::testing::Test {
 protected:
  // A session over new-voucher rows of the given lines, with a live client and window.
  Session with_rows(std::vector<std::shared_ptr<zel::models::StatementTxn>> txns) {
    std::vector<zel::models::Match> rows;
    // The ledger follows the direction in the same way as the rules in config_for(), so rows and
    // configuration agree.
    for (const auto& t : txns) rows.push_back(row(t, rc::NEW_VOUCHER, t->direction() == u"in" ? "Sales" : "Rent"));
    Session s = pipeline_fixtures::session(std::move(rows));
    // This replaces the whole configuration that session() made, so that the URL, company and bank
    // ledger are those of the fake server.
    s.cfg = config_for(tally);
    s.client.emplace(tally.url(), QStringLiteral("Acme Traders"), 10);
    s.lo = QDate(2024, 5, 1);
    s.hi = QDate(2024, 7, 15);
    return s;
  }

  // The pointers lead into the session's own matches. The checks return maps keyed by them, which
  // is why tests look up &m[i], and the vector must not be resized while they are in use.
  static std::vector<zel::models::Match*> all(Session& s) {
    std::vector<zel::models::Match*> out;
    for (auto& m : s.recon->matches) out.push_back(&m);
    return out;
  }

  // The given list replaces the vouchers of the first company and adds nothing to them, so a later
  // call must pass the earlier vouchers again to keep them.
  void books(std::vector<test_support::FakeVoucher> vouchers) {
    tally.update_scenario([&](FakeScenario& sc) { sc.companies[0].vouchers = vouchers; });
  }

  // The bank ledger's entries as Tally shows them now.
  zel::tally::Entries tally_entries() const {
    // The dates repeat the session window, because the result is handed to reading_of() together
    // with the session's lo and hi.
    zel::tally::TallyClient client(tally.url(), QStringLiteral("Acme Traders"), 10);
    return zel::tally::parse_bank_entries(client.fetch_vouchers(QDate(2024, 5, 1), QDate(2024, 7, 15)),
                                          QStringLiteral("HDFC Bank"));
  }

  FakeTally tally{empty_books()};
};

TEST_F(HoldBacks, NothingToCheckMakesNoRequest) {
  Session s = with_rows({line(1, D, "X", "0", "10.00")});
  EXPECT_TRUE(zel::pipeline::already_in_tally(s, {}).empty());
  EXPECT_TRUE(zel::pipeline::bills_on_hold(s, {}).empty());
  EXPECT_TRUE(zel::pipeline::bills_on_hold(s, all(s)).empty()) << "no row has bills";
  // Without a start of the window the duplicate check returns nothing, even for rows it would
  // otherwise look up.
  s.lo.reset();
  EXPECT_TRUE(zel::pipeline::already_in_tally(s, all(s)).empty());
  // Checked once at the end, this covers the four calls above together.
  EXPECT_TRUE(tally.requests().empty());
}

// Eight lines meet seven vouchers and four lines are held. A payment three days after its line
// counts as near, while a receipt four days before its line does not. The 400.00 receipt is not
// held by a payment of 400.00.
TEST_F(HoldBacks, TaggedVouchersAndFreeVouchersNearTheLine) {
  auto tagged = line(1, D, "TAGGED", "0", "500.00");
  auto lower = line(2, D, "LOWER CASE TAG", "0", "700.00");
  auto near = line(3, D, "NEAR", "1500.00", "0");
  auto far = line(4, D, "FAR", "0", "900.00");
  auto twin_a = line(5, D, "TWIN", "0", "300.00");
  auto twin_b = line(6, D, "TWIN", "0", "300.00");
  auto other_way = line(7, D, "OTHER WAY", "0", "400.00");
  auto used = line(8, D, "USED", "0", "800.00");
  Session s = with_rows({tagged, lower, near, far, twin_a, twin_b, other_way, used});
  // The first voucher is for 0.01 on 2 May, so neither amount nor date fits the 500.00 line of 10
  // June and only the tag can link them.
  books({
      bank_voucher(QDate(2024, 5, 2), "1", 1, QStringLiteral("first [ZEL:") + tagged->key() + u']'),
      bank_voucher(D, "2", 70000, QStringLiteral("x [ZEL:") + lower->key().toLower() + u']'),
      bank_voucher(D.addDays(3), "7", -150000),
      bank_voucher(D.addDays(-4), "8", 90000),
      bank_voucher(D, "9", 30000),
      bank_voucher(D, "10", -40000),
      bank_voucher(D, "11", 80000),
  });
  // The voucher of line 8 is already matched to a row of the session.
  s.recon->matches[7].status = rc::MATCHED;
  s.recon->matches[7].entry = std::make_shared<zel::models::BookEntry>();
  s.recon->matches[7].entry->guid = QStringLiteral("guid-book-11");

  const auto held = zel::pipeline::already_in_tally(s, all(s));
  const auto& m = s.recon->matches;
  ASSERT_EQ(held.size(), 4u);
  EXPECT_EQ(held.at(&m[0]), QStringLiteral("already posted by Korvane (found in Tally)"));
  // A tag whose key cannot be read (here in lower case) names no line: its
  // voucher is one like any other, and may well stand for this line.
  EXPECT_EQ(held.at(&m[1]), QStringLiteral("possible duplicate: Tally already has Receipt 2 dated 10-06-2024 for 700.00"));
  EXPECT_EQ(held.at(&m[2]), QStringLiteral("possible duplicate: Tally already has Payment 7 dated 13-06-2024 for 1,500.00"));
  // One voucher stands for one line at most: the first twin is held by Receipt 9, and the second,
  // with the same date, amount and narration, stays free.
  EXPECT_EQ(held.at(&m[4]), QStringLiteral("possible duplicate: Tally already has Receipt 9 dated 10-06-2024 for 300.00"));
  EXPECT_EQ(tally.requests().size(), 1u) << "one Day Book request";
}

// Korvane's vouchers stand for the lines they were posted for: a line
// corrected since finds its voucher by its key as first read, and a voucher
// posted for a line of another statement holds back no line of this one
// unless it came after the analysis (it may be this statement, read another
// way, posted meanwhile) or was posted for this very bank line read with
// another narration.
TEST_F(HoldBacks, MarkedVouchersHoldBackOnlyTheLinesTheyMayHaveBeenPostedFor) {
  auto corrected = line(1, D, "UPI RENT", "5000.00", "0");
  // The first reading has the values of first_read below: 500.00 and UPI RNT instead of 5000.00
  // and UPI RENT. The voucher is marked with the key of that reading, and its amount no longer
  // fits the corrected line.
  corrected->raw.set(zel::models::FIRST_READING, {{"date", "10-06-2024"},
                                                  {"debit", "500.00"},
                                                  {"credit", "0"},
                                                  {"balance", ""},
                                                  {"narration", "UPI RNT"}});
  auto first_read = line(1, D, "UPI RNT", "500.00", "0");
  auto atm = line(2, D, "ATM CASH", "10000.00", "0");
  auto neft = line(3, D, "NEFT X LTD", "0", "2000.00", "7000.00");
  auto late = line(4, D, "IMPS Y", "3000.00", "0");
  // A copy with only the narration changed stands for the same bank line under another key.
  auto read_otherwise = std::make_shared<zel::models::StatementTxn>(*neft);
  read_otherwise->narration = QStringLiteral("NEFT X LIMITED");
  const auto marked = [](const zel::models::StatementTxn& t) {
    return t.narration + zel::tally::narration_marker(t.key());
  };
  Session s = with_rows({corrected, atm, neft, late});
  std::vector<test_support::FakeVoucher> vouchers = {
      bank_voucher(D.addDays(-20), "1", -50000, marked(*first_read)),
      bank_voucher(D.addDays(-1), "2", -1000000, marked(*line(9, D.addDays(-1), "ATM WDL OTHER BANK", "10000.00", "0"))),
      bank_voucher(D, "3", 200000, marked(*read_otherwise)),
  };
  books(vouchers);
  // What the analysis read; the fourth voucher is posted after it.
  s.tally_read = zel::pipeline::reading_of(tally_entries(), *s.lo, *s.hi);
  // The order matters: this voucher is added after tally_read was taken, so it is in the books but
  // not in that reading. Voucher 2 also fits a line by amount and direction but was already there
  // at the analysis, and so holds nothing back.
  vouchers.push_back(bank_voucher(D, "4", -300000, marked(*line(9, D, "IMPS Y FROM ANOTHER READING", "3000.00", "0"))));
  books(vouchers);

  const auto held = zel::pipeline::already_in_tally(s, all(s));
  const auto& m = s.recon->matches;
  EXPECT_EQ(held.size(), 3u);
  // The message after << is evaluated only when the expectation fails, so at() does not throw in
  // the passing case where the row is absent.
  EXPECT_EQ(held.count(&m[1]), 0u) << held.at(&m[1]).toStdString();
  EXPECT_EQ(held.at(&m[0]), QStringLiteral("already posted by Korvane (found in Tally)"));
  EXPECT_EQ(held.at(&m[2]), QStringLiteral("possible duplicate: Tally already has Receipt 3 dated 10-06-2024 for 2,000.00, "
                                           "posted by Korvane from another reading of the line"));
  EXPECT_EQ(held.at(&m[3]), QStringLiteral("possible duplicate: Tally already has Payment 4 dated 10-06-2024 for 3,000.00, "
                                           "posted by Korvane from another reading of the line"));
}

// With type and number both empty, the text around them would leave three spaces between "has" and
// "dated". One pair is reduced to a single space, so two remain in the expected message.
TEST_F(HoldBacks, BlankVoucherTypeAndNumberCollapseOnePairOfSpaces) {
  Session s = with_rows({line(1, D, "A", "0", "1500.00")});
  auto v = bank_voucher(QDate(2024, 6, 8), "", 150000);
  v.type.clear();
  books({v});
  const auto held = zel::pipeline::already_in_tally(s, all(s));
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held.begin()->second, QStringLiteral("possible duplicate: Tally already has  dated 08-06-2024 for 1,500.00"));
}

TEST_F(HoldBacks, UnreadableTallyStopsTheDuplicateCheck) {
  Session s = with_rows({line(1, D, "A", "0", "10.00")});
  // The server stops only after with_rows() has taken its URL, so the client has an address where
  // nobody answers.
  tally.stop_listening();
  try {
    zel::pipeline::already_in_tally(s, all(s));
    FAIL() << "no error";
  } catch (const zel::tally::TallyError& e) {
    // The connection error is wrapped in parentheses. Checking only the start and the end leaves
    // its system-dependent middle open.
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("Could not read Tally to check for duplicates before posting (Unable to connect")));
    EXPECT_TRUE(e.message().endsWith(QStringLiteral(").")));
    EXPECT_TRUE(e.reason().isEmpty());
  }
}

zel::bills::Allocation alloc(const QString& party, std::vector<std::pair<const char*, const char*>> items) {
  zel::bills::Allocation a;
  a.party = party;
  for (const auto& [name, amount] : items) a.items.push_back({QString::fromLatin1(name), dec(amount)});
  return a;
}

// The two receipts each claim 25000.00 of INV-1. Rows are taken in order, so the first uses up the
// bill and only the second is held. The payment is held for its direction, and the row without an
// allocation passes.
TEST_F(HoldBacks, BillsThatNoLongerFitHoldTheirRows) {
  const QString party = QStringLiteral("Customer A & Co");
  Session s = with_rows({line(1, D, "PAYMENT WITH BILLS", "100.00", "0"), line(2, D, "FIRST", "0", "25000.00"),
                         line(3, D, "SECOND", "0", "25000.00"), line(4, D, "NO BILLS", "0", "5.00")});
  auto& m = s.recon->matches;
  m[0].alloc = alloc(party, {{"INV-1", "100.00"}});
  m[1].ledger = m[2].ledger = party;
  m[1].alloc = m[2].alloc = alloc(party, {{"INV-1", "25000.00"}});
  const auto held = zel::pipeline::bills_on_hold(s, all(s));
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held.at(&m[0]), QStringLiteral("bill allocation is only for receipts at present - choose the bills again"));
  EXPECT_TRUE(held.at(&m[2]).startsWith(QStringLiteral("bills changed - bill INV-1: allocated")));
  int bill_requests = 0;
  for (const auto& r : tally.requests()) bill_requests += r.text().contains(QStringLiteral("ZELBills"));
  // The rows share one party, and its bills are fetched once for them together.
  EXPECT_EQ(bill_requests, 1);
}

TEST_F(HoldBacks, APartyWhoseBillsCannotBeReadIsAskedOnce) {
  tally.update_scenario([](FakeScenario& sc) { sc.failing_requests = {QStringLiteral("ZELBills")}; });
  const QString party = QStringLiteral("Customer A & Co");
  Session s = with_rows({line(1, D, "A", "0", "100.00"), line(2, D, "B", "0", "200.00")});
  for (auto& m : s.recon->matches) {
    m.ledger = party;
    m.alloc = alloc(party, {{"INV-2", "50.00"}});
  }
  const auto held = zel::pipeline::bills_on_hold(s, all(s));
  ASSERT_EQ(held.size(), 2u);
  for (const auto& [r, reason] : held)
    EXPECT_TRUE(reason.startsWith(QStringLiteral("could not read the bills of Customer A & Co from Tally ("))) << reason.toStdString();
  // The failed read is remembered for the party: the second row gets the same reason without
  // another request.
  EXPECT_EQ(tally.requests().size(), 1u);
}

}  // namespace
