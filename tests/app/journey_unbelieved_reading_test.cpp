// The accountant's day when Tally answers, but not with its books: a Tally
// restarting or without its company loaded answers a well-formed empty list.
// Such a reading says nothing of which lines Tally holds, so no line is
// posted or freed on it, and the user is told why and what to do. Once Tally
// shows its books every line is in it exactly once and in the register.
#include <gtest/gtest.h>

#include <QLabel>

#include "app/dialogs/post_result_dialog.h"
#include "app/document/document.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/tally_session/tally_session.h"
#include "tests/app/journey_fixture.h"

using test_support::FakeScenario;
using test_support::StyleAnswer;

namespace {

constexpr int LINES = 30;

// A new company whose books are empty: every line of a 30-line download is
// posted as a new voucher, on the user's word that the books are empty.
class UnbelievedReadingJourney : public JourneyTest {
 protected:
  void SetUp() override {
    file = write_statement(QStringLiteral("HDFC Jul.pdf"), LINES, 17);
    st = opened_after_first_start(file);
    ASSERT_EQ(st.txns.size(), std::size_t(LINES));
    prompts.then(QMessageBox::Yes);
    window->statement_view().banner_btn()->click();
    map_the_rest();
    ASSERT_EQ(postable_now(), std::size_t(LINES));
  }

  // Tally answers empty lists: neither the click on the Tally status nor Post
  // settles a line or sends one, and each time the user is told why.
  void nothing_settled_on_empty_lists(std::size_t in_tally) {
    tally.update_scenario([](FakeScenario& s) { s.all_styles = StyleAnswer::Empty; });
    for (int press = 0; press < 3; ++press) {
      const int imports = imports_sent();
      prompts.then(QMessageBox::Ok);
      if (press == 0)
        window->tally_session().conn_pill()->click();
      else
        window->posting().do_post();
      ASSERT_FALSE(prompts.seen().empty());
      const QString told = prompts.seen().back().text;
      EXPECT_TRUE(told.startsWith(QStringLiteral("The %1 unconfirmed line(s) were not settled: Tally's reading shows ")
                                      .arg(LINES)))
          << told.toStdString();
      EXPECT_TRUE(told.contains(QStringLiteral("so it was not believed. Check in TallyPrime that the company is open "
                                               "and shows its vouchers.")))
          << told.toStdString();
      EXPECT_EQ(unconfirmed(), std::size_t(LINES));
      EXPECT_TRUE(marked().empty());
      EXPECT_EQ(imports_sent(), imports);
      EXPECT_EQ(vouchers_in_tally(), in_tally);
      EXPECT_FALSE(window->statement_view().b_post()->isEnabled());
    }
  }

  // Tally shows its books again: the lines it holds are marked posted and
  // recorded, the rest are posted, each line once.
  void settled_once_tally_shows_its_books(std::size_t in_tally) {
    tally.update_scenario([](FakeScenario& s) { s.all_styles.reset(); });
    window->tally_session().conn_pill()->click();
    EXPECT_EQ(unconfirmed(), 0u);
    EXPECT_EQ(toast_text(), QStringLiteral("Checked with Tally: %1 unconfirmed line(s) are in Tally and marked posted, "
                                           "%2 were not taken and can be posted.")
                                .arg(in_tally)
                                .arg(LINES - in_tally));
    EXPECT_EQ(marked().size(), in_tally);
    EXPECT_EQ(postable_now(), LINES - in_tally);
    if (postable_now() > 0) post_all();
    EXPECT_EQ(not_once(st), QStringList()) << "a statement line is not in Tally exactly once";
    EXPECT_EQ(vouchers_in_tally(), std::size_t(LINES));
    EXPECT_EQ(marked().size(), std::size_t(LINES));
    EXPECT_EQ(registered(), marked());
    EXPECT_EQ(postable_now(), 0u);
  }

  StatementFile file;
  zel::models::Statement st;
};

}  // namespace

// TallyPrime closes half way into the first batch, having stored 2 of its 30
// vouchers without answering, and comes back answering empty lists. Nothing
// is known of its books, and it may hold any of the 30: a reading that shows
// no voucher at all frees none of them. Every line waits as Not confirmed,
// so Post is off, and the texts send the user to the Tally status.
TEST_F(UnbelievedReadingJourney, AFirstBatchCutShortIsHeldUntilTallyShowsItsBooks) {
  tally.update_scenario([](FakeScenario& s) { s.import_faults.stop_at_vouchers = 2; });
  post_all();
  ASSERT_EQ(vouchers_in_tally(), 2u);
  EXPECT_EQ(unconfirmed(), std::size_t(LINES));
  EXPECT_FALSE(window->statement_view().b_post()->isEnabled());
  const QString result = result_text();
  EXPECT_TRUE(result.contains(QStringLiteral("the next reading of Tally (click the Tally status) marks those it holds "
                                             "as posted and frees the rest")))
      << result.toStdString();
  EXPECT_FALSE(result.contains(QStringLiteral("press Post"))) << result.toStdString();

  tally.listen_again();
  nothing_settled_on_empty_lists(2);
  EXPECT_TRUE(prompts.seen().back().text.contains(
      QStringLiteral("Tally's reading shows no voucher of the bank ledger at all, although Tally may hold the "
                     "vouchers sent when it stopped answering")))
      << prompts.seen().back().text.toStdString();
  EXPECT_FALSE(prompts.seen().back().text.contains(QStringLiteral("press Post")));
  settled_once_tally_shows_its_books(2);
}

