// Every line reaches Tally exactly once, also when the books, the statement or
// Tally itself misbehave: twin lines, other readings of a line, Tally claiming
// vouchers it does not hold, replies cut short, and replies shaped like real
// TallyPrime's.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "pipeline_fake_books.h"
#include "tests/support/fake_tally.h"
#include "tests/support/qt_print.h"
#include "tests/support/strict_xml.h"
#include "zel/pipeline/analyze.h"
#include "zel/pipeline/post.h"
#include "zel/pipeline/settle.h"
#include "zel/tally/endpoint.h"
#include "zel/tally/error.h"
#include "zel/tally/imports.h"

using namespace pipeline_fake_books;
using test_support::FakeScenario;
using test_support::FakeTally;
using test_support::FakeVoucher;
using zel::pipeline::Session;
namespace rc = zel::reconcile;

namespace {

const QDate JUNE_5(2024, 6, 5);

class ExactlyOnce : public ::testing::Test {
 protected:
  Session analysed() {
    return zel::pipeline::analyze(QStringLiteral("june.pdf"), cfg, std::nullopt, dir.path(), [](const QString&) {}, st);
  }

  static Session& posted(Session& s) { return zel::pipeline::post(s, [](const QString&) {}); }

  int imports_sent() const {
    int n = 0;
    for (const auto& r : tally.requests()) n += r.text().contains(QStringLiteral("<TALLYREQUEST>Import Data"));
    return n;
  }

  std::vector<FakeVoucher> vouchers() const { return tally.scenario().companies[0].vouchers; }

  // `n` June lines, out and in by turns, their amounts apart from `paise` up.
  void june_lines(int n, long long paise) {
    st.txns.clear();
    for (int i = 0; i < n; ++i)
      st.txns.push_back(june_line(i, (i % 2 ? 1 : -1) * (paise + 100LL * i), QStringLiteral("NEFT PARTY %1").arg(i)));
  }

  // Posts, in a fresh session, the lines a settling freed, as the window
  // offers them again; lines still held are not sent.
  void post_freed(const zel::pipeline::Settling& settled) {
    if (settled.not_taken.isEmpty()) return;
    Session next = analysed();
    const zel::models::LineKeys keys = zel::models::line_keys(st);
    std::set<int> only;
    for (const auto& t : st.txns)
      if (settled.not_taken.contains(keys.value(t.get()))) only.insert(t->idx);
    next.only = only;
    posted(next);
  }

  // The vouchers in Tally whose narration carries the marker of `key`.
  int carrying(const QString& key) const {
    int n = 0;
    for (const auto& v : vouchers()) n += v.narration.endsWith(zel::tally::narration_marker(key));
    return n;
  }

  FakeTally tally{empty_books()};
  QTemporaryDir dir;
  zel::config::Map cfg = config_for(tally);
  zel::models::Statement st;
};

// Two cash withdrawals of the same amount on one day, in a download without
// balances, and one other line.
class TwinLines : public ExactlyOnce {
 protected:
  void SetUp() override {
    st.txns = {line(1, JUNE_5, QStringLiteral("ATM WDL 500.00"), "500.00", "0"),
               line(2, JUNE_5, QStringLiteral("ATM WDL 500.00"), "500.00", "0"),
               line(3, JUNE_5.addDays(1), QStringLiteral("NEFT ACME"), "0", "9000.00")};
    keys = zel::models::line_keys(st);
  }

  QString key(int i) const { return keys.value(st.txns[i].get()); }

