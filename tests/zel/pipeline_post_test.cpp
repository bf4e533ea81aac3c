// Posting against the fake TallyPrime: batches and their events, partial
// rejections, a connection lost half way, ledgers, and the read-back.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <thread>

#include "pipeline_fake_books.h"
#include "tests/support/fake_tally.h"
#include "tests/support/qt_print.h"
#include "zel/pipeline/analyze.h"
#include "zel/pipeline/post.h"
#include "zel/tally/endpoint.h"
#include "zel/tally/error.h"

using namespace pipeline_fake_books;
using test_support::FakeScenario;
using test_support::FakeTally;
using zel::pipeline::Session;
namespace rc = zel::reconcile;

namespace {

// Runs analyse and post against a fake Tally server, then compares the session, the events and the
// server's request log with what was really stored. One fixture fills the statement and the books
// together and lets analyse build the session; the other builds the session by hand to reach
// single rules of posting. Faults are set on the fake before post is called. A line whose batch
// was answered without errors is acknowledged, becomes confirmed only after the read-back, and
// counts as unanswered when its batch went out but no reply came.
class Posting : public ::testing::Test {
 protected:
  // `matched` lines that Tally has without banker's date, then `fresh` new lines.
  void books(int matched, int fresh) {
    // The books start afresh on each call, while st only grows: a second call in one test replaces
    // Tally's vouchers but keeps the earlier statement lines.
    FakeScenario sc = empty_books();
    for (int i = 0; i < matched; ++i) {
      // Amounts step by 7.00 (1000.00, 1007.00, ...), so each line fits just one voucher. A
      // negative amount is money paid out.
      const long long paise = -(100000 + i * 700LL);
      sc.companies[0].vouchers.push_back(bank_voucher(june_day(i), QString::number(i + 1), paise,
                                                      QStringLiteral("Cheque paid")));
      // Same day and same amount as the voucher above, so that analyse pairs the two and leaves
      // only the bank date to be set.
      st.txns.push_back(june_line(i, paise, QStringLiteral("CHQ PAID")));
    }
    for (int i = 0; i < fresh; ++i) {
      // Even i is a receipt, odd i a payment. Amounts start at 20000.00, far above the matched
      // ones (the thirtieth is 1203.00), so no fresh line can be taken for a voucher already in
      // the books.
      const long long paise = (i % 2 ? -1 : 1) * (2000000 + i * 1300LL);
      st.txns.push_back(june_line(matched + i, paise, QStringLiteral("NEFT PARTY %1").arg(i)));
    }
    tally.set_scenario(sc);
  }

  // Each call reads the fake's present books again, so a call after post shows what Tally stored.
  // Progress is dropped here, which leaves lines with the words of post alone.
  Session analysed() {
    return zel::pipeline::analyze(QStringLiteral("june.pdf"), config_for(tally), std::nullopt, dir.path(),
                                  [](const QString&) {}, st);
  }

  zel::pipeline::Progress progress() {
    return [this](const QString& l) { lines << l; };
  }
  zel::pipeline::Progress event_sink() {
    return [this](const QString& e) { events << e; };
  }

  // Counts import requests only; the requests that analyse and the read-back make to fetch data
  // lack this text. contains() gives a bool, which adds 0 or 1.
  int imports_sent() const {
    int n = 0;
    for (const auto& r : tally.requests()) n += r.text().contains(QStringLiteral("<TALLYREQUEST>Import Data"));
    return n;
  }

