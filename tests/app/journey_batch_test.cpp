// A batch of three CSV downloads worked through the Batch button's menu, as
// an accountant does it: post one, go on, pass one by, post the next, come
// back to the one passed by. The button's count of done statements follows
// each posting; Korvane stopping in the middle leaves the batch to go on with
// at the next start, and a batch worked to the end leaves nothing behind.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QMenu>

#include "app/opening/opening.h"
#include "app/statement_page/statement_view.h"
#include "tests/app/journey_reading_fixture.h"

namespace {

// Three days of one account, each with its own amounts: a payment and a
// receipt to post, and a cheque deposit Tally has already.
QByteArray day_csv(int day, int paid, int got) {
  const int opening = 10000 + day * 1000;
  const int cheque = day * 1000 + 11;
  return QStringLiteral("Date,Narration,Withdrawal,Deposit,Balance\n"
                        "0%1/05/2024,UPI RENT %1,%2.00,,%3.00\n"
                        "0%1/05/2024,NEFT CUSTOMER %1,,%4.00,%5.00\n"
                        "0%1/05/2024,CHQ DEP %1,,%6.00,%7.00\n")
      .arg(day)
      .arg(paid)
      .arg(opening - paid)
      .arg(got)
      .arg(opening - paid + got)
      .arg(cheque)
      .arg(opening - paid + got + cheque)
      .toUtf8();
}

QAction* menu_item(app::main::MainWindow& w, const QString& text) {
  for (QAction* a : w.statement_view().b_batch()->menu()->actions())
    if (a->text().endsWith(text)) return a;
  ADD_FAILURE() << "no menu item " << text.toStdString();
  return nullptr;
}

}  // namespace

class BatchJourney : public ReadingJourney {
 protected:
  void SetUp() override {
    std::vector<test_support::FakeVoucher> cheques;
    for (int day = 1; day <= 3; ++day)
      cheques.push_back(
          pipeline_fake_books::bank_voucher(QDate(2024, 5, day), QString::number(day), (day * 1000 + 11) * 100LL));
    books(cheques);
  }

  QString batch_file() const { return in_home(QStringLiteral("batch.json")); }

  // Picks `text` in the Batch button's menu; a file it opens for the first
  // time (a CSV, which names no bank) asks for its bank ledger.
  void pick(app::main::MainWindow& w, const QString& text, bool asks = true) {
    if (asks) prompts.then(choose_bank_ledger);
    if (QAction* item = menu_item(w, text)) item->trigger();
    EXPECT_EQ(prompts.left(), 0u);
  }

  void map_and_post(app::main::MainWindow& w) {
    map_direction(w, "in", "Sales");
    map_direction(w, "out", "Rent");
    post_all(w);
    EXPECT_EQ(postable(w), 0);
  }

  QString button(app::main::MainWindow& w) { return w.statement_view().b_batch()->text(); }
  QString open_name(app::main::MainWindow& w) { return QFileInfo(w.document().pdf().value_or("")).fileName(); }
};

TEST_F(BatchJourney, TheDoneCountFollowsEachStatementPostedAcrossNextSkipAndBack) {
  auto& w = start_day();
  const QStringList files = {write("may1.csv", day_csv(1, 210, 520)), write("may2.csv", day_csv(2, 230, 540)),
                             write("may3.csv", day_csv(3, 250, 560))};
  prompts.then(files).then(choose_bank_ledger);
  w.opening().open_pdf();
  EXPECT_EQ(button(w), "Batch 1 of 3 · 0 done");

  map_and_post(w);
  EXPECT_EQ(button(w), "Batch 1 of 3 · 1 done");

  pick(w, "Next statement  ▶");
  EXPECT_EQ(open_name(w), "may2.csv");
  EXPECT_EQ(button(w), "Batch 2 of 3 · 1 done");

  // may2 is passed by for now.
  pick(w, "Next statement  ▶");
  EXPECT_EQ(open_name(w), "may3.csv");
  map_and_post(w);
  EXPECT_EQ(button(w), "Batch 3 of 3 · 2 done");

  // Answered for when it was passed by: not asked again.
  pick(w, "may2.csv", false);
  EXPECT_EQ(button(w), "Batch 2 of 3 · 2 done");
  map_and_post(w);
  EXPECT_EQ(button(w), "Batch 2 of 3 · 3 done");
  pick(w, "Next statement  ▶", false);
  EXPECT_EQ(w.frame().toast->msg->text(), "Every statement in the batch is done.");
  EXPECT_EQ(tally_vouchers(), 9);

  // Worked to the end: the next start asks nothing (no answer is queued).
  EXPECT_FALSE(QFileInfo::exists(batch_file()));
  window.reset();
  EXPECT_TRUE(start_day().opening().batch().isEmpty());
}

TEST_F(BatchJourney, ABatchLeftWhenKorvaneStoppedGoesOnAtTheNextStart) {
  auto& w = start_day();
  const QStringList files = {write("may1.csv", day_csv(1, 210, 520)), write("may2.csv", day_csv(2, 230, 540)),
                             write("may3.csv", day_csv(3, 250, 560))};
  prompts.then(files).then(choose_bank_ledger);
  w.opening().open_pdf();
  map_and_post(w);
  pick(w, "Next statement  ▶");
  EXPECT_EQ(button(w), "Batch 2 of 3 · 1 done");

  // Korvane stops with may2 open: nothing closes the batch.
  window.reset();
  prompts.then(QMessageBox::Yes);
  auto& again = start_day();
  const auto& asked = prompts.seen().back();
  EXPECT_EQ(asked.title, "Unfinished batch");
  EXPECT_EQ(asked.text, "Korvane stopped before the batch of 3 statements was finished (1 done).\n\nGo on with it?");
  EXPECT_EQ(asked.default_button, QMessageBox::Yes);
  EXPECT_EQ(again.opening().batch(), files);
  // The batch goes on where it was left: may2, opened and not posted, its bank
  // ledger answered for before. Its cheque is in Tally already: partly done.
  EXPECT_EQ(open_name(again), "may2.csv");
  EXPECT_EQ(button(again), "Batch 2 of 3 · 1 done");
  QStringList marks;
  for (QAction* a : again.statement_view().b_batch()->menu()->actions().mid(0, 3)) marks << a->text();
  EXPECT_EQ(marks, (QStringList{"✔  may1.csv", "◐  may2.csv", "·  may3.csv"}));
  map_and_post(again);
  EXPECT_EQ(button(again), "Batch 2 of 3 · 2 done");

  // Declined, the batch is forgotten: the start after that asks nothing.
  window.reset();
  prompts.then(QMessageBox::No);
  auto& third = start_day();
  EXPECT_EQ(prompts.seen().back().title, "Unfinished batch");
  EXPECT_TRUE(third.opening().batch().isEmpty());
  EXPECT_FALSE(third.document().pdf());
  window.reset();
  EXPECT_TRUE(start_day().opening().batch().isEmpty());
}