  zel::models::LineKeys keys;
};

TEST_F(TwinLines, FirstKeepsItsKeyAndTheSecondGetsItsOwn) {
  EXPECT_EQ(key(0), st.txns[0]->key()) << "markers and registers of earlier runs still match";
  EXPECT_NE(key(1), key(0));
  EXPECT_EQ(key(2), st.txns[2]->key());
  EXPECT_EQ(zel::models::line_keys(st), keys) << "the same statement gives the same keys";
}

TEST_F(TwinLines, BothArePostedOnceAcrossReRuns) {
  Session s = analysed();
  ASSERT_EQ(s.recon->by_status(rc::NEW_VOUCHER).size(), 3u);
  Session stale = analysed();
  posted(s);
  EXPECT_EQ(s.confirmed, (std::set<QString>{key(0), key(1), key(2)}));
  EXPECT_EQ(carrying(key(0)), 1);
  EXPECT_EQ(carrying(key(1)), 1);

  Session again = analysed();
  for (const auto& m : again.recon->matches) EXPECT_EQ(m.status, rc::ALREADY_RECONCILED) << m.txn->idx;
  tally.clear_requests();
  posted(again);
  posted(stale);
  EXPECT_EQ(imports_sent(), 0);
  for (const auto& m : stale.recon->matches)
    EXPECT_EQ(m.reason, QStringLiteral("NOT POSTED - already posted by Korvane (found in Tally)")) << m.txn->idx;
  EXPECT_EQ(vouchers().size(), 3u);
}

TEST_F(TwinLines, ASecondTwinPostedAloneLeavesTheFirstToBePosted) {
  Session stale = analysed();
  Session s = analysed();
  s.only = std::set<int>{2};
  posted(s);
  ASSERT_EQ(s.confirmed, std::set<QString>{key(1)});

  // A session opened before the first post still wants all three lines.
  posted(stale);
  EXPECT_EQ(stale.confirmed, (std::set<QString>{key(0), key(2)}));
  EXPECT_EQ(stale.recon->matches[1].reason, QStringLiteral("NOT POSTED - already posted by Korvane (found in Tally)"));
  EXPECT_EQ(carrying(key(0)), 1);
  EXPECT_EQ(carrying(key(1)), 1);
  EXPECT_EQ(vouchers().size(), 3u);

  // And the other way round: the first twin alone, then a fresh run.
  tally.set_scenario(empty_books());
  Session first = analysed();
  first.only = std::set<int>{1};
  posted(first);
  Session rest = analysed();
  EXPECT_EQ(rest.recon->matches[0].status, rc::ALREADY_RECONCILED);
  EXPECT_EQ(rest.recon->matches[1].status, rc::NEW_VOUCHER);
  posted(rest);
  EXPECT_EQ(rest.confirmed, (std::set<QString>{key(1), key(2)}));
  EXPECT_EQ(carrying(key(0)), 1);
  EXPECT_EQ(carrying(key(1)), 1);
  EXPECT_EQ(vouchers().size(), 3u);
}

TEST_F(ExactlyOnce, AVoucherPostedFromAnotherReadingOfTheLineIsAPossibleDuplicate) {
  struct Reading {
    const char* what;
    QString narration;
    const char* balance;
  };
  const Reading first{"first reading", QStringLiteral("NEFT ACME TRADERS"), "19000.00"};
  for (const Reading& other : {Reading{"another narration", QStringLiteral("NEFT ACME TRADERS LTD"), "19000.00"},
                               Reading{"another balance", QStringLiteral("NEFT ACME TRADERS"), "19900.00"}}) {
    SCOPED_TRACE(other.what);
    tally.set_scenario(empty_books());
    st.txns = {line(1, JUNE_5, first.narration, "0", "9000.00", first.balance)};
    Session one = analysed();
    st.txns = {line(1, JUNE_5, other.narration, "0", "9000.00", other.balance)};
    Session two = analysed();  // opened before the first was posted
    ASSERT_NE(one.statement.txns[0]->key(), two.statement.txns[0]->key());

    posted(one);
    ASSERT_EQ(one.confirmed.size(), 1u);
    posted(two);
    EXPECT_TRUE(two.confirmed.empty());
    const QString number = vouchers().back().number;
    EXPECT_EQ(two.recon->matches[0].reason,
              QStringLiteral("NOT POSTED - possible duplicate: Tally already has Receipt ") + number +
                  QStringLiteral(" dated 05-06-2024 for 9,000.00, posted by Korvane from another reading of the line"));
    EXPECT_EQ(two.actions[0].second, QStringLiteral("1 line(s) (0 posted earlier by Korvane, 1 possible duplicates)"));
    EXPECT_EQ(vouchers().size(), 1u);
  }
}

// Two statements of different accounts put on one bank ledger: each line of
// the second is dated on or a day after a line of the first, for the same
// amount. The vouchers posted for the first stand for the first's lines
// alone: the matching leaves every line of the second to be posted, and the
// duplicate check lets each go in once. Opened before the first was posted,
// the second cannot tell a voucher posted meanwhile from one of its own lines
// read another way: it holds such lines back until it is analysed again.
TEST_F(ExactlyOnce, VouchersPostedForAnotherStatementOfTheLedgerClaimNoLineOfThisOne) {
  struct Case {
    int lines;
    int days_later;
    bool opened_before;
  };
  for (const Case c : {Case{1, 1, false}, Case{47, 1, false}, Case{47, 0, false}, Case{7, 1, true}, Case{7, 0, true}}) {
    SCOPED_TRACE(testing::Message() << c.lines << " lines, " << c.days_later << " day(s) later"
                                    << (c.opened_before ? ", opened before the first was posted" : ""));
    tally.set_scenario(empty_books());
    june_lines(c.lines, 800000);
    const zel::models::Statement first = st;
    zel::models::Statement second;
    for (const auto& t : first.txns) {
      auto other = std::make_shared<zel::models::StatementTxn>(*t);
      other->date = t->date.addDays(c.days_later);
      other->narration = (t->direction() == u"out" ? QStringLiteral("ATM WDL SBI CARD %1") : QStringLiteral("BY CLG %1"))
                             .arg(t->idx);
      other->balance = zel::Decimal(1000000 + t->idx);
      second.txns.push_back(other);
    }
    const auto run = [&](const zel::models::Statement& statement) {
      st = statement;
      return analysed();
    };
    std::optional<Session> early;
    if (c.opened_before) early = run(second);
    Session one = run(first);
    posted(one);
    ASSERT_EQ(one.confirmed.size(), std::size_t(c.lines));

    Session two = early ? std::move(*early) : run(second);
    EXPECT_EQ(two.recon->by_status(rc::NEW_VOUCHER).size(), std::size_t(c.lines))
        << "a line of the second taken for a line of the first";
    posted(two);
    if (c.opened_before) {
      EXPECT_TRUE(two.confirmed.empty());
      for (const auto& m : two.recon->matches)
        EXPECT_TRUE(m.reason.endsWith(QStringLiteral(", posted by Korvane from another reading of the line"))) << m.reason;
      Session again = run(second);
      posted(again);
      two = std::move(again);
    }
    EXPECT_EQ(two.confirmed.size(), std::size_t(c.lines));
    for (const zel::models::Statement* statement : {&first, const_cast<const zel::models::Statement*>(&second)}) {
      const zel::models::LineKeys keys = zel::models::line_keys(*statement);
      for (const auto& t : statement->txns) EXPECT_EQ(carrying(keys.value(t.get())), 1) << t->idx;
    }
    EXPECT_EQ(vouchers().size(), std::size_t(2 * c.lines));
  }
}

// Tally's reply outgrows the configured limit when Korvane reads it to check
// for duplicates, and again when the statement is analysed: nothing is
// posted on it, the user is told what happened and what to do, and once
// Tally answers as before each line goes in once.
TEST_F(ExactlyOnce, AReplyOverTheLimitIsToldAndNothingIsPostedOnIt) {
  cfg["tally"]["max_reply_mb"] = 1;
  june_lines(6, 900000);
  Session s = analysed();
  ASSERT_EQ(s.recon->by_status(rc::NEW_VOUCHER).size(), 6u);
  test_support::Misbehaviour huge;
  huge.stream_filler = qsizetype(3) << 20;
  tally.misbehave(huge);
  try {
    posted(s);
    ADD_FAILURE() << "posted on a reply over the limit";
  } catch (const zel::tally::TallyError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Could not read Tally to check for duplicates before posting (") +
                               zel::endpoint::too_large_text(1) + QStringLiteral(")."));
  }
  EXPECT_EQ(imports_sent(), 0);

  Session blocked = analysed();
  EXPECT_TRUE(blocked.blocked);
  EXPECT_TRUE(blocked.problems.contains(zel::endpoint::too_large_text(1))) << blocked.problems.join(u'\n');
  posted(blocked);
  EXPECT_EQ(imports_sent(), 0);

  tally.behave();
  Session again = analysed();
  posted(again);
  const zel::models::LineKeys keys = zel::models::line_keys(st);
  for (const auto& t : st.txns) EXPECT_EQ(carrying(keys.value(t.get())), 1) << t->idx;
  EXPECT_EQ(vouchers().size(), 6u);
}

// Tally's read-back shows a voucher it is known to hold (one Korvane posted
// from an earlier statement) but not the four it has just reported created. A
// reading that leaves out what was just acknowledged may leave out anything:
// it is not believed, and the four stay acknowledged, not freed. No session
// that knows of them posts them again; once the user has found them missing
// from Tally (a session without that knowledge), each is posted once.
TEST_F(ExactlyOnce, VouchersTallyClaimsToHaveCreatedButDoesNotHoldAreNotConfirmed) {
  st.txns = {line(1, JUNE_5, QStringLiteral("NEFT ACME"), "0", "9000.00"),
             line(2, JUNE_5, QStringLiteral("UPI FUEL"), "2300.00", "0"),
             line(3, JUNE_5.addDays(1), QStringLiteral("IMPS RENT"), "25000.00", "0"),
             line(4, JUNE_5.addDays(2), QStringLiteral("CHQ DEP 004512"), "0", "8200.00")};
  tally.update_scenario([](FakeScenario& sc) {
    sc.companies[0].vouchers.push_back(bank_voucher(JUNE_5.addDays(-20), QStringLiteral("9"), 123400,
                                                    QStringLiteral("NEFT OLD") +
                                                        zel::tally::narration_marker(QStringLiteral("00000000AB"))));
    sc.import_faults.created_unstored = {1};
  });
  Session s = analysed();
  posted(s);
  EXPECT_TRUE(s.confirmed.empty());
  EXPECT_EQ(s.acknowledged.size(), 4u);
  EXPECT_EQ(s.meta.post_summary, (zel::pipeline::PostSummary{4, 0, 4}));
  ASSERT_EQ(s.actions.size(), 3u);
  EXPECT_EQ(s.actions[0], (zel::pipeline::Action{QStringLiteral("New vouchers created"), QStringLiteral("4 of 4 (errors 0)")}));
  EXPECT_EQ(s.actions[2].first, QStringLiteral("Not confirmed - Tally's reading after posting was not believed"));
  EXPECT_TRUE(s.actions[2].second.startsWith(
      QStringLiteral("4 line(s): reported created by Tally, but not shown by its books read back")))
      << s.actions[2].second;
  EXPECT_TRUE(s.actions[2].second.contains(
      QStringLiteral("Tally's reading lacks 4 of the 5 voucher(s) Korvane knows are in it (missing the vouchers of 4 "
                     "line(s) that Korvane posted or Tally reported created: 05-06-2024 for 9,000.00, 05-06-2024 for "
                     "2,300.00, 06-06-2024 for 25,000.00 and 1 more)")))
      << s.actions[2].second;
  for (const auto& m : s.recon->matches) EXPECT_FALSE(m.reason.startsWith(QStringLiteral("NOT POSTED"))) << m.reason;

  // A session that knows of them (as the window carries them) sends none.
  Session knowing = analysed();
  knowing.known_in_tally = QSet<QString>(s.acknowledged.begin(), s.acknowledged.end());
  tally.clear_requests();
  EXPECT_THROW(posted(knowing), zel::tally::TallyError);
  EXPECT_EQ(imports_sent(), 0);

  // Found missing from Tally, they are posted, each once.
  Session again = analysed();
  posted(again);
  EXPECT_EQ(again.confirmed.size(), 4u);
  EXPECT_EQ(again.meta.post_summary, (zel::pipeline::PostSummary{4, 0, 0}));
  EXPECT_EQ(vouchers().size(), 5u);
}

TEST_F(ExactlyOnce, AReplyCutShortIsAnErrorAndNothingIsPostedOnIt) {
  st.txns = {line(1, JUNE_5, QStringLiteral("IMPS RENT JUNE"), "25000.00", "0"),
             line(2, JUNE_5.addDays(1), QStringLiteral("NEFT ACME"), "0", "9000.00")};
  Session s = analysed();
  ASSERT_EQ(s.recon->by_status(rc::NEW_VOUCHER).size(), 2u);
  // Somebody enters the rent by hand meanwhile; Tally's reply breaks off inside it.
  tally.update_scenario([](FakeScenario& sc) {
    sc.companies[0].vouchers.push_back(bank_voucher(JUNE_5, QStringLiteral("31"), -2500000, QStringLiteral("rent")));
  });
  test_support::Misbehaviour cut;
  cut.cut_mid_voucher = true;
  tally.misbehave(cut);
  tally.clear_requests();
  try {
    posted(s);
    ADD_FAILURE() << "posted on a reply cut short";
  } catch (const zel::tally::TallyError& e) {
    EXPECT_TRUE(e.message().contains(QStringLiteral("Tally's reply was cut off"))) << e.message();
  }
  EXPECT_EQ(imports_sent(), 0);
  EXPECT_TRUE(s.confirmed.empty());
  EXPECT_FALSE(s.posted);

  // Read for matching, the same reply blocks posting and says why.
  Session blocked = analysed();
  EXPECT_TRUE(blocked.blocked);
  EXPECT_TRUE(blocked.problems.join(u'\n').contains(QStringLiteral("Tally's reply was cut off"))) << blocked.problems.join(u'\n');
  posted(blocked);
  EXPECT_EQ(imports_sent(), 0);
  EXPECT_EQ(vouchers().size(), 1u);
}

TEST_F(ExactlyOnce, MatchedVouchersTallyCouldNotAlterAreLeftForManualTicking) {
  struct Case {
    const char* what;
    std::function<void(FakeVoucher&)> change;
  };
  const Case cases[] = {
      // Real TallyPrime writes an empty list on every ledger line without bank details.
      {"no bank details", [](FakeVoucher& v) { v.lines[1].bank.clear(); }},
      {"neither GUID nor REMOTEID", [](FakeVoucher& v) { v.guid.clear(); }},
  };
  st.txns = {line(1, JUNE_5, QStringLiteral("IMPS RENT JUNE"), "25000.00", "0")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeVoucher rent = bank_voucher(JUNE_5, QStringLiteral("12"), -2500000, QStringLiteral("June rent"));
    c.change(rent);
    tally.update_scenario([&](FakeScenario& sc) { sc.companies[0].vouchers = {rent}; });
    Session s = analysed();
    ASSERT_EQ(s.recon->matches[0].status, rc::MATCHED);
    tally.clear_requests();
    posted(s);
    EXPECT_EQ(imports_sent(), 0);
    EXPECT_EQ(s.meta.post_summary, (zel::pipeline::PostSummary{0, 0, 0}));
    EXPECT_TRUE(s.problems.contains(QStringLiteral("1 matched entries have no bank allocation in Tally - tick their "
                                                   "bank date manually in the KVS screen (listed in the report).")))
        << s.problems.join(u'\n');
  }
}

// The analysis keeps the voucher texts only of the vouchers its posting may
// alter: a matched line's, and a probable one's, which the user may confirm.
// Both get their banker's dates; the rest of the books keep no text.
TEST_F(ExactlyOnce, OnlyTheVouchersOfMatchedAndProbableLinesKeepTheirTexts) {
  tally.update_scenario([](FakeScenario& sc) {
    sc.companies[0].vouchers = {bank_voucher(JUNE_5, QStringLiteral("1"), 900000, QStringLiteral("cheque")),
                                bank_voucher(JUNE_5.addDays(2), QStringLiteral("2"), 900000, QStringLiteral("cheque")),
                                bank_voucher(JUNE_5.addDays(1), QStringLiteral("3"), -2500000, QStringLiteral("rent")),
                                bank_voucher(JUNE_5.addDays(-3), QStringLiteral("4"), 123400, QStringLiteral("interest"))};
  });
  st.txns = {line(1, JUNE_5, QStringLiteral("CHQ DEP"), "0", "9000.00"),
             line(2, JUNE_5.addDays(1), QStringLiteral("IMPS RENT"), "25000.00", "0")};
  Session s = analysed();
  ASSERT_EQ(s.recon->matches[0].status, rc::PROBABLE);
  ASSERT_EQ(s.recon->matches[1].status, rc::MATCHED);
  for (const auto& m : s.recon->matches) EXPECT_TRUE(m.entry->raw_xml.endsWith(QStringLiteral("<!--zel:1:0-->")));
  ASSERT_EQ(s.recon->uncleared.size(), 1u);
  EXPECT_TRUE(s.recon->uncleared[0]->raw_xml.isEmpty());

  s.recon->matches[0].status = rc::MATCHED;  // confirmed by the user
  posted(s);
  EXPECT_EQ(s.meta.post_summary, (zel::pipeline::PostSummary{0, 2, 0}));
  EXPECT_EQ(vouchers()[0].lines[1].bank[0].bankers_date, JUNE_5);
  EXPECT_EQ(vouchers()[2].lines[1].bank[0].bankers_date, JUNE_5.addDays(1));
  EXPECT_FALSE(vouchers()[1].lines[1].bank[0].bankers_date.isValid());
}

TEST_F(ExactlyOnce, TwoChequesOfOneReceiptGetTheirBankDatesInOneAlteration) {
  FakeVoucher receipt = bank_voucher(JUNE_5, QStringLiteral("4"), 1500000, QStringLiteral("Cheques received"));
  auto& bank = receipt.lines[1].bank;
  bank[0].instrument_no = QStringLiteral("100201");
  bank[0].amount = QStringLiteral("-9000.00");
  bank.push_back(bank[0]);
  bank[1].instrument_no = QStringLiteral("100202");
  bank[1].amount = QStringLiteral("-6000.00");
  tally.update_scenario([&](FakeScenario& sc) { sc.companies[0].vouchers = {receipt}; });
  st.txns = {line(1, JUNE_5.addDays(1), QStringLiteral("CHQ DEP 100201"), "0", "9000.00"),
             line(2, JUNE_5.addDays(2), QStringLiteral("CHQ DEP 100202"), "0", "6000.00")};
  Session s = analysed();
  ASSERT_EQ(s.recon->by_status(rc::MATCHED).size(), 2u);
  posted(s);
  EXPECT_EQ(s.meta.post_summary, (zel::pipeline::PostSummary{0, 1, 0}));
  EXPECT_TRUE(s.problems.isEmpty()) << s.problems.join(u'\n');
  const auto& held = vouchers()[0].lines[1].bank;
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held[0].bankers_date, JUNE_5.addDays(1));
  EXPECT_EQ(held[1].bankers_date, JUNE_5.addDays(2));

