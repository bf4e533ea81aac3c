// The accountant's day when things go wrong: TallyPrime closes in the middle
// of a posting and is started again, and Korvane itself is killed around a
// posting and started again. Whatever happens, every statement line ends up
// in Tally exactly once and nothing is offered for posting twice.
#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <atomic>
#include <csignal>
#include <thread>

#include "app/document/document.h"
#include "app/installation/paths.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/tally_session/tally_session.h"
#include "tests/app/journey_fixture.h"
#include "tests/support/second_program.h"

namespace rc = zel::reconcile;

namespace {

// The statement pages of the account in the fault journeys: 30 lines a page.
constexpr int PER_PAGE = 30;

fixtures::GeneratedStatement account(int pages, unsigned seed) {
  fixtures::Layout l = journey::hdfc_like(pages * PER_PAGE);
  l.pages = pages;
  return fixtures::make_statement(l, seed);
}

class FaultJourney : public JourneyTest {};

}  // namespace

TEST_F(FaultJourney, TallyClosedMidPostingThenStartedAgainHoldsEveryLineOnce) {
  const StatementFile file = write_statement(QStringLiteral("HDFC Q1.pdf"), 130, 11);
  const std::size_t n_booked = book_before(file.printed.truth, 5, 10, 2).size();
  const std::size_t n_new = 130 - n_booked;
  ASSERT_GT(n_new, 100u) << "three batches";
  settings_of_first_start();
  auto& w = started_window();
  open_statement(file.path);
  ASSERT_TRUE(w.document().session());
  const zel::models::Statement st = w.document().session()->statement;
  ASSERT_EQ(st.txns.size(), 130u);
  map_the_rest();
  ASSERT_EQ(postable_now(), n_new);

  // TallyPrime closes half way into the second batch of fifty: it has taken
  // 25 of that batch's vouchers and never answers for them.
  tally.update_scenario([=](test_support::FakeScenario& s) {
    s.import_faults.stop_at_vouchers = static_cast<int>(n_booked) + 75;
  });
  post_all();
  EXPECT_EQ(vouchers_in_tally(), n_booked + 75);
  // Nothing is marked or registered: Tally acknowledged the first batch but
  // stopped before it could be read back, and never answered for the
  // second. The 100 lines of both batches are neither posted nor offered:
  // they wait for Tally. Lines are counted, and the top bar says Tally is gone.
  EXPECT_TRUE(marked().empty());
  EXPECT_TRUE(registered().empty());
  EXPECT_EQ(w.line_table().model()->unconfirmed.size(), 100);
  EXPECT_EQ(toast_text(), QStringLiteral("Posted 0 of %1 line(s) \u00B7 100 not confirmed - will be checked with "
                                         "Tally \u00B7 %2 not posted (still marked Not posted) \u00B7 %3 of 130 "
                                         "lines of this statement in Tally")
                              .arg(n_new)
                              .arg(n_new - 100)
                              .arg(n_booked));
  EXPECT_EQ(postable_now(), n_new - 100);
  EXPECT_EQ(w.tally_session().conn_pill()->text(), QStringLiteral("Tally not connected - click to retry"));

  // Post checks the unconfirmed lines with Tally first; Tally is still
  // closed, so nothing is posted, they keep waiting, and the user is told.
  w.statement_view().b_post()->click();
  EXPECT_TRUE(toast_text().startsWith(QStringLiteral("Korvane could not check the 100 unconfirmed line(s) with Tally")))
      << toast_text().toStdString();
  EXPECT_EQ(w.line_table().model()->unconfirmed.size(), 100);
  EXPECT_EQ(vouchers_in_tally(), n_booked + 75);

  // TallyPrime is started again with the vouchers it took. A click on the
  // connection pill connects and matches the statement again: of the
  // unconfirmed lines, the 75 Tally took are found by their marker, marked and
  // registered; the other 25 are offered with the rest, and go once.
  tally.listen_again();
  w.tally_session().conn_pill()->click();
  EXPECT_EQ(w.tally_session().conn_pill()->text(), QStringLiteral("Tally connected"));
  EXPECT_TRUE(w.line_table().model()->unconfirmed.isEmpty());
  EXPECT_EQ(marked().size(), 75u);
  EXPECT_EQ(registered(), marked());
  EXPECT_EQ(postable_now(), n_new - 75);
  post_all();
  EXPECT_EQ(not_once(st), QStringList()) << "a statement line is not in Tally exactly once";
  EXPECT_EQ(vouchers_in_tally(), 130u);
  EXPECT_EQ(marked().size(), n_new);
  EXPECT_EQ(registered(), marked());
  EXPECT_TRUE(rows_of(rc::NEW_VOUCHER).empty()) << "every line is read back from Tally";
  EXPECT_EQ(postable_now(), 0u);
  for (const Match& m : w.line_table().model()->matches()) {
    const QString progress = w.line_table().model()->progress(m);
    EXPECT_TRUE(progress == u"posted" || progress == u"intally") << progress.toStdString();
  }
  EXPECT_FALSE(w.statement_view().b_post()->isEnabled());

  // Opened again: nothing is offered.
  open_statement(file.path);
  EXPECT_EQ(postable_now(), 0u);
  EXPECT_FALSE(w.statement_view().b_post()->isEnabled());
  EXPECT_EQ(not_once(st), QStringList());
}

