// A scanned statement through the real window and the real OCR engine: one
// amount cannot be read and one line is not on the paper at all. The user
// corrects the amount on its page, adds the line the running balance shows is
// missing, maps and posts; Tally then holds every line of the statement once,
// with the amounts the user gave.
#include <gtest/gtest.h>

#include <QStandardPaths>

#include "app/document/document.h"
#include "app/opening/opening.h"
#include "app/register_commands/register_commands.h"
#include "app/review/add_line_dialog.h"
#include "app/review/correct_dialog.h"
#include "app/rows/filter.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/widgets/register_grid.h"
#include "tests/app/journey_reading_fixture.h"
#include "tests/support/pdf_fixtures.h"
#include "tests/support/statement_layouts.h"
#include "zel/checks/gaps.h"

using app::review::AddLineDialog;
using app::review::CorrectDialog;
using zel::models::StatementTxn;

namespace {

struct Line {
  QString date, narration;
  long long paise;  // withdrawals negative
};

// June 2024 as the bank booked it, oldest first; the opening balance is 50,000.00.
const long long OPENING = 5000000;
const std::vector<Line> BOOKED = {
    {"03/06/2024", "NEFT-ACME TRADERS", 1850000},  {"04/06/2024", "UPI/PAYTM/FUEL STATION", -245000},
    {"06/06/2024", "ATM CASH WITHDRAWAL", -500000}, {"07/06/2024", "CHQ PAID 004711", -1275000},
    {"10/06/2024", "IMPS/RENT/JUNE", -1800000},    {"12/06/2024", "SALARY CREDIT", 4500000},
    {"14/06/2024", "UPI/SWIGGY/FOOD", -64000},     {"17/06/2024", "NEFT-GOPAL STORES", 935000},
    {"19/06/2024", "POS/DMART/GROCERY", -312500},  {"21/06/2024", "IMPS/ELECTRICITY", -268000},
};
const int MISSING = 3;     // not printed: the running balance shows the gap
const int UNREADABLE = 8;  // its amount is scribbled over on the scan
const int ROWS_PER_PAGE = 5;

// The two scanned pages: the statement without its missing line, the
// unreadable amount struck through with ink.
std::vector<fixtures::Page> scanned_pages() {
  std::vector<fixtures::Page> pages(2);
  long long balance = OPENING;
  for (int i = 0; i < static_cast<int>(BOOKED.size()); ++i) {
    const Line& l = BOOKED[i];
    balance += l.paise;
    fixtures::Page& page = pages[i / ROWS_PER_PAGE];
    if (page.texts.empty()) {
      page.texts.push_back({QStringLiteral("MARROW BANK LTD"), 40, 50, 14});
      page.texts.push_back({QStringLiteral("Statement of Account  Page %1").arg(i / ROWS_PER_PAGE + 1), 40, 70, 9});
      for (const auto& [text, x] : std::vector<std::pair<QString, double>>{{"Date", fixtures::COL_DATE},
                                                                           {"Narration", fixtures::COL_NARRATION},
                                                                           {"Withdrawal", fixtures::COL_WITHDRAWAL},
                                                                           {"Deposit", fixtures::COL_DEPOSIT},
                                                                           {"Balance", fixtures::COL_BALANCE}})
        page.texts.push_back({text, x, 105});
    }
    if (i == MISSING) continue;
    const double baseline = 130 + (i % ROWS_PER_PAGE) * 22;
    const double amount_x = l.paise > 0 ? fixtures::COL_DEPOSIT : fixtures::COL_WITHDRAWAL;
    page.texts.push_back({l.date, fixtures::COL_DATE, baseline});
    page.texts.push_back({l.narration, fixtures::COL_NARRATION, baseline});
    page.texts.push_back({fixtures::money(std::llabs(l.paise)), amount_x, baseline});
    page.texts.push_back({fixtures::money(balance), fixtures::COL_BALANCE, baseline});
    if (i == UNREADABLE)
      for (double dy = -8; dy <= 2; dy += 1.2) page.lines.push_back(QLineF(amount_x - 2, baseline + dy, amount_x + 50, baseline + dy - 3));
  }
  return pages;
}

}  // namespace

class ScannedJourney : public ReadingJourney {
 protected:
  std::shared_ptr<StatementTxn> find(const std::function<bool(const StatementTxn&)>& pred) const {
    for (const auto& t : window->document().session()->statement.txns)
      if (pred(*t)) return t;
    return nullptr;
  }
};