  Session again = analysed();
  EXPECT_EQ(again.recon->by_status(rc::ALREADY_RECONCILED).size(), 2u);
}

TEST_F(ExactlyOnce, ABankLedgerNamedInDevanagariIsReadFromUtf16WithoutByteOrderMark) {
  // Every byte of this reply's UTF-16 code units is below 0x80: as bytes it is valid UTF-8 too.
  const QString bank = QStringLiteral("\u090F\u091A\u0921\u0940\u090F\u092B\u0938\u0940 \u092C\u0948\u0902\u0915");
  FakeVoucher rent = bank_voucher(JUNE_5, QStringLiteral("12"), -2500000, QStringLiteral("June rent"));
  rent.lines[1].ledger = bank;
  tally.update_scenario([&](FakeScenario& sc) {
    sc.companies[0].ledgers[0].name = bank;
    sc.companies[0].vouchers = {rent};
  });
  cfg["tally"]["bank_ledger"] = bank.toStdString();
  test_support::Misbehaviour how;
  how.encoding = test_support::ReplyEncoding::Utf16LeNoBom;
  tally.misbehave(how);
  st.txns = {line(1, JUNE_5, QStringLiteral("IMPS RENT JUNE"), "25000.00", "0"),
             line(2, JUNE_5.addDays(1), QStringLiteral("NEFT ACME"), "0", "9000.00")};

  Session s = analysed();
  EXPECT_TRUE(s.problems.isEmpty()) << s.problems.join(u'\n');
  EXPECT_TRUE(s.ledgers->contains(bank));
  EXPECT_EQ(s.recon->matches[0].status, rc::MATCHED);
  posted(s);
  EXPECT_EQ(s.meta.post_summary, (zel::pipeline::PostSummary{1, 1, 0}));
  EXPECT_EQ(s.confirmed.size(), 1u);
  ASSERT_EQ(vouchers().size(), 2u);
  EXPECT_EQ(vouchers()[1].lines[0].ledger, bank) << "the receipt's debit entry is the bank";
}