// Killed after Tally took the vouchers: with the posting register and the
// draft on disk, or before the window could write either.
TEST_F(FaultJourney, KilledAroundPostingAndStartedAgainOffersNothingTwice) {
  // Two downloads of the same account that share a month: lines 61-120.
  const fixtures::GeneratedStatement whole = account(6, 21);
  const StatementFile first = write_part(QStringLiteral("HDFC Apr-Jul.pdf"), whole, 0, 3, PER_PAGE);
  const StatementFile later = write_part(QStringLiteral("HDFC Jun-Sep.pdf"), whole, 2, 5, PER_PAGE);
  struct Case {
    const char* name;
    bool written;  // the register and the draft reached the disk before the kill
  };
  for (const Case& c : {Case{"killed after posting", true}, Case{"killed before the register was written", false}}) {
    SCOPED_TRACE(c.name);
    window.reset();
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    // New books: what this computer recorded of postings to the old ones goes with them.
    QDir(app::paths::computer_locks_dir()).removeRecursively();
    tally.set_scenario(journey::books());
    const std::map<int, bool> booked = book_before(whole.truth, 5, 10, 2);
    settings_of_first_start();

    auto& w = started_window();
    open_statement(first.path);
    ASSERT_TRUE(w.document().session());
    const zel::models::Statement first_st = w.document().session()->statement;
    ASSERT_EQ(first_st.txns.size(), 120u);
    map_the_rest();
    post_all();
    ASSERT_EQ(not_once(first_st), QStringList());
    const std::size_t first_new =
        120 - std::count_if(booked.begin(), booked.end(), [](const auto& b) { return b.first < 120; });
    ASSERT_EQ(registered().size(), first_new);
    ASSERT_FALSE(QDir(in_home(QStringLiteral("drafts"))).entryList(QDir::Files).isEmpty());

    // Killed: the window goes without its close path, nothing is saved on
    // the way out. What is on disk is what the next start finds.
    window.reset();
    if (!c.written) {
      QDir(in_home(QStringLiteral("posted"))).removeRecursively();
      QDir(in_home(QStringLiteral("drafts"))).removeRecursively();
    }

    auto& again = started_window();
    open_statement(first.path);
    ASSERT_TRUE(again.document().session());
    EXPECT_EQ(postable_now(), 0u);
    for (const Match& m : again.line_table().model()->matches())
      EXPECT_EQ(again.line_table().model()->progress(m), m.entry && m.entry->narration.isEmpty() ? u"intally" : u"posted")
          << m.txn->narration.toStdString();
    EXPECT_FALSE(again.statement_view().b_post()->isEnabled());

    // The later download: its first half is posted already, only the new
    // months are offered, and they go once.
    open_statement(later.path);
    ASSERT_TRUE(again.document().session());
    const zel::models::Statement later_st = again.document().session()->statement;
    ASSERT_EQ(later_st.txns.size(), 120u);
    const auto matches = again.line_table().model()->matches();
    std::size_t later_new = 0;
    for (std::size_t i = 0; i < matches.size(); ++i) {
      const QString progress = again.line_table().model()->progress(matches[i]);
      const bool was_booked = booked.count(static_cast<int>(i) + 2 * PER_PAGE) > 0;
      if (i < 60 || was_booked) {
        EXPECT_TRUE(progress == u"posted" || progress == u"intally") << i << progress.toStdString();
      } else {
        EXPECT_EQ(matches[i].status, rc::NEW_VOUCHER) << i;
        ++later_new;
      }
    }
    map_the_rest();
    EXPECT_EQ(postable_now(), later_new);
    post_all();
    EXPECT_EQ(not_once(first_st), QStringList());
    EXPECT_EQ(not_once(later_st), QStringList());
    EXPECT_EQ(vouchers_in_tally(), 180u);
    EXPECT_EQ(registered().size(), (c.written ? first_new : 0) + later_new);
  }
}

