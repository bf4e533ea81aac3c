// TallyPrime stalls in the middle of a posting: it takes a batch into its
// books and then never answers. The overlay says so and for how long, the
// accountant stops waiting, and the batch waits as Not confirmed until Tally
// is read again; every statement line still ends up in Tally exactly once.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QDeadlineTimer>
#include <QTest>

#include "app/dialogs/post_result_dialog.h"
#include "app/document/document.h"
#include "app/services/job_runner.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/tally_session/tally_session.h"
#include "app/widgets/overlay.h"
#include "tests/app/journey_fixture.h"

namespace {

// The posting runs on a thread of its own, as in the program: a stalled
// request must not hold the window.
class StalledTallyJourney : public JourneyTest {
 protected:
  ~StalledTallyJourney() override { app::services::set_job_mode(app::services::JobMode::Synchronous); }

  // Lets the window's events run until `done` holds or `ms` have passed; the
  // posting's thread needs no clock, only time.
  template <class Done>
  static bool wait_for(Done done, int ms = 60000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QTest::qWait(10);
    return done();
  }

  std::map<QString, QString> result_cards() const {
    std::map<QString, QString> out;
    const auto* result = window->findChild<app::dialogs::PostResultDialog*>();
    if (!result) return out;
    for (const QFrame* card : result->findChildren<QFrame*>(QStringLiteral("Card"))) {
      const auto* value = card->findChild<QLabel*>(QStringLiteral("CardValue"));
      const auto* label = card->findChild<QLabel*>(QStringLiteral("CardLabel"));
      if (value && label) out[label->text()] = value->text();
    }
    return out;
  }
};

}  // namespace

TEST_F(StalledTallyJourney, TheUserStopsWaitingAndTheStalledBatchWaitsAsNotConfirmed) {
  const StatementFile file = write_statement(QStringLiteral("HDFC Q3.pdf"), 90, 17);
  const std::size_t n_booked = book_before(file.printed.truth, 5, 10, 2).size();
  const std::size_t n_new = 90 - n_booked;
  ASSERT_GT(n_new, 50u) << "two batches";
  ASSERT_LE(n_new, 100u) << "two batches";
  settings_of_first_start();
  auto& w = started_window();
  open_statement(file.path);
  ASSERT_TRUE(w.document().session());
  const zel::models::Statement st = w.document().session()->statement;
  map_the_rest();
  ASSERT_EQ(postable_now(), n_new);

  // TallyPrime stores the second batch, then hangs: no reply ever comes.
  tally.update_scenario([](test_support::FakeScenario& s) { s.import_faults.stall_on = 2; });
  app::services::set_job_mode(app::services::JobMode::Threads);
  post_all();
  ASSERT_TRUE(wait_for([&] { return imports_sent() == 2; }));
  const std::size_t requests_at_stall = tally.requests().size();
  {
    app::widgets::Busy& busy = *w.busy();
    ASSERT_TRUE(busy.isVisibleTo(&w));
    EXPECT_TRUE(busy.stall->isHidden());

    // A slow reply is no stall; five seconds without one are.
    clock.advance(1000);
    clock.advance(4000);
    EXPECT_TRUE(busy.stall->isHidden());
    clock.advance(1000);
    ASSERT_FALSE(busy.stall->isHidden());
    EXPECT_TRUE(busy.stall_text->text().startsWith(QStringLiteral("Tally is not answering: no reply for 0:05.")))
        << busy.stall_text->text().toStdString();
    clock.advance(7000);
    EXPECT_TRUE(busy.stall_text->text().startsWith(QStringLiteral("Tally is not answering: no reply for 0:12.")))
        << busy.stall_text->text().toStdString();
    EXPECT_TRUE(busy.stop_wait->isEnabled());
    EXPECT_TRUE(w.posting().busy()) << "the window still waits for Tally";

    busy.stop_wait->click();
    ASSERT_TRUE(wait_for([&] { return !w.posting().busy(); }));
    EXPECT_TRUE(busy.stall->isHidden());
  }
  app::services::set_job_mode(app::services::JobMode::Synchronous);

  // Nothing more went to the stalled Tally, not even the read-back. No line
  // was read back, so none is marked posted: the batch Tally acknowledged and
  // the stalled one are neither posted nor failed nor offered again: they
  // wait as Not confirmed.
  EXPECT_EQ(tally.requests().size(), requests_at_stall);
  EXPECT_EQ(vouchers_in_tally(), n_booked + n_new) << "Tally stored the batch it never answered for";
  for (const int copies : copies_in_tally(st)) EXPECT_LE(copies, 1);
  EXPECT_TRUE(marked().empty());
  EXPECT_EQ(registered(), marked());
  EXPECT_EQ(w.line_table().model()->unconfirmed.size(), static_cast<qsizetype>(n_new));
  std::size_t shown_unconfirmed = 0;
  for (const Match& m : w.line_table().model()->matches())
    shown_unconfirmed += w.line_table().model()->status(m) == u"unconfirmed";
  EXPECT_EQ(shown_unconfirmed, n_new);
  EXPECT_EQ(postable_now(), 0u);
  const std::map<QString, QString> cards = {{"Posted", "0"},
                                            {"Held back (already in Tally)", "0"},
                                            {"Not confirmed", QString::number(n_new)},
                                            {"Failed", "0"}};
  EXPECT_EQ(result_cards(), cards);
  EXPECT_EQ(toast_text(),
            QStringLiteral("Posted 0 of %1 line(s) \u00B7 %1 not confirmed - will be checked with Tally \u00B7 %2 of 90 "
                           "lines of this statement in Tally")
                .arg(n_new)
                .arg(n_booked));
  EXPECT_EQ(w.tally_session().conn_pill()->text(), QStringLiteral("Tally not connected - click to retry"));

  // Tally answers again: reconnecting reads it, finds the stalled batch by
  // its markers and marks it posted. Nothing is left to send twice.
  w.tally_session().conn_pill()->click();
  EXPECT_EQ(w.tally_session().conn_pill()->text(), QStringLiteral("Tally connected"));
  EXPECT_TRUE(w.line_table().model()->unconfirmed.isEmpty());
  EXPECT_EQ(marked().size(), n_new);
  EXPECT_EQ(registered(), marked());
  EXPECT_EQ(postable_now(), 0u);
  EXPECT_EQ(not_once(st), QStringList()) << "a statement line is not in Tally exactly once";
  EXPECT_EQ(vouchers_in_tally(), 90u);
}