// What Tally gets of a narration holding what XML cannot hold, and
// bidirectional controls, is well-formed and without them; its marker still
// carries the key of the line as read, so the read-back confirms the line and
// a reading made before the posting finds it in Tally.
TEST_F(ExactlyOnce, ANarrationXmlCannotHoldIsPostedWellFormedAndFoundAgain) {
  const QString narration =
      QStringLiteral("NEFT ACME\uFFFE \uFFFF") + QChar(0) + QStringLiteral("\u202ESRT\u202C \u2067LTD\u2069");
  st.txns = {line(1, JUNE_5, narration, "0", "9000.00", "19000.00")};
  const QString key = st.txns[0]->key();
  const QString posted_narration = QStringLiteral("NEFT ACME SRT LTD") + zel::tally::narration_marker(key);
  Session stale = analysed();
  Session s = analysed();
  posted(s);
  EXPECT_EQ(s.confirmed, std::set<QString>{key});
  int imports = 0;
  for (const auto& r : tally.requests()) {
    if (!r.text().contains(QStringLiteral("<TALLYREQUEST>Import Data"))) continue;
    ++imports;
    const auto read = test_support::read_strictly(r.body, QStringLiteral("NARRATION"));
    EXPECT_EQ(read.error, QString());
    EXPECT_EQ(read.texts, QStringList{posted_narration});
  }
  EXPECT_EQ(imports, 1);
  ASSERT_EQ(vouchers().size(), 1u);
  EXPECT_EQ(vouchers()[0].narration, posted_narration);

  EXPECT_EQ(analysed().recon->matches[0].status, rc::ALREADY_RECONCILED);
  tally.clear_requests();
  posted(stale);
  EXPECT_EQ(imports_sent(), 0);
  EXPECT_EQ(stale.recon->matches[0].reason, QStringLiteral("NOT POSTED - already posted by Korvane (found in Tally)"));
  EXPECT_EQ(vouchers().size(), 1u);
}