// Killed (SIGKILL) once Tally has stored the first batch of a post and before
// its answer came. The batch's lines were written into the posting register
// before they were sent, so the next start finds them waiting: while Tally
// shows its books as they were before the post (an old reading, a slow
// company) none of them is offered or posted again; once it shows them they
// are marked posted, and the lines never sent go once.
TEST_F(FaultJourney, KilledOnceTallyStoredTheFirstBatchFindsItsLinesWaiting) {
  const StatementFile file = write_statement(QStringLiteral("HDFC May.pdf"), 66, 31);
  const std::size_t booked = book_before(file.printed.truth, 3, 11, 2).size();
  const std::size_t n_new = 66 - booked;
  ASSERT_GT(n_new, 50u) << "two batches";
  settings_of_first_start();

  // The other program posts as this data folder's window does.
  std::atomic<qint64> poster{0};
  std::atomic<int> imports{0};
  tally.keep_books_with([&](const test_support::FakeScenario&) {
    if (++imports != 1) return;
    while (poster == 0) std::this_thread::yield();
    ::kill(static_cast<pid_t>(poster.load()), SIGKILL);
  });
  auto other = test_support::start_second(
      {QStringLiteral("post-file"), file.path, tmp.filePath(QStringLiteral("other-out"))},
      QProcessEnvironment::systemEnvironment());
  poster = other->processId();
  ASSERT_TRUE(other->waitForFinished(120000));
  EXPECT_EQ(other->exitStatus(), QProcess::CrashExit) << other->readAllStandardOutput().toStdString();
  tally.keep_books_with({});
  ASSERT_EQ(vouchers_in_tally(), booked + 50);
  EXPECT_EQ(registered(app::posted_register::UNANSWERED).size(), 50u) << "every line sent is in the register";

  tally.update_scenario([&](test_support::FakeScenario& s) { s.shows_first_vouchers = booked; });
  auto& w = started_window();
  // Post reads Tally first, and is told the reading settles nothing.
  const auto not_settled = [&] {
    ASSERT_FALSE(prompts.seen().empty());
    const QString told = prompts.seen().back().text;
    EXPECT_TRUE(told.startsWith(QStringLiteral("The 50 unconfirmed line(s) were not settled: Tally's reading shows "
                                               "none of the 50 line(s) sent to Tally on ")))
        << told.toStdString();
    EXPECT_EQ(unconfirmed(), 50u);
  };
  open_statement(file.path);
  ASSERT_TRUE(w.document().session());
  const zel::models::Statement st = w.document().session()->statement;
  EXPECT_EQ(unconfirmed(), 50u);
  map_the_rest();
  EXPECT_EQ(postable_now(), n_new - 50);
  const int sent_before = imports_sent();
  prompts.then(QMessageBox::Ok);
  w.statement_view().b_post()->click();
  not_settled();
  EXPECT_EQ(imports_sent(), sent_before) << "nothing is posted on Tally's books as they were before";
  EXPECT_EQ(vouchers_in_tally(), booked + 50);

  tally.update_scenario([](test_support::FakeScenario& s) { s.shows_first_vouchers.reset(); });
  w.tally_session().conn_pill()->click();
  EXPECT_EQ(unconfirmed(), 0u);
  EXPECT_EQ(marked().size(), 50u);
  map_the_rest();
  post_all();
  EXPECT_EQ(not_once(st), QStringList()) << "a statement line is not in Tally exactly once";
  EXPECT_EQ(vouchers_in_tally(), 66u);
  EXPECT_EQ(registered().size(), n_new);
}
