// The accountant's day after TallyPrime closed in the middle of a posting:
// the lines it may hold wait, neither posted nor offered, until a reading of
// Tally that can be believed shows which it took. A reading that fails, or
// one that contradicts what Korvane knows is in Tally, settles nothing and
// says so; a voucher of the same date and amount is no proof either.
#include <gtest/gtest.h>

#include <QLabel>

#include "app/dialogs/post_result_dialog.h"
#include "app/document/document.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/tally_session/tally_session.h"
#include "tests/app/journey_fixture.h"

namespace rc = zel::reconcile;
using test_support::FakeScenario;
using test_support::StyleAnswer;

namespace {

constexpr int LINES = 60;

// A download of 60 lines, every tenth line booked before it came. TallyPrime
// closes while the second batch is on its way: it acknowledged the first 50
// vouchers and stored 2 of the last 4 without answering.
class UnconfirmedJourney : public JourneyTest {
 protected:
  void SetUp() override {
    file = write_statement(QStringLiteral("HDFC Jun.pdf"), LINES, 13);
    n_booked = book_before(file.printed.truth, 5, 10, 2).size();
    n_new = LINES - n_booked;
    st = opened_after_first_start(file);
    ASSERT_EQ(st.txns.size(), std::size_t(LINES));
    map_the_rest();
    ASSERT_EQ(postable_now(), n_new);
    tally.update_scenario([this](FakeScenario& s) { s.import_faults.stop_at_vouchers = int(n_booked) + 52; });
    post_all();
    ASSERT_EQ(vouchers_in_tally(), n_booked + 52);
  }

  // Tally starts again; a click on the connection pill connects and matches
  // the statement again, which settles the unconfirmed lines.
  void tally_back() {
    tally.listen_again();
    window->tally_session().conn_pill()->click();
    EXPECT_EQ(window->tally_session().conn_pill()->text(), QStringLiteral("Tally connected"));
  }

  // Once settled: the lines Tally did not take are posted, each line once.
  void post_the_rest_once(std::size_t left) {
    EXPECT_EQ(postable_now(), left);
    post_all();
    EXPECT_EQ(not_once(st), QStringList()) << "a statement line is not in Tally exactly once";
    EXPECT_EQ(marked().size(), n_new);
    EXPECT_EQ(registered(), marked());
    EXPECT_EQ(unconfirmed(), 0u);
    EXPECT_EQ(postable_now(), 0u);
  }

  StatementFile file;
  zel::models::Statement st;
  std::size_t n_booked = 0, n_new = 0;
};

}  // namespace

// Tally acknowledged 50 vouchers and then stopped: nothing read them back, so
// they are not confirmed, and the result names Tally's stop as the cause
// rather than Korvane's reading. Once Tally is back its markers settle them.
TEST_F(UnconfirmedJourney, VouchersAcknowledgedBeforeTallyStoppedWaitForAReadingThatShowsThem) {
  EXPECT_TRUE(marked().empty());
  EXPECT_TRUE(registered().empty());
  EXPECT_EQ(unconfirmed(), n_new);
  EXPECT_EQ(postable_now(), 0u);
  EXPECT_EQ(toast_text(),
            QStringLiteral("Posted 0 of %1 line(s) \u00B7 %1 not confirmed - will be checked with Tally \u00B7 %2 of %3 "
                           "lines of this statement in Tally")
                .arg(n_new)
                .arg(n_booked)
                .arg(LINES));
  const auto results = window->findChildren<app::dialogs::PostResultDialog*>();
  ASSERT_FALSE(results.isEmpty());
  QStringList told;
  for (const QLabel* l : results.back()->findChildren<QLabel*>()) told << l->text();
  const QString all = told.join(u'\n');
  EXPECT_TRUE(all.contains(QStringLiteral("%1 line(s) are not confirmed: Tally stopped answering during the posting")
                               .arg(n_new)))
      << all.toStdString();
  EXPECT_FALSE(all.contains(QStringLiteral("Diagnose Tally reading"))) << all.toStdString();
  EXPECT_FALSE(all.contains(QStringLiteral("could not see them"))) << all.toStdString();

  tally_back();
  EXPECT_EQ(unconfirmed(), 0u);
  EXPECT_EQ(marked().size(), 52u);
  EXPECT_EQ(registered(), marked());
  post_the_rest_once(2);
}