TEST_F(ExactlyOnce, TallysCompanyInfoAndMarkedGroupParentsAreReadAsTallyMeansThem) {
  st.txns = {line(1, JUNE_5, QStringLiteral("NEFT ACME"), "0", "9000.00")};
  Session s = analysed();
  // The company-info block's "<VOUCHER>0</VOUCHER>" is no voucher.
  ASSERT_FALSE(s.problems.isEmpty());
  EXPECT_EQ(s.problems[0], QStringLiteral("Tally returned no vouchers for 22-03-2024 to 20-06-2024. Check that the company "
                                          "is open and has entries in this period (raw reply saved as tally_raw_*.xml in "
                                          "the output folder)."));
  // "&#4; " before a group's parent leaves no space in front of its name.
  EXPECT_EQ(s.groups->value(QStringLiteral("Current Accounts")), QStringLiteral("Bank Accounts"));
}

// Tally answers the duplicate check with nothing, or with its error envelope:
// that is no proof the books are empty, so nothing is posted on it.
TEST_F(ExactlyOnce, ADuplicateCheckThatReadsAnEmptyOrErrorReplyPostsNothing) {
  for (const auto answer : {test_support::StyleAnswer::EmptyBody, test_support::StyleAnswer::LineError}) {
    SCOPED_TRACE(answer == test_support::StyleAnswer::EmptyBody ? "empty body" : "error envelope");
    tally.set_scenario(empty_books());
    june_lines(6, 200000);
    Session first = analysed();
    Session second = analysed();  // another session of the same statement
    ASSERT_EQ(second.recon->by_status(rc::NEW_VOUCHER).size(), 6u);
    posted(first);
    ASSERT_EQ(first.confirmed.size(), 6u);

    tally.update_scenario([answer](FakeScenario& sc) { sc.all_styles = answer; });
    tally.clear_requests();
    EXPECT_THROW(posted(second), zel::tally::TallyError);
    EXPECT_EQ(imports_sent(), 0);
    EXPECT_TRUE(second.confirmed.empty());
    const zel::models::LineKeys keys = zel::models::line_keys(st);
    for (const auto& t : st.txns) EXPECT_EQ(carrying(keys.value(t.get())), 1) << t->idx;
    EXPECT_EQ(vouchers().size(), 6u);

    // Matching on such a reply is refused too, with what Tally answered.
    Session blocked = analysed();
    EXPECT_TRUE(blocked.blocked);
    EXPECT_TRUE(blocked.problems.join(u'\n').contains(QStringLiteral("Tally answered"))) << blocked.problems.join(u'\n');
    posted(blocked);
    EXPECT_EQ(vouchers().size(), 6u);
  }
}

// The read-back after posting finds an empty reply: the lines Tally reported
// created are not declared missing from Tally, and the next run posts none again.
TEST_F(ExactlyOnce, AnEmptyReadBackDoesNotCallCreatedVouchersAbsent) {
  st.txns = {line(1, JUNE_5, QStringLiteral("NEFT ACME"), "0", "9000.00"),
             line(2, JUNE_5, QStringLiteral("UPI FUEL"), "2300.00", "0"),
             line(3, JUNE_5.addDays(1), QStringLiteral("IMPS RENT"), "25000.00", "0")};
  tally.update_scenario([](FakeScenario& sc) {
    sc.all_styles = test_support::StyleAnswer::EmptyBody;
    sc.all_styles_after_imports = 1;
  });
  Session s = analysed();
  try {
    posted(s);
    ADD_FAILURE() << "an empty read-back passed for a reading of Tally";
  } catch (const zel::tally::TallyError& e) {
    EXPECT_TRUE(e.message().contains(QStringLiteral("empty reply"))) << e.message();
  }
  EXPECT_EQ(s.acknowledged.size(), 3u) << "Tally's import reply still stands";
  EXPECT_TRUE(s.confirmed.empty()) << "but no read-back showed the vouchers";
  for (const auto& m : s.recon->matches) EXPECT_FALSE(m.reason.contains(QStringLiteral("does not show it"))) << m.reason;
  for (const auto& a : s.actions) EXPECT_NE(a.first, QStringLiteral("Not read back from Tally"));

  tally.update_scenario([](FakeScenario& sc) { sc.all_styles.reset(); });
  Session again = analysed();
  posted(again);
  EXPECT_TRUE(again.confirmed.empty());
  EXPECT_EQ(vouchers().size(), 3u);
}