// Tally acknowledges all 30 vouchers and then answers the read-back with an
// empty list. The vouchers it acknowledged are known to be in it from that
// moment: neither the read-back nor the reading after it frees them.
TEST_F(UnbelievedReadingJourney, VouchersAcknowledgedAreNotFreedByAnEmptyReadBack) {
  tally.update_scenario([](FakeScenario& s) {
    s.all_styles = StyleAnswer::Empty;
    s.all_styles_after_imports = s.imports_seen + 1;
  });
  post_all();
  ASSERT_EQ(vouchers_in_tally(), std::size_t(LINES));
  EXPECT_EQ(unconfirmed(), std::size_t(LINES));
  EXPECT_TRUE(registered().empty());
  EXPECT_EQ(toast_text(), QStringLiteral("Posted 0 of %1 line(s) \u00B7 %1 not confirmed - will be checked with Tally")
                              .arg(LINES));
  EXPECT_TRUE(result_text().contains(QStringLiteral("the reading of Tally after posting was not believed (Tally's "
                                                    "reading shows none of the %1 voucher(s) Korvane knows are in it")
                                         .arg(LINES)))
      << result_text().toStdString();

  nothing_settled_on_empty_lists(LINES);
  settled_once_tally_shows_its_books(LINES);
}

// Ten lines: three posted from this window (marked and registered), the other
// seven posted meanwhile by Korvane elsewhere. At the moment of posting Tally
// answers an empty list: the check before posting does not take it for "none
// of these lines is in Tally", and nothing is posted.
TEST_F(UnbelievedReadingJourney, TheCheckBeforePostingDoesNotBelieveAnEmptyList) {
  const zel::models::LineKeys keys = zel::models::line_keys(st);
  confirm_next_post();
  window->posting().do_post(std::set<int>{st.txns[0]->idx, st.txns[1]->idx, st.txns[2]->idx});
  ASSERT_EQ(marked().size(), 3u);
  ASSERT_EQ(registered(), marked());
  tally.update_scenario([&](FakeScenario& s) {
    for (int i = 3; i < LINES; ++i) {
      const zel::models::StatementTxn& t = *st.txns[std::size_t(i)];
      test_support::FakeVoucher v = journey::booked_voucher(file.printed.truth[std::size_t(i)], i, true);
      v.narration = t.narration + zel::tally::narration_marker(keys.value(&t));
      s.companies[0].vouchers.push_back(v);
    }
    s.all_styles = StyleAnswer::Empty;
  });
  ASSERT_EQ(postable_now(), std::size_t(LINES - 3));

  const int imports = imports_sent();
  prompts.then(QMessageBox::Ok);
  window->statement_view().b_post()->click();
  ASSERT_FALSE(prompts.seen().empty());
  const QString told = prompts.seen().back().text;
  EXPECT_TRUE(told.startsWith(QStringLiteral("Nothing was posted. Korvane reads Tally just before posting to find the "
                                             "lines it already holds, and Tally's reading shows none of the 3 "
                                             "voucher(s) Korvane knows are in it")))
      << told.toStdString();
  EXPECT_TRUE(told.endsWith(QStringLiteral("Check in TallyPrime that the company is open and shows its vouchers for "
                                           "this period, then post again.")))
      << told.toStdString();
  EXPECT_EQ(imports_sent(), imports);
  EXPECT_EQ(not_once(st), QStringList()) << "a statement line is not in Tally exactly once";
  EXPECT_EQ(registered(), marked());

  // Tally shows its books again: the seven are found by their markers.
  tally.update_scenario([](FakeScenario& s) { s.all_styles.reset(); });
  window->tally_session().conn_pill()->click();
  EXPECT_EQ(postable_now(), 0u);
  EXPECT_EQ(not_once(st), QStringList());
  EXPECT_EQ(vouchers_in_tally(), std::size_t(LINES));
}

// TallyPrime drops the first batch before storing any of it and goes on
// answering: its books are truly empty, which an empty list cannot tell from
// a Tally without its company. The lines wait; having found none of them in
// Tally's Day Book, the user lets them be posted again, and each is posted once.
TEST_F(UnbelievedReadingJourney, LinesTallyNeverTookAreReleasedByTheUserAfterCheckingTheDayBook) {
  tally.update_scenario([](FakeScenario& s) {
    s.import_faults.drop_connection_on = s.imports_seen + 1;
    s.import_faults.drop_after_storing = false;
  });
  post_all();
  ASSERT_EQ(vouchers_in_tally(), 0u);
  EXPECT_EQ(unconfirmed(), std::size_t(LINES));
  EXPECT_TRUE(result_text().contains(QStringLiteral("Tally's reading shows no voucher of the bank ledger at all")))
      << result_text().toStdString();

  ASSERT_TRUE(let_go_of_all(LINES));
  EXPECT_EQ(unconfirmed(), 0u);
  EXPECT_EQ(postable_now(), std::size_t(LINES));

  post_all();
  EXPECT_EQ(not_once(st), QStringList()) << "a statement line is not in Tally exactly once";
  EXPECT_EQ(marked().size(), std::size_t(LINES));
  EXPECT_EQ(registered(), marked());
}
