// The accountant's day when Tally answers with only part of its books: a
// reading that leaves out any voucher Korvane knows is there (posted from
// this window or another program, acknowledged by Tally, or read from it
// before) may leave out any other, so nothing is posted, settled or freed on
// it, and the user is told which vouchers it lacks. Tally acknowledging
// vouchers it never stores is told as what it is, with the step that frees
// them. Every journey ends with each line in Tally once and in the register.
#include <gtest/gtest.h>

#include <QLabel>

#include "app/dialogs/post_result_dialog.h"
#include "app/document/document.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/tally_session/tally_session.h"
#include "tests/app/journey_fixture.h"
#include "tests/zel/pipeline_fake_books.h"

using test_support::FakeScenario;
using test_support::StyleAnswer;

namespace {

class WholeReadingJourney : public JourneyTest {
 protected:
  // Opens a new download of `lines` lines, its books empty unless `books`
  // put vouchers in them first, and maps every line.
  void open_download(int lines, unsigned seed, const std::function<void(FakeScenario&)>& books = {}) {
    file = write_statement(QStringLiteral("HDFC Aug.pdf"), lines, seed);
    if (books) tally.update_scenario(books);
    st = opened_after_first_start(file);
    ASSERT_EQ(st.txns.size(), std::size_t(lines));
    keys = zel::models::line_keys(st);
    if (window->statement_view().banner_btn()->text() == QStringLiteral("Books are empty \u2013 continue")) {
      prompts.then(QMessageBox::Yes);
      window->statement_view().banner_btn()->click();
    }
    map_the_rest();
  }

  // What the window says to `act`, answered; empty when it says nothing.
  QString said_to(const std::function<void()>& act) {
    const std::size_t before = prompts.seen().size();
    prompts.then(QMessageBox::Ok);
    act();
    return prompts.seen().size() > before ? prompts.seen().back().text : QString();
  }

