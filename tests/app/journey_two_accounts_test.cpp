// Two accounts' downloads put on one bank ledger, as a user who picks the
// wrong ledger or keeps two accounts in one does: each line of the second
// falls a day after a line of the first, for the same amount. The vouchers
// Korvane posted for the first stand for the first's lines alone: the
// second's lines are not shown posted, are offered for posting, and each
// reaches Tally once; the register then holds every line of both.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>

#include "app/opening/opening.h"
#include "app/statement_page/statement_view.h"
#include "app/widgets/recon_block.h"
#include "tests/app/journey_reading_fixture.h"

namespace {

const QByteArray SAVINGS =
    "Date,Narration,Withdrawal,Deposit,Balance\n"
    "02/06/2024,ATM WDL MG ROAD,10000.00,,40000.00\n"
    "03/06/2024,NEFT CUSTOMER GOPAL,,7500.00,47500.00\n"
    "04/06/2024,UPI RENT JUNE,12000.00,,35500.00\n";

const QByteArray CURRENT =
    "Date,Narration,Withdrawal,Deposit,Balance\n"
    "03/06/2024,CHQ PAID 000123 SHARMA,10000.00,,90000.00\n"
    "04/06/2024,BY CLG SUNITA TRADERS,,7500.00,97500.00\n"
    "05/06/2024,IMPS ELECTRICITY BOARD,12000.00,,85500.00\n";

class TwoAccountsJourney : public ReadingJourney {
 protected:
  // The books hold a voucher of neither statement, so they are not empty.
  void SetUp() override {
    books({pipeline_fake_books::bank_voucher(QDate(2024, 5, 20), "1", 123400, QStringLiteral("Interest"))});
  }

  // Opens the download (it names no bank: the user picks the ledger), maps
  // it and posts every line; the statement as posted.
  zel::models::Statement open_map_post(app::main::MainWindow& w, const QString& path) {
    prompts.then(QStringList{path}).then(choose_bank_ledger);
    w.opening().open_pdf();
    EXPECT_TRUE(w.document().session());
    if (!w.document().session()) return {};
    for (const auto& m : w.line_table().model()->matches())
      EXPECT_NE(w.line_table().model()->progress(m), QStringLiteral("posted"))
          << m.txn->narration.toStdString() << " shown posted: " << w.line_table().model()->note(m).toStdString();
    EXPECT_EQ(figure(w.statement_view().c_matched()), "0");
    map_direction(w, "in", "Sales");
    map_direction(w, "out", "Rent");
    EXPECT_EQ(postable(w), 3);
    const auto shown = w.document().session();
    post_all(w);
    EXPECT_EQ(postable(w), 0);
    return shown->statement;
  }
};

}  // namespace

TEST_F(TwoAccountsJourney, TheSecondAccountsLinesArePostedEachOnceBesideTheFirsts) {
  auto& w = start_day();
  const zel::models::Statement savings = open_map_post(w, write("savings june.csv", SAVINGS));
  expect_each_once(savings, 3);
  const zel::models::Statement current = open_map_post(w, write("current june.csv", CURRENT));
  expect_each_once(current, 3);
  expect_each_once(savings, 3);
  EXPECT_EQ(tally_vouchers(), 7);
  EXPECT_EQ(registered().size(), 6u);
}

// Every line of the second account posted, the ledger's balance still counts
// the first's: the Difference stays red, and the figure, the reconciliation
// and the details say why (two accounts share the ledger) and name the other
// statement. The first account, shown alone, has nothing to explain.
TEST_F(TwoAccountsJourney, ARedDifferenceSaysTwoAccountsShareTheLedger) {
  auto& w = start_day();
  const auto says_shared = [](const QString& text) { return text.contains(QStringLiteral("two bank accounts")); };
  open_map_post(w, write("savings june.csv", SAVINGS));
  EXPECT_FALSE(says_shared(w.statement_view().c_diff()->toolTip())) << w.statement_view().c_diff()->toolTip().toStdString();
  open_map_post(w, write("current june.csv", CURRENT));

  const app::widgets::Fig* diff = w.statement_view().c_diff();
  ASSERT_NE(figure(diff), QStringLiteral("\u20b90.00"));
  EXPECT_EQ(diff->s->text(), QStringLiteral("Another account shares this ledger"));
  EXPECT_EQ(diff->l->text(), QStringLiteral("Difference \u00b7 shared ledger"));  // a short window hides the words under it
  EXPECT_TRUE(says_shared(diff->toolTip())) << diff->toolTip().toStdString();
  EXPECT_TRUE(diff->toolTip().contains(QStringLiteral("savings june.csv"))) << diff->toolTip().toStdString();
  EXPECT_EQ(w.statement_view().c_kvs()->note->text(), QStringLiteral("another account shares this ledger"));
  QString details;
  prompts.then([&details](QDialog* d) {
    for (const QLabel* label : d->findChildren<QLabel*>()) details += label->text() + u'\n';
    return int(QDialog::Accepted);
  });
  w.statement_view().show_details();
  EXPECT_TRUE(says_shared(details)) << details.toStdString();
}
