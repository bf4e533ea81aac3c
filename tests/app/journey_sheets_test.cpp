// Spreadsheet downloads through the real window: an .xls the reader knows, a
// CSV whose headings it does not (the user maps its columns once), and both
// opened together as a batch. Every line posted reaches Tally exactly once;
// what is already posted is never offered again.
#include <gtest/gtest.h>

#include <QDir>
#include <QMenu>

#include "app/dialogs/sheet_mapping_dialog.h"
#include "app/document/document.h"
#include "app/opening/opening.h"
#include "app/statement_page/statement_view.h"
#include "tests/app/journey_reading_fixture.h"
#include "tests/support/test_data.h"

using app::dialogs::SheetMappingDialog;

namespace {

// "When,What,Paid,Got,Left": nothing the reader recognises as a heading.
const QByteArray ODD_CSV =
    "When,What,Paid,Got,Left\n"
    "02/04/2024,UPI RENT MARCH,200.00,,800.00\n"
    "03/04/2024,NEFT CUSTOMER GOPAL,,500.00,1300.00\n"
    "04/04/2024,ATM WITHDRAWAL,100.00,,1200.00\n";

// The user's mapping of ODD_CSV: date, narration, paid, got, left.
int map_odd_columns(QDialog* d) {
  auto* dlg = dynamic_cast<SheetMappingDialog*>(d);
  EXPECT_NE(dlg, nullptr) << d->metaObject()->className();
  if (!dlg) return QDialog::Rejected;
  for (const auto& [field, col] :
       std::map<QString, int>{{"date", 1}, {"narration", 2}, {"debit", 3}, {"credit", 4}, {"balance", 5}})
    dlg->combos[field]->setCurrentIndex(col);
  dlg->check();
  EXPECT_TRUE(dlg->ok->isEnabled()) << dlg->result->text().toStdString();
  dlg->accept();
  return d->result();
}

QStringList batch_menu(const app::main::MainWindow& w) {
  QStringList out;
  for (QAction* a : w.statement_view().b_batch()->menu()->actions())
    if (!a->isSeparator()) out << a->text();
  return out;
}

}  // namespace

class SheetsJourney : public ReadingJourney {
 protected:
  QString xls() {
    const QString path = file("hdfc april.xls");
    EXPECT_TRUE(QFile::copy(fixtures::test_data(QStringLiteral("sheets/hdfc_statement.xls")), path));
    return path;
  }

  // Tally already has the .xls's receipt of 15-04-2024.
  void SetUp() override {
    books({pipeline_fake_books::bank_voucher(QDate(2024, 4, 15), "31", 393220, "Beta Industries")});
  }

  // Maps the open statement (receipts to Sales, payments to Rent), checks the
  // figures and posts it: the lines Tally lacked go in, each once.
  void map_and_post(app::main::MainWindow& w, int lines, int matched) {
    const int fresh = lines - matched;
    EXPECT_EQ(figure(w.statement_view().c_total()), QString::number(lines));
    EXPECT_EQ(figure(w.statement_view().c_matched()), QString::number(matched));
    EXPECT_EQ(postable(w), 0) << "nothing is postable before it has a ledger";
    map_direction(w, "in", "Sales");
    map_direction(w, "out", "Rent");
    EXPECT_EQ(figure(w.statement_view().c_ready()), QString::number(fresh));
    EXPECT_EQ(postable(w), fresh);
    const int before = tally_vouchers();
    const auto posted = w.document().session();
    post_all(w);
    EXPECT_EQ(tally_vouchers(), before + fresh);
    expect_each_once(posted->statement, fresh);
    EXPECT_EQ(postable(w), 0);
    EXPECT_EQ(figure(w.statement_view().c_ready()), "0");
  }
};

TEST_F(SheetsJourney, AnXlsAndAMappedCsvArePostedOnceAndTheNextDaysBatchOffersNothingAgain) {
  auto& w = start_day();
  const QString book = xls();
  const QString csv = write("download.csv", ODD_CSV);

  // The .xls opens without a question.
  prompts.then(QStringList{book});
  w.opening().open_pdf();
  ASSERT_TRUE(w.document().session());
  EXPECT_EQ(w.document().session()->pdf, book);
  EXPECT_EQ(w.document().session()->bank_ledger(), BANK);
  map_and_post(w, 6, 1);
  EXPECT_EQ(tally_vouchers(), 6);  // five posted, one there before

  // The CSV needs its columns mapped; then it is a statement like any other.
  prompts.then(QStringList{csv}).then(map_odd_columns).then(choose_bank_ledger);
  w.opening().open_pdf();
  ASSERT_TRUE(w.document().session());
  EXPECT_EQ(w.document().session()->pdf, csv);
  map_and_post(w, 3, 0);
  EXPECT_EQ(tally_vouchers(), 9);

  // The next day both files come again, as one batch: the mapping is
  // remembered, and neither file offers a line for posting.
  window.reset();
  auto& again = open_window();
  clock.advance(50);
  prompts.then(QStringList{book, csv});
  again.opening().open_pdf();
  EXPECT_EQ(again.opening().batch(), (QStringList{book, csv}));
  EXPECT_EQ(again.document().session()->pdf, book);
  EXPECT_EQ(figure(again.statement_view().c_total()), "6");
  EXPECT_EQ(postable(again), 0);
  EXPECT_EQ(figure(again.statement_view().c_ready()), "0");
  // The CSV names no account or bank: the answer given yesterday stands.
  again.opening().batch_next();
  EXPECT_EQ(again.document().session()->bank_ledger(), BANK);
  ASSERT_TRUE(again.document().session());
  EXPECT_EQ(again.document().session()->pdf, csv);
  EXPECT_EQ(figure(again.statement_view().c_total()), "3");
  EXPECT_EQ(postable(again), 0);
  again.opening().batch_next();
  EXPECT_EQ(again.statement_view().b_batch()->text(), "Batch 2 of 2 · 2 done");
  EXPECT_EQ(batch_menu(again).mid(0, 2), (QStringList{"✔  hdfc april.xls", "✔  download.csv"}));

  // Post pressed anyway: the lines Tally has are matched now, so posting
  // only sets their banker's dates; no voucher is added.
  const auto shown = again.document().session();
  post_all(again);
  EXPECT_EQ(tally_vouchers(), 9);
  expect_each_once(shown->statement, 3);
}

TEST_F(SheetsJourney, ABatchOfBothIsWorkedThroughAndEachLinePostedOnce) {
  auto& w = start_day();
  const QString book = xls();
  const QString csv = write("download.csv", ODD_CSV);

  prompts.then(QStringList{book, csv});
  w.opening().open_pdf();
  ASSERT_TRUE(w.document().session());
  EXPECT_EQ(w.document().session()->pdf, book);
  EXPECT_EQ(w.statement_view().b_batch()->text(), "Batch 1 of 2 · 0 done");
  map_and_post(w, 6, 1);

  // Next: the CSV, which asks for its columns.
  prompts.then(map_odd_columns).then(choose_bank_ledger);
  w.opening().batch_next();
  ASSERT_TRUE(w.document().session());
  EXPECT_EQ(w.document().session()->pdf, csv);
  EXPECT_EQ(w.statement_view().b_batch()->text(), "Batch 2 of 2 · 1 done");
  map_and_post(w, 3, 0);

  w.opening().batch_next();
  EXPECT_EQ(w.frame().toast->msg->text(), "Every statement in the batch is done.");
  EXPECT_EQ(w.statement_view().b_batch()->text(), "Batch 2 of 2 · 2 done");
  EXPECT_EQ(tally_vouchers(), 9);
}