// Tally stalls already while Korvane checks it before posting: the user can
// leave that wait too. Nothing was sent, so nothing waits to be confirmed.
TEST_F(StalledTallyJourney, TheUserStopsWaitingForTheCheckBeforePostingAndNothingIsSent) {
  const StatementFile file = write_statement(QStringLiteral("HDFC Q4.pdf"), 40, 19);
  book_before(file.printed.truth, 5, 10, 2);
  settings_of_first_start();
  auto& w = started_window();
  open_statement(file.path);
  ASSERT_TRUE(w.document().session());
  const zel::models::Statement st = w.document().session()->statement;
  map_the_rest();
  const std::size_t n_new = postable_now();
  ASSERT_GT(n_new, 0u);

  test_support::Misbehaviour silent;
  silent.never_answer = true;
  tally.misbehave(silent);
  tally.clear_requests();
  app::services::set_job_mode(app::services::JobMode::Threads);
  prompts.then(QMessageBox::Ok);
  w.statement_view().b_post()->click();
  ASSERT_TRUE(wait_for([&] { return !tally.requests().empty(); }));
  app::widgets::Busy& busy = *w.busy();
  clock.advance(1000);
  clock.advance(5000);
  ASSERT_FALSE(busy.stall->isHidden());
  EXPECT_TRUE(busy.stall_text->text().startsWith(QStringLiteral("Tally is not answering: no reply for 0:05.")))
      << busy.stall_text->text().toStdString();
  busy.stop_wait->click();
  // Tally answers again from here on: whatever the window asks next is not
  // left hanging.
  tally.behave();
  ASSERT_TRUE(wait_for([&] { return !w.posting().busy(); }));
  app::services::set_job_mode(app::services::JobMode::Synchronous);

  ASSERT_FALSE(prompts.seen().empty());
  EXPECT_TRUE(prompts.seen().back().text.contains(QStringLiteral("stopped waiting for TallyPrime")))
      << prompts.seen().back().text.toStdString();
  EXPECT_EQ(imports_sent(), 0);
  EXPECT_EQ(postable_now(), n_new);
  EXPECT_TRUE(w.line_table().model()->unconfirmed.isEmpty());
  EXPECT_TRUE(marked().empty());
  EXPECT_TRUE(registered().empty());
  EXPECT_EQ(w.tally_session().conn_pill()->text(), QStringLiteral("Tally not connected - click to retry"));

  // Once Tally answers, the same lines post once.
  w.tally_session().conn_pill()->click();
  EXPECT_EQ(w.tally_session().conn_pill()->text(), QStringLiteral("Tally connected"));
  post_all();
  EXPECT_EQ(not_once(st), QStringList()) << "a statement line is not in Tally exactly once";
  EXPECT_EQ(registered(), marked());
  EXPECT_EQ(marked().size(), n_new);
  EXPECT_EQ(vouchers_in_tally(), 40u);
}