TEST_F(ScannedJourney, AnUnreadableAmountIsCorrectedAMissingLineAddedAndEveryLinePostedOnce) {
  if (QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty()) GTEST_SKIP() << "no tesseract";
  // Tally already has the salary.
  books({pipeline_fake_books::bank_voucher(QDate(2024, 6, 12), "41", BOOKED[5].paise, "Salary June")});
  // Scanned and read at 200 dpi, the lower scan quality the settings offer:
  // the OCR engine's work is what this journey's time goes to.
  auto& w = start_day({{"dpi", 200}});
  const QString scan = file("june scan.pdf");
  fixtures::write_scanned_pdf(scan, scanned_pages(), 0.0, 5, 200);

  prompts.then(QStringList{scan}).then(choose_bank_ledger);
  w.opening().open_pdf();
  ASSERT_TRUE(w.document().session());
  ASSERT_EQ(w.document().session()->pdf, scan);
  // What the user sees: nine lines read, the struck-through amount taken
  // from the balance change and left for the user to check, and the line the
  // balance shows is missing.
  EXPECT_EQ(figure(w.statement_view().c_total()), "9");
  EXPECT_EQ(w.statement_view().c_total()->s->text(), "1 more line(s) missing from the PDF reading - add them");
  const zel::Decimal truth = fixtures::rupees(-BOOKED[UNREADABLE].paise);
  const auto unreadable = find([](const StatementTxn& t) { return t.narration == BOOKED[UNREADABLE].narration; });
  ASSERT_TRUE(unreadable);
  EXPECT_TRUE(unreadable->issues->contains(QStringLiteral("Amount not readable - taken from the balance change")))
      << unreadable->issues->join(u'|').toStdString();
  EXPECT_EQ(unreadable->debit, truth);
  const auto gap = find([](const StatementTxn& t) { return zel::gaps::is_gap(t); });
  ASSERT_TRUE(gap);
  EXPECT_EQ(gap->debit, fixtures::rupees(-BOOKED[MISSING].paise));
  EXPECT_EQ(postable(w), 0);

  // The user checks the amount beside its page and confirms it.
  w.line_table().table()->setCurrentIndex(view_row(unreadable.get()));
  prompts.then([&](QDialog* d) {
    auto* dlg = dynamic_cast<CorrectDialog*>(d);
    EXPECT_NE(dlg, nullptr);
    if (!dlg) return int(QDialog::Rejected);
    EXPECT_TRUE(dlg->has_view()) << "the printed page shows beside the values";
    dlg->debit()->setText(truth.to_string());
    dlg->_check();
    EXPECT_TRUE(dlg->ok()->isEnabled()) << dlg->msg()->text().toStdString();
    dlg->ok()->click();
    return d->result();
  });
  w.register_commands()._open_current();
  EXPECT_EQ(prompts.left(), 0u);
  const auto corrected = find([&](const StatementTxn& t) { return t.narration == BOOKED[UNREADABLE].narration; });
  ASSERT_TRUE(corrected);
  EXPECT_EQ(corrected->debit, truth);
  EXPECT_EQ(corrected->balance_ok, true);

  // The missing line, from the placeholder the balance left.
  const auto placeholder = find([](const StatementTxn& t) { return zel::gaps::is_gap(t); });
  ASSERT_TRUE(placeholder);
  prompts.then([&](QDialog* d) {
    auto* dlg = dynamic_cast<AddLineDialog*>(d);
    EXPECT_NE(dlg, nullptr);
    if (!dlg) return int(QDialog::Rejected);
    EXPECT_EQ(dlg->debit()->text().remove(u','), fixtures::rupees(-BOOKED[MISSING].paise).to_string());
    dlg->date()->setText(QString(BOOKED[MISSING].date).replace(u'/', u'-'));
    dlg->narr()->setText(BOOKED[MISSING].narration);
    dlg->_check();
    EXPECT_TRUE(dlg->ok()->isEnabled()) << dlg->msg()->text().toStdString();
    dlg->ok()->click();
    return d->result();
  });
  // Missing lines are not "to do" lines: the progress line's link shows them.
  EXPECT_TRUE(w.statement_view().pline()->text().contains("href='missing'"))
      << w.statement_view().pline()->text().toStdString();
  emit w.statement_view().pline()->linkActivated(QStringLiteral("missing"));
  ASSERT_TRUE(view_row(placeholder.get()).isValid());
  w.register_commands()._row_double_clicked(view_row(placeholder.get()));
  EXPECT_EQ(prompts.left(), 0u);
  EXPECT_FALSE(find([](const StatementTxn& t) { return zel::gaps::is_gap(t); }));
  // The line added is counted with the nine read, and each named.
  EXPECT_EQ(figure(w.statement_view().c_total()), "10");
  EXPECT_EQ(w.statement_view().c_total()->s->text(), "9 read · 1 added by you · Running balance checks out on every line");

  // Mapped and posted: the nine lines Tally lacked go in, the salary Tally
  // already had is matched, not posted again.
  w.line_table().set_progress_filter(QStringLiteral("notdone"));
  map_direction(w, "in", "Sales");
  map_direction(w, "out", "Rent");
  EXPECT_EQ(figure(w.statement_view().c_matched()), "1");
  EXPECT_EQ(figure(w.statement_view().c_ready()), "9");
  EXPECT_EQ(postable(w), 9);
  const auto posted = w.document().session();
  post_all(w);
  EXPECT_EQ(tally_vouchers(), static_cast<int>(BOOKED.size()));
  expect_each_once(posted->statement, 9);
  EXPECT_EQ(postable(w), 0);
  EXPECT_EQ(figure(w.statement_view().c_ready()), "0");
}
