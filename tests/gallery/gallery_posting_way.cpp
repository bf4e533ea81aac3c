// The way from a statement to posting as a laptop shows it: the banners that
// stop a posting, each with its own way on (no bank ledger yet, another
// account's ledger, empty books), the bank-ledger question for another
// account, the confirmations that set bank dates only or post the suspense
// lines too, a download whose heading line was cut, and the reading's counts.
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSignalBlocker>
#include <deque>

#include "app/dialogs/bank_ledger_dialog.h"
#include "app/dialogs/post_dialog.h"
#include "app/dialogs/sheet_mapping_dialog.h"
#include "app/drafts/drafts.h"
#include "app/main/main_window.h"
#include "app/statement_page/statement_view.h"
#include "app/tally_session/tally_session.h"
#include "tests/app/statement_view_fixture.h"
#include "tests/gallery/gallery.h"

namespace {

using namespace view_fixture;
using rows_fixtures::row;

const QStringList BANK_LEDGERS = {QStringLiteral("HDFC Bank 4567"), QStringLiteral("Marrow Bank A/c 5678"),
                                  QStringLiteral("State Bank OD A/c 9911")};

std::unique_ptr<QWidget> window_with(const std::shared_ptr<zel::pipeline::Session>& s) {
  QCursor::setPos(4000, 4000);  // off the side bar, which would open under it
  auto window = std::make_unique<app::main::MainWindow>();
  {
    const QSignalBlocker block(window->tally_session().company_box());
    window->tally_session().company_box()->addItem(QStringLiteral("Demo Traders"));
  }
  window->tally_session().set_lists({.bank = BANK_LEDGERS}, QStringLiteral("Demo Traders"));
  {
    const QSignalBlocker block(window->tally_session().ledger_box());
    window->tally_session().ledger_box()->addItems(BANK_LEDGERS);
    window->tally_session().ledger_box()->setEditText(s->bank_ledger());
  }
  window->drafts().begin(QStringLiteral("gallery"));
  show(*window, s);
  window->statement_view().h1()->setText(QFileInfo(s->pdf).fileName());
  // As with the bigger-table view off: the header's lines of the reading.
  for (QWidget* part : {static_cast<QWidget*>(window->statement_view().meta()),
                        static_cast<QWidget*>(window->statement_view().qline()),
                        static_cast<QWidget*>(window->statement_view().bline())})
    part->show();
  return window;
}

std::shared_ptr<zel::pipeline::Session> axis_statement(const QString& ledger) {
  auto s = session(month_rows(), ledger);
  s->pdf = QStringLiteral("C:/Statements/Axis_Statement_Apr2024.pdf");
  s->statement.bank = QStringLiteral("Axis Bank");
  s->statement.account_no = QStringLiteral("912010041231234");
  s->statement.opening_balance = dec("10000.00");
  s->statement.quality = {{"confidence", 99}};
  return s;
}

// Nothing decided its ledger and the question was closed.
std::unique_ptr<QWidget> no_ledger() {
  auto s = axis_statement(QString());
  s->preview_only = true;
  s->problems = {QStringLiteral("Choose the bank ledger at the top to match these lines with Tally. Until then they "
                                "are only shown, nothing can be posted.")};
  return window_with(s);
}

// Matched with `ledger` on books without vouchers in the statement's period.
std::unique_ptr<QWidget> on_empty_books(const QString& ledger) {
  auto s = axis_statement(ledger);
  s->blocked = true;
  s->problems = {QStringLiteral("Tally returned no vouchers for 04-01-2024 to 12-05-2024. Check that the company is "
                                "open and has entries in this period (raw reply saved as tally_raw_*.xml in the output "
                                "folder).")};
  return window_with(s);
}

// The ledger picked in the top bar names another account; the books are empty too.
std::unique_ptr<QWidget> another_account() { return on_empty_books(BANK_LEDGERS[1]); }

// The ledger agrees with the statement: the empty books are what is left.
std::unique_ptr<QWidget> empty_books() { return on_empty_books(QStringLiteral("Axis Bank Current")); }

// A missing line, a line whose balance fails and two lines to review: each
// count as the figures name it.
std::unique_ptr<QWidget> reading_counts() {
  auto s = session(month_rows_missing_two(), QStringLiteral("HDFC Bank 4567"));
  s->pdf = QStringLiteral("C:/Statements/HDFC April 2024.pdf");
  s->statement.opening_balance = dec("10000.00");
  s->statement.closing_balance = dec("8900.00");
  s->statement.printed.closing = dec("8900.00");
  s->statement.quality = {{"confidence", 96}};
  s->statement.txns[1]->status = QStringLiteral("review");
  s->statement.txns[2]->status = QStringLiteral("review");
  s->statement.txns[2]->balance_ok = false;
  return window_with(s);
}

std::unique_ptr<QWidget> another_account_question() {
  return std::make_unique<app::dialogs::BankLedgerDialog>(
      QString::fromUtf8("This statement is from Axis Bank ••1234; the bank ledger is Marrow Bank A/c 5678. Choose the "
                        "bank ledger this statement belongs to: posting it into another account's ledger puts that "
                        "account's entries into these books."),
      BANK_LEDGERS);
}

// The confirmations borrow their sessions; these outlive every picture.
std::deque<std::shared_ptr<zel::pipeline::Session>>& sessions() {
  static std::deque<std::shared_ptr<zel::pipeline::Session>> kept;
  return kept;
}
app::rows::Rows& model() {
  static auto* rows = new app::rows::Rows;  // never freed: it must not outlive the application object
  return *rows;
}

std::unique_ptr<QWidget> set_bank_dates() {
  using rows_fixtures::entry;
  using rows_fixtures::line;
  const QDate d(2024, 6, 5);
  auto s = rows_fixtures::session(
      {row(line(1, d, "CHQ 12", "900.00", "0"), rc::MATCHED, "", entry(d, "Payment", "12", "X")),
       row(line(2, d, "CHQ 13", "450.00", "0"), rc::MATCHED, "", entry(d, "Payment", "13", "Y")),
       row(line(3, d, "UPI/SHOP", "50.00", "0"), rc::NEW_VOUCHER, "Suspense A/c"),
       row(line(4, d, "NEFT CR", "0", "75.00"), rc::NEW_VOUCHER)});
  s->cfg["tally"]["company"] = "Demo Traders";
  s->cfg["tally"]["bank_ledger"] = "Marrow Bank A/c 5678";
  sessions().push_back(s);
  return std::make_unique<app::dialogs::PostDialog>(*s, model());
}

std::unique_ptr<QWidget> post_with_suspense() {
  using rows_fixtures::line;
  const QDate d(2024, 6, 5);
  auto s = rows_fixtures::session({row(line(1, d, "RENT JUNE", "18000.00", "0"), rc::NEW_VOUCHER, "Rent"),
                                   row(line(2, d, "UPI/SHOP", "50.00", "0"), rc::NEW_VOUCHER, "Suspense A/c"),
                                   row(line(3, d, "NEFT CR", "0", "75.00"), rc::NEW_VOUCHER)});
  s->cfg["tally"]["company"] = "Demo Traders";
  s->cfg["tally"]["bank_ledger"] = "Marrow Bank A/c 5678";
  sessions().push_back(s);
  auto dialog = std::make_unique<app::dialogs::PostDialog>(*s, model());
  dialog->include_suspense->setChecked(true);
  return dialog;
}

// A download whose heading line was cut, the holder's name and address left.
std::unique_ptr<QWidget> preamble_mapping() {
  const QString path = QDir::temp().filePath(QStringLiteral("korvane-gallery-preamble.csv"));
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    f.write("M/S SHARMA TRADING CO,,,,\n"
            "12 MG ROAD BENGALURU 560001,,,,\n"
            "03/06/2024,UPI/412345678901/RENT JUNE,\"18,000.00\",,\"1,07,000.00\"\n"
            "05/06/2024,NEFT-ACME TRADERS PVT LTD INVOICE 2231,,\"2,45,500.00\",\"3,52,500.00\"\n"
            "07/06/2024,ATM WDL MG ROAD,\"10,000.00\",,\"3,42,500.00\"\n");
  f.close();
  return std::make_unique<app::dialogs::SheetMappingDialog>(path);
}

const gallery::Register no_ledger_shot(
    {.name = "posting-way-no-ledger", .build = no_ledger, .widths = {1366}, .height = 728, .laptop = true});
const gallery::Register another_shot(
    {.name = "posting-way-another-account", .build = another_account, .widths = {1366}, .height = 728, .laptop = true});
const gallery::Register empty_shot(
    {.name = "posting-way-empty-books", .build = empty_books, .widths = {1366}, .height = 728, .laptop = true});
const gallery::Register counts_shot(
    {.name = "posting-way-reading-counts", .build = reading_counts, .widths = {1366}, .height = 728, .laptop = true});
const gallery::Register question_shot(
    {.name = "posting-way-question-another-account", .build = another_account_question, .laptop = true});
const gallery::Register dates_shot({.name = "posting-way-set-bank-dates", .build = set_bank_dates, .laptop = true});
const gallery::Register suspense_shot(
    {.name = "posting-way-post-with-suspense", .build = post_with_suspense, .laptop = true});
const gallery::Register preamble_shot(
    {.name = "posting-way-sheet-without-headings", .build = preamble_mapping, .laptop = true});

}  // namespace