// The style that read the vouchers at the analysis fails at the duplicate
// check; the other styles answer without a fault but with nothing usable.
// That is no word on the books: nothing is posted on it.
TEST_F(ExactlyOnce, ADuplicateCheckFallingBackToAnotherStylesEmptyListPostsNothing) {
  struct Case {
    const char* name;
    test_support::StyleAnswer remembered, others;
  };
  using test_support::StyleAnswer;
  const Case cases[] = {{"error envelope, others empty", StyleAnswer::LineError, StyleAnswer::Empty},
                        {"empty body, others without ledger lines", StyleAnswer::EmptyBody, StyleAnswer::HeadsOnly}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A voucher of no line, so that the analysis finds the style that reads this installation.
    FakeScenario books = empty_books();
    books.companies[0].vouchers.push_back(bank_voucher(JUNE_5, QStringLiteral("77"), 123456, QStringLiteral("interest")));
    tally.set_scenario(books);
    june_lines(6, 300000);
    Session first = analysed();
    Session second = analysed();  // another session of the same statement
    posted(first);
    ASSERT_EQ(first.confirmed.size(), 6u);
    ASSERT_EQ(second.client->method(), QStringLiteral("daybook_prime"));

    tally.update_scenario([&](FakeScenario& sc) {
      for (const auto& m : zel::tally::TallyClient::METHODS) sc.styles[m.name] = c.others;
      sc.styles[QStringLiteral("daybook_prime")] = c.remembered;
    });
    tally.clear_requests();
    EXPECT_THROW(posted(second), zel::tally::TallyError);
    EXPECT_EQ(imports_sent(), 0);
    const zel::models::LineKeys keys = zel::models::line_keys(st);
    for (const auto& t : st.txns) EXPECT_EQ(carrying(keys.value(t.get())), 1) << t->idx;
    EXPECT_EQ(vouchers().size(), 7u);
  }
}

// Tally closes half way into the second batch. The first batch's vouchers are
// acknowledged, but no read-back showed them: none of them is confirmed.
TEST_F(ExactlyOnce, VouchersAcknowledgedBeforeTallyStoppedAreNotConfirmed) {
  june_lines(60, 400000);
  tally.update_scenario([](FakeScenario& sc) { sc.import_faults.stop_at_vouchers = 52; });
  Session s = analysed();
  EXPECT_THROW(posted(s), zel::tally::TallyError);
  EXPECT_EQ(vouchers().size(), 52u);
  EXPECT_EQ(s.acknowledged.size(), 50u);
  EXPECT_EQ(s.unanswered.size(), 10u);
  EXPECT_TRUE(s.confirmed.empty());
}

// Lines posted earlier are in Tally; after the next import Tally answers with
// an empty list. That reading contradicts what the analysis read: the lines
// just acknowledged are neither confirmed nor declared absent, and once Tally
// answers again none is posted twice.
TEST_F(ExactlyOnce, AReadBackShowingNoneOfTheMarkersReadBeforeLeavesLinesUnconfirmed) {
  june_lines(6, 500000);
  Session early = analysed();
  early.only = std::set<int>{1, 2, 3};
  posted(early);
  ASSERT_EQ(early.confirmed.size(), 3u);

  Session s = analysed();
  ASSERT_EQ(s.tally_read->marks.size(), 3);
  tally.update_scenario([](FakeScenario& sc) {
    sc.all_styles = test_support::StyleAnswer::Empty;
    sc.all_styles_after_imports = sc.imports_seen + 1;
  });
  posted(s);
  EXPECT_EQ(vouchers().size(), 6u);
  EXPECT_EQ(s.acknowledged.size(), 3u);
  EXPECT_TRUE(s.confirmed.empty());
  for (const auto& m : s.recon->matches) EXPECT_FALSE(m.reason.contains(QStringLiteral("not read back"))) << m.txn->idx;
  for (const auto& a : s.actions) EXPECT_NE(a.first, QStringLiteral("Not read back from Tally"));
  EXPECT_EQ(s.meta.post_summary, (zel::pipeline::PostSummary{3, 0, 3}));

  tally.update_scenario([](FakeScenario& sc) { sc.all_styles.reset(); });
  Session again = analysed();
  tally.clear_requests();
  posted(again);
  EXPECT_EQ(imports_sent(), 0);
  const zel::models::LineKeys keys = zel::models::line_keys(st);
  for (const auto& t : st.txns) EXPECT_EQ(carrying(keys.value(t.get())), 1) << t->idx;
}