// Settling that cannot read Tally says so and when it is tried again; the
// lines keep waiting and nothing is sent.
TEST_F(UnconfirmedJourney, ASettleThatCannotReadTallySaysSoAndWhenItIsTriedAgain) {
  struct Case {
    const char* name;
    std::optional<StyleAnswer> answer;  // none: Tally is still closed
  };
  bool listening = false;
  for (const Case& c : {Case{"Tally closed", std::nullopt}, Case{"error envelope", StyleAnswer::LineError},
                        Case{"empty body", StyleAnswer::EmptyBody}}) {
    SCOPED_TRACE(c.name);
    if (c.answer) {
      tally.update_scenario([&](FakeScenario& s) { s.all_styles = c.answer; });
      if (!listening) tally.listen_again();
      listening = true;
    }
    const int imports = imports_sent();
    window->posting().do_post();
    EXPECT_TRUE(toast_text().startsWith(
        QStringLiteral("Korvane could not check the %1 unconfirmed line(s) with Tally (").arg(n_new)))
        << toast_text().toStdString();
    EXPECT_TRUE(toast_text().endsWith(QStringLiteral(
        "They stay not confirmed: none is posted again, and they are checked at the next reading of Tally (click "
        "the Tally status).")))
        << toast_text().toStdString();
    EXPECT_EQ(unconfirmed(), n_new);
    EXPECT_EQ(imports_sent(), imports);
    EXPECT_EQ(vouchers_in_tally(), n_booked + 52);
  }
  tally.update_scenario([](FakeScenario& s) { s.all_styles.reset(); });
  window->posting().do_post();  // settles only
  EXPECT_EQ(unconfirmed(), 0u);
  EXPECT_EQ(marked().size(), 52u);
  post_the_rest_once(2);
}

// Tally comes back answering an empty list. It shows none of the 50 vouchers
// it acknowledged, nor those booked by hand that the analysis read, so it is
// not believed: nothing is settled, nothing freed,
// the user is told why, and Post sends nothing until Tally shows its books.
TEST_F(UnconfirmedJourney, AnEmptyListContradictingWhatTallyAcknowledgedSettlesNothing) {
  tally.update_scenario([](FakeScenario& s) { s.all_styles = StyleAnswer::Empty; });
  prompts.then(QMessageBox::Ok);
  tally_back();
  ASSERT_FALSE(prompts.seen().empty());
  const QString told = prompts.seen().back().text;
  EXPECT_TRUE(told.startsWith(QStringLiteral("The %1 unconfirmed line(s) were not settled: Tally's reading shows none "
                                             "of the %2 voucher(s) Korvane knows are in it")
                                  .arg(n_new)
                                  .arg(50 + n_booked)))
      << told.toStdString();
  EXPECT_EQ(unconfirmed(), n_new);
  EXPECT_TRUE(marked().empty());

  for (int press = 0; press < 2; ++press) {
    prompts.then(QMessageBox::Ok);
    window->posting().do_post();
    EXPECT_EQ(unconfirmed(), n_new);
    EXPECT_EQ(vouchers_in_tally(), n_booked + 52);
  }

  tally.update_scenario([](FakeScenario& s) { s.all_styles.reset(); });
  window->posting().do_post();  // settles only
  EXPECT_TRUE(toast_text().startsWith(QStringLiteral("Checked with Tally: 52 unconfirmed line(s) are in Tally and "
                                                     "marked posted, 2 were not taken")))
      << toast_text().toStdString();
  post_the_rest_once(2);
  EXPECT_EQ(toast_text(), QStringLiteral("Posted 2 of 2 line(s) \u00B7 %1 of %1 lines of this statement in Tally").arg(LINES));
  EXPECT_EQ(vouchers_in_tally(), std::size_t(LINES));
}

// While Tally was closed, a cheque of the same date and amount as a line it
// did not take was entered by hand. Only a marker proves Tally took a line:
// that line is not marked posted nor recorded; it is matched with the
// cheque, for the user to decide, as any line is.
TEST_F(UnconfirmedJourney, AVoucherOfTheSameDateAndAmountDoesNotSettleALineAsPosted) {
  const auto copies = copies_in_tally(st);
  int untaken = -1;
  for (int i = LINES - 1; i >= 0 && untaken < 0; --i)
    if (copies[std::size_t(i)] == 0) untaken = i;
  ASSERT_GE(untaken, 0);
  const QString key = zel::models::line_keys(st).value(st.txns[std::size_t(untaken)].get());
  tally.update_scenario([&](FakeScenario& s) {
    s.companies[0].vouchers.push_back(journey::booked_voucher(file.printed.truth[std::size_t(untaken)], untaken, false));
  });

  tally_back();
  EXPECT_EQ(unconfirmed(), 0u);
  EXPECT_EQ(marked().size(), 52u);
  EXPECT_FALSE(marked().count(key));
  EXPECT_FALSE(registered().count(key));
  const Match& row = window->line_table().model()->matches()[std::size_t(untaken)];
  EXPECT_NE(row.status, rc::NEW_VOUCHER) << "matched with the cheque: " << row.reason.toStdString();

  post_all();
  EXPECT_EQ(not_once(st), QStringList()) << "a statement line is not in Tally exactly once";
  EXPECT_EQ(vouchers_in_tally(), std::size_t(LINES));
  EXPECT_EQ(registered().size(), n_new - 1);
  EXPECT_FALSE(registered().count(key));
}