  FakeTally tally{empty_books()};
  QTemporaryDir dir;
  zel::models::Statement st;
  // Both lists gather over all calls in a test; clear them first to look at one call alone.
  QStringList lines, events;
};

// The events of a stage without failures, two for each batch of up to 50. "run" carries the count
// done before the batch and "ok" the count after it: for 120 that is 0 and 50, 50 and 100, 100 and
// 120.
QStringList batch_events(const QString& word, int total) {
  QStringList out;
  // Rounds up: 120 gives 169 / 50 = 3 batches, 30 gives 79 / 50 = 1.
  const int batches = (total + 49) / 50;
  for (int k = 1; k <= batches; ++k) {
    const int i = 50 * (k - 1);
    out << QStringLiteral("§batch|%1|%2|run|%3|%4|%5").arg(k).arg(batches).arg(i).arg(total).arg(word);
    // The last batch may be short, so its end is capped: batch 3 of 120 ends at min(150, 120) =
    // 120.
    out << QStringLiteral("§batch|%1|%2|ok|%3|%4|%5").arg(k).arg(batches).arg(std::min(i + 50, total)).arg(total).arg(word);
  }
  return out;
}

TEST_F(Posting, HundredTwentyVouchersAndThirtyBankDates) {
  books(30, 120);
  Session s = analysed();
  // Names the lines that landed in a wrong status, because the size checks below would stop the
  // test without saying which they were.
  for (const auto& m : s.recon->matches)
    if (m.status != rc::MATCHED && m.status != rc::NEW_VOUCHER) ADD_FAILURE() << m.txn->idx << " " << m.status << " " << m.reason;
  ASSERT_EQ(s.recon->by_status(rc::MATCHED).size(), 30u);
  ASSERT_EQ(s.recon->by_status(rc::NEW_VOUCHER).size(), 120u);
  zel::pipeline::post(s, progress(), event_sink());

  // The whole list is compared, so a missing, extra or misplaced event fails too. Each stage with
  // work sends its count event, at zero done, before its first batch.
  QStringList expected = {QStringLiteral("§step|1"), QStringLiteral("§step|2"), QStringLiteral("§count|0|120|Posting vouchers")};
  expected << batch_events(QStringLiteral("Posting vouchers"), 120);
  expected << QStringLiteral("§step|3") << QStringLiteral("§count|0|30|Setting bank dates");
  expected << batch_events(QStringLiteral("Setting bank dates"), 30);
  expected << QStringLiteral("§step|4");
  EXPECT_EQ(events, expected);

  EXPECT_TRUE(s.posted);
  // Only new vouchers are confirmed; the 30 lines that merely gave an existing voucher its bank
  // date are not among them.
  EXPECT_EQ(s.confirmed.size(), 120u);
  // In order: new vouchers, bank dates, errors.
  EXPECT_EQ(s.meta.post_summary, (zel::pipeline::PostSummary{120, 30, 0}));
  // The read-back's 150 is the 120 new entries plus the 30 altered ones.
  const std::vector<zel::pipeline::Action> actions = {
      {QStringLiteral("New vouchers created"), QStringLiteral("120 of 120 (errors 0)")},
      {QStringLiteral("Bank dates set (vouchers altered)"), QStringLiteral("30 of 30 (errors 0)")},
      {QStringLiteral("Verified: entries now carrying a bank date in this period"), QStringLiteral("150")}};
  EXPECT_EQ(s.actions, actions);
  EXPECT_EQ(s.meta.book_balance_after, pipeline_fixtures::dec("125000.00"));
  // With an event sink present, progress gets just this closing line, which joins all the actions.
  EXPECT_EQ(lines, QStringList{QStringLiteral("  posted to Tally: New vouchers created: 120 of 120 (errors 0); Bank dates "
                                              "set (vouchers altered): 30 of 30 (errors 0); Verified: entries now "
                                              "carrying a bank date in this period: 150")});
  // Three batches for 120 vouchers (50, 50 and 20) and one for the 30 bank dates.
  EXPECT_EQ(imports_sent(), 4);
}

// Empty stages still announce their step but send no count or batch event. The read-back runs all
// the same, and the session ends as posted.
TEST_F(Posting, NothingToPostStillReadsBack) {
  books(0, 1);
  Session s = analysed();
  s.recon->matches[0].post = false;
  zel::pipeline::post(s, progress(), event_sink());
  EXPECT_EQ(events, QStringList({QStringLiteral("§step|1"), QStringLiteral("§step|2"), QStringLiteral("§step|3"),
                                 QStringLiteral("§step|4")}));
  EXPECT_TRUE(s.posted);
  EXPECT_EQ(s.meta.post_summary, (zel::pipeline::PostSummary{0, 0, 0}));
  ASSERT_EQ(s.actions.size(), 1u);
  EXPECT_EQ(s.actions[0].first, QStringLiteral("Verified: entries now carrying a bank date in this period"));
  EXPECT_EQ(imports_sent(), 0);
}

// 51 is the smallest total that needs a second batch, here of a single voucher: it starts at 50
// done and ends at 51.
TEST_F(Posting, FiftyOneVouchersMakeTwoBatchesWithoutEventsWhenNoneAreWanted) {
  books(0, 51);
  Session s = analysed();
  zel::pipeline::post(s, progress(), event_sink());
  EXPECT_TRUE(events.contains(QStringLiteral("§batch|2|2|run|50|51|Posting vouchers")));
  EXPECT_TRUE(events.contains(QStringLiteral("§batch|2|2|ok|51|51|Posting vouchers")));

  // The books are empty again but st now holds 54 lines, so this silent run has more than one
  // batch to keep quiet about.
  books(0, 3);
  Session quiet = analysed();
  lines.clear();
  zel::pipeline::post(quiet, progress());
  EXPECT_TRUE(quiet.posted);
  EXPECT_EQ(lines.size(), 1) << "only the closing line without events";
}

// A session that was posted once is refused from then on. The refusal goes to problems and to
// progress, and comes before the first step event and before any import.
TEST_F(Posting, RefusedSessionGetsOneProblemEachTime) {
  books(0, 2);
  Session s = analysed();
  zel::pipeline::post(s, progress(), event_sink());
  events.clear();
  lines.clear();
  // Taken after the first post, so that an equal count at the end proves the second call sent no
  // import.
  const int sent = imports_sent();
  zel::pipeline::post(s, progress(), event_sink());
  const QString refusal = QStringLiteral("NOT POSTED: Already posted - analyse the statement again to see the new state.");
  EXPECT_EQ(s.problems.last(), refusal);
  EXPECT_EQ(lines, QStringList{QStringLiteral("  ! ") + refusal});
  EXPECT_TRUE(events.isEmpty());
  EXPECT_EQ(imports_sent(), sent);
}

TEST_F(Posting, PartlyRejectedBatchConfirmsOnlyCleanBatches) {
  books(0, 120);
  // The second import takes its first 10 vouchers and refuses the other 40.
  tally.update_scenario([](FakeScenario& sc) { sc.import_faults.accept_first = {{2, 10}}; });
  Session s = analysed();
  zel::pipeline::post(s, progress(), event_sink());
  // A failed batch still counts as dealt with, so its event says 100 and not 60, and posting goes
  // on to batch 3.
  EXPECT_TRUE(events.contains(QStringLiteral("§batch|2|3|fail|100|120|Posting vouchers")));
  EXPECT_TRUE(events.contains(QStringLiteral("§batch|3|3|ok|120|120|Posting vouchers")));
  const auto rows = s.recon->by_status(rc::NEW_VOUCHER);
  ASSERT_EQ(rows.size(), 120u);
  // 50 + 20. A batch is confirmed whole or not at all, so the ten vouchers that batch 2 did get in
  // are left out.
  EXPECT_EQ(s.confirmed.size(), 70u);
  for (int i = 0; i < 120; ++i)
    EXPECT_EQ(s.confirmed.count(rows[i]->txn->key()) == 1, i < 50 || i >= 100) << i;
  EXPECT_EQ(s.meta.post_summary->errors, 40);
  // This counts what Tally created, 50 + 10 + 20 = 80, and so is ten higher than the confirmed
  // lines.
  EXPECT_EQ(s.actions[0], (zel::pipeline::Action{QStringLiteral("New vouchers created"), QStringLiteral("80 of 120 (errors 40)")}));
  // Each refused voucher leaves a problem of its own.
  EXPECT_EQ(s.problems.filter(QStringLiteral("New vouchers created: ")).size(), 40);
  EXPECT_TRUE(s.unanswered.empty()) << "a refusal is an answer";
  EXPECT_TRUE(s.posted);
}

// A lost connection is thrown to the caller, so neither batch 3 nor the read-back is reached. What
// is known of each line stays behind in the session's sets.
TEST_F(Posting, DroppedConnectionEndsTheCallAndTheNextAnalyseSeesWhatArrived) {
  books(0, 120);
  tally.update_scenario([](FakeScenario& sc) { sc.import_faults.drop_connection_on = 2; });
  Session s = analysed();
  const auto rows = s.recon->by_status(rc::NEW_VOUCHER);
  EXPECT_THROW(zel::pipeline::post(s, progress(), event_sink()), zel::tally::TallyError);
  // The batch never gets an "ok" or "fail" event, since its outcome is unknown.
  EXPECT_EQ(events.last(), QStringLiteral("§batch|2|3|run|50|120|Posting vouchers"));
  EXPECT_FALSE(s.posted);
  EXPECT_FALSE(s.meta.post_summary.has_value());
  // Tally acknowledged the first batch, but no read-back showed it: none is confirmed.
  EXPECT_EQ(s.acknowledged.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_TRUE(s.acknowledged.count(rows[i]->txn->key()));
  EXPECT_TRUE(s.confirmed.empty());
  // The second batch went out and no answer came: exactly its lines are unanswered.
  EXPECT_EQ(s.unanswered.size(), 50u);
  for (int i = 0; i < 120; ++i) EXPECT_EQ(s.unanswered.count(rows[i]->txn->key()) == 1, i >= 50 && i < 100) << i;

  // Tally stored the second batch before the connection went: 100 vouchers are there.
  Session again = analysed();
  // Only the unsent lines come back as new, so posting the fresh session would not enter the
  // stored 100 a second time.
  const auto fresh = again.recon->by_status(rc::NEW_VOUCHER);
  ASSERT_EQ(fresh.size(), 20u);
  // A line keeps its key from one analysis to the next, which is what allows the two sessions to
  // be compared.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(fresh[i]->txn->key(), rows[100 + i]->txn->key());
  EXPECT_EQ(again.recon->by_status(rc::ALREADY_RECONCILED).size(), 100u);
}

// TallyPrime stores the second batch and then hangs without a word. The user
// stops waiting: the call ends at once, the batch counts as unanswered (Tally
// may hold it), and no further request goes out, the read-back included.
TEST_F(Posting, AStalledBatchTheUserStopsWaitingForIsUnansweredAndNothingMoreIsSent) {
  books(0, 120);
  tally.update_scenario([](FakeScenario& sc) { sc.import_faults.stall_on = 2; });
  Session s = analysed();
  const auto rows = s.recon->by_status(rc::NEW_VOUCHER);
  // This must stay ahead of the thread: a fatal assertion leaves the test at once, and destroying
  // a thread that was not joined ends the whole program.
  ASSERT_EQ(rows.size(), 120u);
  // Shared between the client, which heeds it during a request, and the thread below, which sets
  // stop. It has to be handed over before post begins.
  auto watch = std::make_shared<zel::endpoint::RequestWatch>();
  s.client->watch_requests(watch);
  std::atomic<std::size_t> requests_at_stop{0};
  std::thread user([&] {
    // Waits until the second import has reached the fake, for at most 4000 x 5 ms = 20 seconds, so
    // a post that never gets that far cannot keep the thread going for ever.
    for (int i = 0; i < 4000 && imports_sent() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Counted before stop is set; a request sent after the stop would then show as a difference
    // below.
    requests_at_stop = tally.requests().size();
    watch->stop = true;
  });
  QString reason;
  // Caught by hand because the reason is checked later, and so that the join below is reached
  // after the expected error.
  try {
    zel::pipeline::post(s, progress(), event_sink());
  } catch (const zel::tally::TallyError& e) {
    reason = e.reason();
  }
  // After the join requests_at_stop has its final value, and the thread may be destroyed.
  user.join();
  EXPECT_EQ(reason, QStringLiteral("stopped")) << "the stall ends on the user's word, not on the 120-second time-out";
  EXPECT_EQ(tally.requests().size(), requests_at_stop.load());
  EXPECT_EQ(imports_sent(), 2);
  EXPECT_EQ(events.last(), QStringLiteral("§batch|2|3|run|50|120|Posting vouchers"));
  EXPECT_FALSE(s.posted);
  // No read-back happened: the first batch is only acknowledged, not confirmed.
  EXPECT_TRUE(s.confirmed.empty());
  EXPECT_EQ(s.acknowledged.size(), 50u);
  EXPECT_EQ(s.unanswered.size(), 50u);
  for (int i = 0; i < 120; ++i) {
    EXPECT_EQ(s.acknowledged.count(rows[i]->txn->key()) == 1, i < 50) << i;
    EXPECT_EQ(s.unanswered.count(rows[i]->txn->key()) == 1, i >= 50 && i < 100) << i;
  }

  // Tally had stored the batch it never answered for.
  Session again = analysed();
  EXPECT_EQ(again.recon->by_status(rc::NEW_VOUCHER).size(), 20u);
  EXPECT_EQ(again.recon->by_status(rc::ALREADY_RECONCILED).size(), 100u);
}

// Both lines name the same unknown ledger, so one ledger is created for two vouchers, and its
// action comes ahead of theirs. With the setting off, the missing name is reported as a problem
// instead.
TEST_F(Posting, MissingLedgersAreCreatedFirstOrReported) {
  books(0, 2);
  Session s = analysed();
  for (auto& m : s.recon->matches) {
    m.ledger = QStringLiteral("Consulting Fees");
    m.group = QStringLiteral("Indirect Expenses");
  }
  zel::pipeline::post(s, progress(), event_sink());
  ASSERT_FALSE(s.actions.empty());
  EXPECT_EQ(s.actions[0], (zel::pipeline::Action{QStringLiteral("Ledgers created"), QStringLiteral("1 (errors 0)")}));
  EXPECT_EQ(s.actions[1].second, QStringLiteral("2 of 2 (errors 0)"));
  EXPECT_EQ(s.confirmed.size(), 2u);

  books(0, 2);
  zel::config::Map cfg = config_for(tally);
  cfg["new_vouchers"]["create_missing_ledgers"] = false;
  Session off = zel::pipeline::analyze(QStringLiteral("june.pdf"), cfg, std::nullopt, dir.path(), [](const QString&) {}, st);
  for (auto& m : off.recon->matches) m.ledger = QStringLiteral("Travel");
  // Drops the requests of the first post, so that the count below covers this one alone.
  tally.clear_requests();
  zel::pipeline::post(off, progress(), event_sink());
  EXPECT_TRUE(off.problems.contains(QStringLiteral("Missing ledgers (create them or enable create_missing_ledgers): Travel")));
  EXPECT_EQ(imports_sent(), 1) << "no ledger request; the vouchers are still sent";
}

TEST_F(Posting, StaleBillsHoldTheirLineAndTheRestIsPosted) {
  books(0, 4);
  Session s = analysed();
  // A reference into the session, so the changes made here are what post sees and the reason post
  // writes can be read from it afterwards.
  zel::models::Match& receipt = s.recon->matches[0];
  ASSERT_EQ(receipt.txn->direction(), QStringLiteral("in"));
  receipt.ledger = QStringLiteral("Customer A & Co");
  // The whole amount is set against a bill that the fake's books do not hold, which makes the
  // choice stale.
  receipt.alloc = zel::bills::Allocation{QStringLiteral("Customer A & Co"), {{QStringLiteral("INV-9"), receipt.txn->amount()}}};
  zel::pipeline::post(s, progress(), event_sink());
  EXPECT_TRUE(receipt.reason.startsWith(QStringLiteral("NOT POSTED - bills changed - bill INV-9 ")));
  EXPECT_EQ(s.actions[0], (zel::pipeline::Action{QStringLiteral("Not posted - bills to check"),
                                                 QStringLiteral("1 line(s): the bills chosen no longer match Tally - choose them again")}));
  // The held line is taken out before batching, so the total is 3 and not 4.
  EXPECT_EQ(s.actions[1].second, QStringLiteral("3 of 3 (errors 0)")) << "no duplicate-check action";
  EXPECT_EQ(lines[0], QStringLiteral("  1 line(s) held back: bills changed in Tally"));
  EXPECT_EQ(s.meta.post_summary->vouchers, 3);
  EXPECT_FALSE(s.confirmed.count(receipt.txn->key()));
}

// Sessions built by hand against a company of the given vouchers: one new
// line of `first` that is not to be posted, a live client and a window.
class PostingByHand : public ::testing::Test {
 protected:
  Session session(const QDate& first, const QString& ledger = QStringLiteral("Sales"), bool post = false) {
    // Withdrawal 0 and deposit 100.00, hence a receipt.
    auto t = line(1, first, QStringLiteral("NEFT PARTY"), "0", "100.00");
    Session s = pipeline_fixtures::session({pipeline_fixtures::row(t, rc::NEW_VOUCHER, ledger)}, dir.path());
    s.cfg = config_for(tally);
    s.recon->matches[0].post = post;
    s.client.emplace(tally.url(), QStringLiteral("Acme Traders"), 10);
    // The window opens well before the first line, so a test can tell whether a count starts at
    // the window or at that line.
    s.lo = QDate(2024, 5, 1);
    s.hi = QDate(2024, 6, 30);
    return s;
  }

  FakeTally tally{empty_books()};
  QTemporaryDir dir;
  QStringList events;
};

// Both ends of the read-back's banker's-date count are included, nothing
// beyond them, and an entry without banker's date never counts.
TEST_F(PostingByHand, VerifiedCountTakesBankDatesFromTheFirstLineToTheWindowEnd) {
  const QDate first(2024, 6, 10);
  // 9 June lies inside the window but before the first line, so it is left out; 10 and 30 June are
  // the two that count; 1 July and the empty date do not.
  const std::vector<std::pair<QDate, bool>> bank_dates = {
      {first.addDays(-1), false}, {first, true}, {QDate(2024, 6, 30), true}, {QDate(2024, 7, 1), false}, {QDate(), false}};
  tally.update_scenario([&](FakeScenario& sc) {
    for (std::size_t i = 0; i < bank_dates.size(); ++i) {
      // All vouchers share one date, earlier than the first line, so only the banker's date can
      // decide what is counted.
      auto v = bank_voucher(QDate(2024, 6, 5), QString::number(i + 1), -(1000 + static_cast<long long>(i)));
      // The bank details sit on the second line of what bank_voucher builds; this index has to
      // follow if that helper changes.
      v.lines[1].bank[0].bankers_date = bank_dates[i].first;
      sc.companies[0].vouchers.push_back(v);
    }
  });
  Session s = session(first);
  zel::pipeline::post(s, [](const QString&) {});
  ASSERT_EQ(s.actions.size(), 1u);
  EXPECT_EQ(s.actions[0], (zel::pipeline::Action{QStringLiteral("Verified: entries now carrying a bank date in this period"),
                                                 QStringLiteral("2")}));
}

// Tally's exceptions are no errors of the ledger import, but they are of a
// voucher batch, which then fails and confirms nothing.
TEST_F(PostingByHand, ExceptionsCountAsErrorsInBatchesOnly) {
  test_support::FakeReply reply;
  reply.body =
      "<ENVELOPE><HEADER><VERSION>1</VERSION><STATUS>1</STATUS></HEADER><BODY><DATA><IMPORTRESULT><CREATED>0</CREATED>"
      "<ALTERED>0</ALTERED><DELETED>0</DELETED><LASTVCHID>0</LASTVCHID><LASTMID>0</LASTMID><COMBINED>0</COMBINED>"
      "<IGNORED>0</IGNORED><ERRORS>0</ERRORS><CANCELLED>0</CANCELLED><EXCEPTIONS>1</EXCEPTIONS></IMPORTRESULT></DATA>"
      "</BODY></ENVELOPE>";
  // The same reply serves the ledger import and the voucher batch, so any difference between their
  // actions comes from how post reads it.
  tally.answer_with(reply);
  Session s = session(QDate(2024, 6, 10), QStringLiteral("Consulting Fees"), true);
  zel::pipeline::post(s, [](const QString&) {}, [this](const QString& e) { events << e; });
  ASSERT_GE(s.actions.size(), 2u);
  EXPECT_EQ(s.actions[0], (zel::pipeline::Action{QStringLiteral("Ledgers created"), QStringLiteral("0 (errors 0)")}));
  EXPECT_EQ(s.actions[1], (zel::pipeline::Action{QStringLiteral("New vouchers created"), QStringLiteral("0 of 1 (errors 1)")}));
  EXPECT_TRUE(events.contains(QStringLiteral("§batch|1|1|fail|1|1|Posting vouchers")));
  EXPECT_TRUE(s.confirmed.empty());
  EXPECT_EQ(s.meta.post_summary, (zel::pipeline::PostSummary{1, 0, 1})) << "the ledger import is not counted";
  // No balance could be read back, and yet the session ends as posted.
  EXPECT_FALSE(s.meta.book_balance_after.has_value());
  EXPECT_TRUE(s.posted);
}

// A line that the duplicate check holds is not asked about its bills, so it
// is counted once, and its stale bills cost no bills request.
TEST_F(PostingByHand, ALineHeldAsDuplicateSkipsTheBillCheck) {
  const QDate first(2024, 6, 10);
  // 10000 paise is 100.00, the same day and amount as the session's line, which is enough to make
  // it a possible duplicate.
  tally.update_scenario([&](FakeScenario& sc) { sc.companies[0].vouchers.push_back(bank_voucher(first, "7", 10000)); });
  const QString party = QStringLiteral("Customer A & Co");
  Session s = session(first, party, true);
  s.ledgers = zel::tally::NameMap();
  s.ledgers->set(QStringLiteral("HDFC Bank"), QStringLiteral("Bank Accounts"));
  s.ledgers->set(party, QStringLiteral("Sundry Debtors"));
  zel::models::Match& receipt = s.recon->matches[0];
  // INV-9 is not in the books either, so the line would be held for its bills if it ever got to
  // that check.
  receipt.alloc = zel::bills::Allocation{party, {{QStringLiteral("INV-9"), receipt.txn->amount()}}};
  QStringList said;
  zel::pipeline::post(s, [&](const QString& l) { said << l; });

  EXPECT_EQ(receipt.reason, QStringLiteral("NOT POSTED - possible duplicate: Tally already has Receipt 7 dated 10-06-2024 for 100.00"));
  ASSERT_EQ(s.actions.size(), 2u);
  EXPECT_EQ(s.actions[0], (zel::pipeline::Action{QStringLiteral("Not posted - already in Tally"),
                                                 QStringLiteral("1 line(s) (0 posted earlier by Korvane, 1 possible duplicates)")}));
  EXPECT_EQ(s.actions[1].first, QStringLiteral("Verified: entries now carrying a bank date in this period"));
  EXPECT_EQ(said.first(), QStringLiteral("  1 line(s) held back: already in Tally"));
  for (const auto& r : tally.requests()) EXPECT_FALSE(r.text().contains(QStringLiteral("ZELBills")));
  // The first figure counts vouchers sent, and a held line is not sent.
  EXPECT_EQ(s.meta.post_summary, (zel::pipeline::PostSummary{0, 0, 0}));
}

}  // namespace