// Tally holds Korvane's vouchers for lines of this statement, known from the
// analysis or only to the caller (the posting register). At the moment of
// posting every request style answers a well-formed empty list, or the
// remembered one the vouchers without their ledger lines: that reading shows
// none of them, so it is no word on which lines Tally holds, and nothing is
// posted on it.
TEST_F(ExactlyOnce, ADuplicateCheckReadingNoneOfTheVouchersKnownToBeInTallyPostsNothing) {
  using test_support::StyleAnswer;
  struct Case {
    const char* name;
    bool known_to_caller_only;  // else the analysis read the markers
    std::function<void(FakeScenario&)> answer;
  };
  const auto every_style_empty = [](FakeScenario& sc) { sc.all_styles = StyleAnswer::Empty; };
  const Case cases[] = {
      {"every style an empty list", false, every_style_empty},
      {"the remembered style without ledger lines", false,
       [](FakeScenario& sc) {
         for (const auto& m : zel::tally::TallyClient::METHODS) sc.styles[m.name] = StyleAnswer::Empty;
         sc.styles[QStringLiteral("daybook_prime")] = StyleAnswer::HeadsOnly;
       }},
      {"known to the caller only", true, every_style_empty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tally.set_scenario(empty_books());
    june_lines(10, 600000);
    Session stale = analysed();  // opened before anything was posted
    Session early = analysed();
    early.only = std::set<int>{1, 2, 3};
    posted(early);
    ASSERT_EQ(early.confirmed.size(), 3u);
    Session second = c.known_to_caller_only ? std::move(stale) : analysed();
    if (c.known_to_caller_only) second.known_in_tally = QSet<QString>(early.confirmed.begin(), early.confirmed.end());
    else ASSERT_EQ(second.tally_read->marks.size(), 3);
    Session other = analysed();  // another session posts the rest meanwhile
    posted(other);
    ASSERT_EQ(vouchers().size(), 10u);

    tally.update_scenario(c.answer);
    tally.clear_requests();
    try {
      posted(second);
      ADD_FAILURE() << "posted on a reading that shows none of the vouchers known to be in Tally";
    } catch (const zel::tally::TallyError& e) {
      EXPECT_EQ(e.reason(), QStringLiteral("not_believed"));
      EXPECT_TRUE(e.message().startsWith(QStringLiteral("Nothing was posted.")));
      EXPECT_TRUE(e.message().contains(QStringLiteral("Tally's reading shows none of the 3 voucher(s) Korvane knows "
                                                      "are in it")))
          << e.message();
      EXPECT_TRUE(e.message().endsWith(QStringLiteral("Check in TallyPrime that the company is open and shows its "
                                                      "vouchers for this period, then post again.")))
          << e.message();
    }
    EXPECT_EQ(imports_sent(), 0);
    EXPECT_TRUE(second.confirmed.empty());
    const zel::models::LineKeys keys = zel::models::line_keys(st);
    for (const auto& t : st.txns) EXPECT_EQ(carrying(keys.value(t.get())), 1) << t->idx;
    EXPECT_EQ(vouchers().size(), 10u);
  }
}

// A new company, so nothing is known of Tally's books yet. Tally stores some
// of the first vouchers and is then lost: it closes half way into the first
// batch (no reply at all), or acknowledges them all and answers the read-back
// with an empty list. Coming back it answers empty lists. The vouchers it
// acknowledged are known from that moment, those it never answered for may be
// in it: neither the read-back nor a settling frees a line on such a reading,
// however often the lines are offered again. Once Tally shows its books each
// line is in it exactly once.
TEST_F(ExactlyOnce, AFirstBatchCutShortFreesNoLineOnAReadingThatCannotBeBelieved) {
  using test_support::StyleAnswer;
  struct Case {
    const char* name;
    std::function<void(FakeScenario&)> fault;
    std::size_t stored;
  };
  const Case cases[] = {
      {"closed after storing 2 of 30", [](FakeScenario& sc) { sc.import_faults.stop_at_vouchers = 2; }, 2},
      {"acknowledged all, then an empty list",
       [](FakeScenario& sc) {
         sc.all_styles = StyleAnswer::Empty;
         sc.all_styles_after_imports = sc.imports_seen + 1;
       },
       30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tally.set_scenario(empty_books());
    june_lines(30, 700000);
    Session s = analysed();
    ASSERT_TRUE(s.tally_read->marks.isEmpty());
    tally.update_scenario(c.fault);
    try {
      posted(s);
    } catch (const zel::tally::TallyError&) {
      tally.listen_again();
    }
    ASSERT_EQ(vouchers().size(), c.stored);
    EXPECT_TRUE(s.confirmed.empty());
    for (const auto& m : s.recon->matches) EXPECT_FALSE(m.reason.contains(QStringLiteral("not read back"))) << m.txn->idx;
    QStringList pending;
    for (const std::set<QString>* keys : {&s.acknowledged, &s.unanswered})
      for (const QString& key : *keys) pending << key;
    ASSERT_EQ(pending.size(), 30);
    const zel::pipeline::Knowledge known = zel::pipeline::knowledge_of(s);

    tally.update_scenario([](FakeScenario& sc) { sc.all_styles = StyleAnswer::Empty; });
    for (int press = 0; press < 2; ++press) {
      const zel::pipeline::Settling settled = zel::pipeline::settle(analysed(), pending, known);
      EXPECT_FALSE(settled.why_not.isEmpty());
      EXPECT_TRUE(settled.not_taken.isEmpty());
      EXPECT_TRUE(settled.in_tally.isEmpty());
      post_freed(settled);
      EXPECT_EQ(vouchers().size(), c.stored);
    }

    tally.update_scenario([](FakeScenario& sc) { sc.all_styles.reset(); });
    const zel::pipeline::Settling settled = zel::pipeline::settle(analysed(), pending, known);
    EXPECT_TRUE(settled.why_not.isEmpty()) << settled.why_not;
    EXPECT_EQ(std::size_t(settled.in_tally.size()), c.stored);
    EXPECT_EQ(std::size_t(settled.not_taken.size()), 30 - c.stored);
    post_freed(settled);
    const zel::models::LineKeys keys = zel::models::line_keys(st);
    for (const auto& t : st.txns) EXPECT_EQ(carrying(keys.value(t.get())), 1) << t->idx;
    EXPECT_EQ(vouchers().size(), 30u);
  }
}

}  // namespace

// The check before posting reads Tally and it leaves out vouchers Korvane
// knows are there: the lines posted a moment ago by another session (known
// from the posting register) while it shows three posted earlier, or, in a
// well-formed empty list, the voucher booked by hand that the analysis read.
// A reading that leaves out some of them may leave out any: nothing is posted
// on it, the user is told which it lacks, and once Tally shows its books each
// line is in it once.
TEST_F(ExactlyOnce, ADuplicateCheckLeavingOutAVoucherKnownToBeThereIsNotBelieved) {
  struct Case {
    const char* name;
    std::function<Session()> stale;  // the session posted on the reading that leaves vouchers out
    QString lacks;                   // what the refusal says the reading lacks
    int booked = 0;                  // the line a voucher booked by hand stands for (0: none)
  };
  const Case cases[] = {
      {"the six posted a moment ago left out, three older ones shown",
       [this] {
         june_lines(10, 800000);
         Session early = analysed();
         early.only = std::set<int>{1, 2, 3};
         posted(early);
         Session stale = analysed();  // knows the three from its analysis
         Session other = analysed();
         other.only = std::set<int>{4, 5, 6, 7, 8, 9};
         posted(other);
         // The posting register holds all nine.
         for (const std::set<QString>* keys : {&early.confirmed, &other.confirmed})
           for (const QString& key : *keys) stale.known_in_tally.insert(key);
         tally.update_scenario([](FakeScenario& sc) { sc.shows_first_vouchers = 3; });
         return stale;
       },
       QStringLiteral("Tally's reading lacks 6 of the 9 voucher(s) Korvane knows are in it (missing the vouchers of 6 "
                      "line(s) that Korvane posted or Tally reported created: 01-06-2024 for 8,003.00, 01-06-2024 for "
                      "8,004.00, 01-06-2024 for 8,005.00 and 3 more), so it was not believed.")},
      {"an empty list where the analysis read a voucher booked by hand",
       [this] {
         june_lines(7, 900000);
         tally.update_scenario([&](FakeScenario& sc) {
           sc.companies[0].vouchers.push_back(bank_voucher(june_day(0), QStringLiteral("41"), -900000,
                                                           QStringLiteral("booked by hand")));
         });
         Session stale = analysed();
         EXPECT_EQ(stale.recon->by_status(rc::NEW_VOUCHER).size(), 6u);
         Session first = analysed();
         posted(first);
         tally.update_scenario([](FakeScenario& sc) { sc.all_styles = test_support::StyleAnswer::Empty; });
         return stale;
       },
       QStringLiteral("Tally's reading shows none of the 1 voucher(s) Korvane knows are in it (missing 1 voucher(s) "
                      "read from Tally before: Payment 41 dated 01-06-2024 for 9,000.00), so it was not believed."),
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tally.set_scenario(empty_books());
    Session stale = c.stale();
    tally.clear_requests();
    try {
      posted(stale);
      ADD_FAILURE() << "posted on a reading that leaves out vouchers known to be in Tally";
    } catch (const zel::tally::TallyError& e) {
      EXPECT_EQ(e.reason(), QStringLiteral("not_believed"));
      EXPECT_TRUE(e.message().contains(c.lacks)) << e.message();
      EXPECT_TRUE(e.message().endsWith(QStringLiteral("then post again."))) << e.message();
    }
    EXPECT_EQ(imports_sent(), 0);

    tally.update_scenario([](FakeScenario& sc) {
      sc.all_styles.reset();
      sc.shows_first_vouchers.reset();
    });
    Session rest = analysed();
    posted(rest);
    const zel::models::LineKeys keys = zel::models::line_keys(st);
    for (const auto& t : st.txns) EXPECT_EQ(carrying(keys.value(t.get())), t->idx == c.booked ? 0 : 1) << t->idx;
    EXPECT_EQ(vouchers().size(), st.txns.size());
  }
}

// Tally's reply names vouchers that cannot be read whole: a ledger line's list
// closed by the other list's end tag, or a narration in a CDATA section that
// holds "</VOUCHER>". Read as no vouchers, it would let every line be posted
// again; it is no reading of Tally, and nothing is posted on it.
TEST_F(ExactlyOnce, AReplyNamingVouchersItCannotReadIsNoReadingOfTally) {
  using test_support::StyleAnswer;
  for (const StyleAnswer answer : {StyleAnswer::MismatchedEnds, StyleAnswer::CdataEnds}) {
    SCOPED_TRACE(answer == StyleAnswer::MismatchedEnds ? "mismatched end tags" : "CDATA holding an end tag");
    tally.set_scenario(empty_books());
    june_lines(7, 1000000);
    Session stale = analysed();  // opened before anything was posted
    Session first = analysed();
    posted(first);
    ASSERT_EQ(first.confirmed.size(), 7u);

    tally.update_scenario([answer](FakeScenario& sc) { sc.all_styles = answer; });
    tally.clear_requests();
    try {
      posted(stale);
      ADD_FAILURE() << "posted on a reply whose vouchers could not be read";
    } catch (const zel::tally::TallyError& e) {
      EXPECT_TRUE(e.message().contains(QStringLiteral("Tally's reply names 7 voucher(s) that could not be read whole")))
          << e.message();
    }
    EXPECT_EQ(imports_sent(), 0);
    Session blocked = analysed();
    EXPECT_TRUE(blocked.blocked);
    posted(blocked);
    EXPECT_EQ(imports_sent(), 0);
    const zel::models::LineKeys keys = zel::models::line_keys(st);
    for (const auto& t : st.txns) EXPECT_EQ(carrying(keys.value(t.get())), 1) << t->idx;
  }
}

// Tally answers an import with its error envelope (STATUS 0) that still
// counts every voucher created, and stores none. That is no acknowledgement:
// the lines are not taken to be in Tally, the batch counts as failed and says
// what Tally answered, and the next posting sends each line once.
TEST_F(ExactlyOnce, AnErrorEnvelopeCountingVouchersCreatedAcknowledgesNone) {
  june_lines(6, 1100000);
  tally.update_scenario([](FakeScenario& sc) { sc.import_faults.error_envelope_created = {1}; });
  Session s = analysed();
  posted(s);
  EXPECT_TRUE(s.acknowledged.empty());
  EXPECT_TRUE(s.confirmed.empty());
  EXPECT_EQ(s.meta.post_summary, (zel::pipeline::PostSummary{6, 0, 1}));
  EXPECT_EQ(s.actions[0], (zel::pipeline::Action{QStringLiteral("New vouchers created"), QStringLiteral("0 of 6 (errors 1)")}));
  EXPECT_TRUE(s.problems.contains(QStringLiteral("New vouchers created: Tally answered with an error (status 0) "
                                                 "although it counted 6 created; the batch is not taken as posted")))
      << s.problems.join(u'\n');
  ASSERT_TRUE(vouchers().empty());

  Session again = analysed();
  posted(again);
  EXPECT_EQ(again.confirmed.size(), 6u);
  const zel::models::LineKeys keys = zel::models::line_keys(st);
  for (const auto& t : st.txns) EXPECT_EQ(carrying(keys.value(t.get())), 1) << t->idx;
}