  // Shows every line, posted ones too, and, in the row menu of the `i`-th
  // line, lets it be posted again ("Not in Tally after all"), confirmed;
  // false when the menu does not offer that.
  bool let_go_of_line(std::size_t i) {
    auto& table = window->line_table();
    table.set_progress_filter(QStringLiteral("any"));
    const QModelIndex at = table.proxy()->mapFromSource(table.model()->index(int(i), app::rows::C_NARR));
    if (!at.isValid()) return false;
    table.table()->selectionModel()->select(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const auto menu = window->line_actions()._row_menu_at(table.table()->visualRect(at).center());
    if (!menu) return false;
    for (QAction* a : menu->actions())
      if (a->text() == QStringLiteral("Not in Tally after all - allow posting again (1)")) {
        prompts.then(QMessageBox::Yes);
        a->trigger();
        return true;
      }
    return false;
  }

  // The Post command refused.
  QString post_refused() {
    return said_to([this] { window->posting().do_post(); });
  }

  // A click on the Tally status: Tally is read again and the statement matched.
  void read_tally_again() { window->tally_session().conn_pill()->click(); }

  // Each line once in Tally, marked posted and in the register as posted.
  void each_line_once() {
    EXPECT_EQ(not_once(st), QStringList()) << "a statement line is not in Tally exactly once";
    EXPECT_EQ(marked().size(), st.txns.size() - booked);
    EXPECT_EQ(registered(), marked());
    EXPECT_TRUE(registered(app::posted_register::ACKNOWLEDGED).empty());
    EXPECT_EQ(unconfirmed(), 0u);
    EXPECT_EQ(postable_now(), 0u);
  }

  StatementFile file;
  zel::models::Statement st;
  zel::models::LineKeys keys;
  std::size_t booked = 0;  // lines a voucher booked by hand stands for
};

}  // namespace

// Three lines posted from this window; six more posted a moment ago by
// another program, which entered them in the posting register. Tally then
// shows its books as they were before those six: the check before posting
// does not take that reading for "the six are not in Tally".
TEST_F(WholeReadingJourney, LinesAnotherProgramJustPostedAreNotPostedAgainOnAReadingThatLeavesThemOut) {
  open_download(10, 19);
  confirm_next_post();
  window->posting().do_post(std::set<int>{st.txns[0]->idx, st.txns[1]->idx, st.txns[2]->idx});
  ASSERT_EQ(marked().size(), 3u);
  std::vector<zel::models::StatementTxn> others;
  QStringList other_keys;
  tally.update_scenario([&](FakeScenario& s) {
    for (std::size_t i = 3; i < 9; ++i) {
      test_support::FakeVoucher v = journey::booked_voucher(file.printed.truth[i], int(i), false);
      v.narration = st.txns[i]->narration + zel::tally::narration_marker(keys.value(st.txns[i].get()));
      s.companies[0].vouchers.push_back(v);
      others.push_back(*st.txns[i]);
      other_keys << keys.value(st.txns[i].get());
    }
    s.shows_first_vouchers = 3;
  });
  app::posted_register::add(journey::COMPANY, journey::BANK, others, other_keys, QStringLiteral("HDFC Aug copy.pdf"));

  const int imports = imports_sent();
  const QString told = post_refused();
  EXPECT_TRUE(told.startsWith(QStringLiteral("Nothing was posted. Korvane reads Tally just before posting to find the "
                                             "lines it already holds, and Tally's reading lacks 6 of the 9 voucher(s) "
                                             "Korvane knows are in it")))
      << told.toStdString();
  EXPECT_EQ(imports_sent(), imports);
  EXPECT_EQ(vouchers_in_tally(), 9u);

  tally.update_scenario([](FakeScenario& s) { s.shows_first_vouchers.reset(); });
  read_tally_again();
  EXPECT_EQ(postable_now(), 1u);
  post_all();
  each_line_once();
}

// Tally takes 30 vouchers and acknowledges them, then fails every reading;
// back, it shows only three bank entries of another statement. That reading
// lacks the 30 it acknowledged: it settles nothing, and none is posted again
// until Tally shows them.
TEST_F(WholeReadingJourney, TheSettleAfterPostingDoesNotBelieveAReadingOfAnotherStatementsEntriesOnly) {
  open_download(30, 23, [](FakeScenario& s) {
    for (int k = 0; k < 3; ++k)
      s.companies[0].vouchers.push_back(pipeline_fake_books::bank_voucher(
          QDate(2024, 4, 2 + k), QStringLiteral("7%1").arg(k), 123456 + k,
          QStringLiteral("NEFT OTHER") + zel::tally::narration_marker(QStringLiteral("00000000A%1").arg(k))));
  });
  ASSERT_EQ(postable_now(), 30u);
  tally.update_scenario([](FakeScenario& s) {
    s.all_styles = StyleAnswer::Failing;
    s.all_styles_after_imports = s.imports_seen + 1;
  });
  post_all();
  ASSERT_EQ(vouchers_in_tally(), 33u);
  EXPECT_EQ(unconfirmed(), 30u);

  tally.update_scenario([](FakeScenario& s) {
    s.all_styles.reset();
    s.shows_first_vouchers = 3;
  });
  for (int press = 0; press < 2; ++press) {
    const int imports = imports_sent();
    const QString told = press == 0 ? said_to([this] { read_tally_again(); }) : post_refused();
    EXPECT_TRUE(told.startsWith(QStringLiteral("The 30 unconfirmed line(s) were not settled: Tally's reading lacks 30 "
                                               "of the 33 voucher(s) Korvane knows are in it")))
        << told.toStdString();
    EXPECT_EQ(unconfirmed(), 30u);
    EXPECT_EQ(postable_now(), 0u);
    EXPECT_EQ(imports_sent(), imports);
  }

  tally.update_scenario([](FakeScenario& s) { s.shows_first_vouchers.reset(); });
  read_tally_again();
  EXPECT_EQ(vouchers_in_tally(), 33u);
  each_line_once();
}

// A new company: Tally answers CREATED for the 30 vouchers and stores none.
// The lines wait as Not confirmed, the result says what was seen and the step
// that resolves it, and the posting register keeps them waiting across a new
// start. Having found them missing from the Day Book, the user lets them go;
// the reading that follows shows them absent, and they post once.
TEST_F(WholeReadingJourney, VouchersTallyAcknowledgesAndNeverStoresWaitUntilTheUserLetsThemGo) {
  open_download(30, 29);
  tally.update_scenario([](FakeScenario& s) { s.import_faults.created_unstored = {s.imports_seen + 1}; });
  post_all();
  ASSERT_EQ(vouchers_in_tally(), 0u);
  EXPECT_EQ(unconfirmed(), 30u);
  const QString result = result_text();
  EXPECT_TRUE(result.contains(QStringLiteral("Tally reported the vouchers of these 30 line(s) created, but none of the 2 "
                                             "reading(s) of Tally since shows them. Look for them in TallyPrime's Day "
                                             "Book (Acme Traders, ")))
      << result.toStdString();
  EXPECT_TRUE(result.contains(QStringLiteral("If it does not, Tally did not store them: select them, right-click and "
                                             "choose \"Not in Tally after all - allow posting again\"")))
      << result.toStdString();
  EXPECT_EQ(registered(app::posted_register::ACKNOWLEDGED).size(), 30u);
  EXPECT_TRUE(registered().empty());

  // Korvane is closed and started again: the lines still wait.
  window.reset();
  started_window();
  open_statement(file.path);
  ASSERT_TRUE(window->document().session());
  if (window->statement_view().banner_btn()->text() == QStringLiteral("Books are empty \u2013 continue")) {
    prompts.then(QMessageBox::Yes);
    window->statement_view().banner_btn()->click();
  }
  EXPECT_EQ(unconfirmed(), 30u);
  EXPECT_EQ(postable_now(), 0u);
  const int imports = imports_sent();
  const QString told = post_refused();  // Post reads Tally for them first
  EXPECT_TRUE(told.contains(
      QStringLiteral("Tally reported the vouchers of these 30 line(s) created, but none of the 1 reading(s)")))
      << told.toStdString();
  EXPECT_EQ(imports_sent(), imports);
  EXPECT_EQ(unconfirmed(), 30u);

  ASSERT_TRUE(let_go_of_all(30));
  EXPECT_EQ(toast_text(), QStringLiteral("Checked with Tally: 0 unconfirmed line(s) are in Tally and marked posted, 30 "
                                         "were not taken and can be posted."));
  EXPECT_EQ(postable_now(), 30u);
  post_all();
  each_line_once();
}

// The analysis read a voucher booked by hand for the first line. Read again,
// Tally answers an empty list, and the user, told the books look empty, lets
// every line be posted. The check before posting still knows that voucher:
// a reading without it is not believed, and nothing is posted on it.
TEST_F(WholeReadingJourney, TheCheckBeforePostingRemembersWhatAnEarlierReadingShowed) {
  file = write_statement(QStringLiteral("HDFC Aug.pdf"), 7, 31);
  booked = book_before(file.printed.truth, 0, 7, 1).size();
  st = opened_after_first_start(file);
  keys = zel::models::line_keys(st);
  map_the_rest();
  ASSERT_EQ(postable_now(), 6u);

  tally.update_scenario([](FakeScenario& s) { s.all_styles = StyleAnswer::Empty; });
  read_tally_again();
  ASSERT_EQ(window->statement_view().banner_btn()->text(), QStringLiteral("Books are empty \u2013 continue"));
  prompts.then(QMessageBox::Yes);
  window->statement_view().banner_btn()->click();
  map_the_rest();
  ASSERT_EQ(postable_now(), 7u);
  const int imports = imports_sent();
  const QString told = post_refused();
  EXPECT_TRUE(told.contains(QStringLiteral("Tally's reading shows none of the 1 voucher(s) Korvane knows are in it "
                                           "(missing 1 voucher(s) read from Tally before: ")))
      << told.toStdString();
  EXPECT_EQ(imports_sent(), imports);
  EXPECT_EQ(vouchers_in_tally(), 1u);

  tally.update_scenario([](FakeScenario& s) { s.all_styles.reset(); });
  read_tally_again();
  post_all();
  each_line_once();
}

// A voucher Korvane posted is deleted in TallyPrime on purpose. Post is
// refused, and its message says what to do: open the statement again, and let
// the line go ("Not in Tally after all"). Whichever the user does first, or
// letting it go alone, in the same window with no new start the line and the
// rest are posted, each once.
namespace {

enum class AfterDeleting { ReopenThenLetGo, LetGoOnly, LetGoThenReopen };

class DeletedVoucherJourney : public WholeReadingJourney, public ::testing::WithParamInterface<AfterDeleting> {};

}  // namespace

TEST_P(DeletedVoucherJourney, TheLineIsPostedOnceLetGoWithoutANewStart) {
  open_download(8, 37);
  confirm_next_post();
  window->posting().do_post(std::set<int>{st.txns[0]->idx, st.txns[1]->idx});
  ASSERT_EQ(marked().size(), 2u);
  const QString marker = zel::tally::narration_marker(keys.value(st.txns[0].get()));
  tally.update_scenario([&](FakeScenario& s) {
    std::erase_if(s.companies[0].vouchers,
                  [&](const test_support::FakeVoucher& v) { return v.narration.contains(marker); });
  });
  ASSERT_EQ(vouchers_in_tally(), 1u);

  const int imports = imports_sent();
  const QString told = post_refused();
  EXPECT_TRUE(told.contains(QStringLiteral("Vouchers deleted in Tally on purpose are forgotten when the statement is "
                                           "opened again, and a line whose voucher was deleted can be allowed to be "
                                           "posted again (\"Not in Tally after all\").")))
      << told.toStdString();
  EXPECT_EQ(imports_sent(), imports);

  const auto reopen = [&] { open_statement(file.path); };
  if (GetParam() == AfterDeleting::ReopenThenLetGo) reopen();
  ASSERT_TRUE(let_go_of_line(0));
  if (GetParam() == AfterDeleting::LetGoThenReopen) reopen();
  map_the_rest();
  EXPECT_EQ(postable_now(), 7u);
  post_all();
  EXPECT_EQ(imports_sent(), imports + 1);
  each_line_once();
}

INSTANTIATE_TEST_SUITE_P(, DeletedVoucherJourney,
                         ::testing::Values(AfterDeleting::ReopenThenLetGo, AfterDeleting::LetGoOnly,
                                           AfterDeleting::LetGoThenReopen),
                         [](const ::testing::TestParamInfo<AfterDeleting>& info) {
                           switch (info.param) {
                             case AfterDeleting::ReopenThenLetGo: return std::string("OpenedAgainThenLetGo");
                             case AfterDeleting::LetGoOnly: return std::string("LetGo");
                             case AfterDeleting::LetGoThenReopen: return std::string("LetGoThenOpenedAgain");
                           }
                           return std::string();
                         });

// The user lets a posted line go although its voucher is still in Tally:
// Tally is read again, the line is matched with its voucher again, and the
// post that follows sends the other lines only.
TEST_F(WholeReadingJourney, APostedLineLetGoWhileItsVoucherIsInTallyIsNotPostedAgain) {
  open_download(8, 41);
  confirm_next_post();
  window->posting().do_post(std::set<int>{st.txns[0]->idx, st.txns[1]->idx});
  ASSERT_EQ(vouchers_in_tally(), 2u);
  ASSERT_TRUE(let_go_of_line(0));
  map_the_rest();
  EXPECT_EQ(postable_now(), 6u);
  post_all();
  EXPECT_EQ(vouchers_in_tally(), 8u);
  EXPECT_EQ(not_once(st), QStringList()) << "a statement line is not in Tally exactly once";
}
