// The accounting dialogs built from fixtures: notes, post confirmation,
// posting result, check report, map ledger, new ledger, Tally set-up and the
// receipt bill allocation (its bills read and two of them ticked).
#include <QCoreApplication>
#include <deque>

#include "app/bills_ui/bill_dialog.h"
#include "app/dialogs/check_report_dialog.h"
#include "app/dialogs/map_ledger_dialog.h"
#include "app/dialogs/new_ledger_dialog.h"
#include "app/dialogs/notes_dialog.h"
#include "app/dialogs/post_dialog.h"
#include "app/dialogs/post_result_dialog.h"
#include "app/dialogs/tally_config_dialog.h"
#include "tests/app/rows_fixtures.h"
#include "tests/gallery/gallery.h"

namespace {

namespace d = app::dialogs;
using namespace rows_fixtures;
using zel::models::Match;

// The day shared by the fixture lines, fixed so the pictures do not change with the day they are
// taken.
const QDate D(2024, 6, 5);

// The dialogs borrow their sessions and lines; these outlive every picture.
std::deque<std::shared_ptr<zel::pipeline::Session>>& sessions() {
  // Each build adds its session and none is removed. The shared pointer held here keeps the
  // session alive after the builder's own copy is gone.
  static std::deque<std::shared_ptr<zel::pipeline::Session>> kept;
  return kept;
}
// A deque, because adding at its end leaves the addresses of earlier elements valid. Builders hand
// out pointers and references to these lines, which a growing vector would leave dangling.
std::deque<Match>& lines_kept() {
  static std::deque<Match> kept;
  return kept;
}
// Made on the first call, which comes from a builder and so not during static initialisation. Both
// post dialogs are given this same instance.
app::rows::Rows& model() {
  static auto* rows = new app::rows::Rows;  // never freed: it must not outlive the application object
  return *rows;
}

// A line with no voucher in Tally yet. Mind the order: the two amounts come before the narration
// here, while line() takes the narration first. An empty ledger stands for a line not mapped yet,
// as with the 300.00 cash withdrawal below.
Match new_line(int idx, const char* debit, const char* credit, const QString& narration, const QString& ledger) {
  return row(line(idx, D, narration, debit, credit), zel::reconcile::NEW_VOUCHER, ledger);
}

std::unique_ptr<QWidget> notes() {
  return std::make_unique<d::NotesDialog>(
      QStringLiteral("Notes for this statement"),
      QStringList{QStringLiteral("Page 3 was scanned: its lines were read by OCR (confidence 91%)."),
                  QStringLiteral("Closing balance printed 12,34,567.89 differs from the running balance by 0.50."),
                  QStringLiteral("2 lines look missing between 14-06-2024 and 15-06-2024.")});
}

// One line or pair for each case the confirmation meets: mapped lines, two lines sharing a ledger,
// one without a ledger, one on suspense, one already matched and a cash deposit.
std::unique_ptr<QWidget> post_dialog() {
  std::vector<Match> rows = {
      new_line(1, "1234567.89", "0", "RTGS RENT JUNE", "Office Rent"),
      new_line(2, "0", "250000.00", "NEFT ACME TRADERS", "Customer A & Co"),
      new_line(3, "1200.00", "0", "FASTAG RECHARGE", "Blackbuck FASTag"),
      new_line(4, "2400.00", "0", "FASTAG RECHARGE", "Blackbuck FASTag"),
      new_line(5, "300.00", "0", "ATM WDL", ""),
      new_line(6, "45.00", "0", "SMS CHARGES", "Suspense A/c"),
      row(line(7, D, "CHQ 12", "900.00", "0"), zel::reconcile::MATCHED, "", entry(D, "Payment", "12", "X")),
      new_line(8, "0", "20000.00", "CASH DEP BRANCH", "Cash"),
  };
  rows.back().vch_type = QStringLiteral("Contra");
  auto s = session(rows);
  s->cfg["tally"]["company"] = "Acme Traders (2024-25)";
  zel::tally::NameMap ledgers;
  ledgers.set("Office Rent", "Indirect Expenses");
  ledgers.set("Customer A & Co", "Sundry Debtors");
  ledgers.set("Suspense A/c", "Suspense A/c");
  ledgers.set("Cash", "Cash-in-Hand");
  s->ledgers = ledgers;
  // Stored before the dialog is built from a reference to it, since s itself ends with this
  // function.
  sessions().push_back(s);
  return std::make_unique<d::PostDialog>(*s, model());
}

// Nothing new to post: the click only sets the bank dates of matched lines.
std::unique_ptr<QWidget> post_dialog_bank_dates() {
  auto s = session({row(line(1, D, "CHQ 12", "900.00", "0"), zel::reconcile::MATCHED, "", entry(D, "Payment", "12", "X"))});
  s->cfg["tally"]["company"] = "Acme Traders (2024-25)";
  s->cfg["tally"]["bank_ledger"] = "HDFC Bank";
  sessions().push_back(s);
  auto dialog = std::make_unique<d::PostDialog>(*s, model());
  // Ticked through the dialog's own box after it is built, so the picture shows it checked.
  dialog->backup->setChecked(true);
  return dialog;
}

// A run with something under every heading filled here. The figures agree: 42 posted and 1 failed
// make the 43 of the first action, and the held line is counted in neither. The zero under
// "mapped" is there beside the non-zero counts to cover a reason with no lines left.
std::unique_ptr<QWidget> post_result() {
  return std::make_unique<d::PostResultDialog>(d::PostResult{
      .posted = 42,
      .held = {"05-06-2024 ₹1,200.00 FASTAG RECHARGE - already in Tally as Payment 88"},
      .failed = {"06-06-2024 · ₹45.00 · SMS CHARGES"},
      .problems = {"New vouchers created: Ledger 'Bank Charges' does not exist"},
      .left = {{"unmapped", 3}, {"mapped", 0}, {"missing", 1}},
      .actions = {{"New vouchers created", "42 of 43 (errors 1)"}, {"Bank dates set", "17"}, {"Ledgers created", "2"}}});
}

// Only the count and one action are set; the lists of held, failed and unconfirmed lines and of
// problems stay empty, which gives the shortest form of the dialog.
std::unique_ptr<QWidget> post_result_clean() {
  return std::make_unique<d::PostResultDialog>(
      d::PostResult{.posted = 12, .actions = {{"New vouchers created", "12"}}});
}

// Tally stopped while a batch was on its way: its lines are neither posted nor failed.
std::unique_ptr<QWidget> post_result_interrupted() {
  // The number four appears in several places that must change together: the unconfirmed lines,
  // the sentence giving the cause, the count left as mapped and the "0 of 4" of the action.
  return std::make_unique<d::PostResultDialog>(d::PostResult{
      .unconfirmed = {"05-06-2024 · ₹1,00,000.00 · Acme Traders · NEFT CR ACME TRADERS",
                      "06-06-2024 · ₹20,00,000.00 · Rent · RTGS DR LANDLORD",
                      "07-06-2024 · ₹45.00 · Bank Charges · SMS CHARGES",
                      "08-06-2024 · ₹12,500.00 · Sharma · IMPS P2A SHARMA"},
      .unconfirmed_cause = "4 line(s) are not confirmed: Tally stopped answering during the posting (TallyPrime "
                           "stopped answering), so Korvane could not see which of their vouchers Tally holds. They are "
                           "not posted again; the next reading of Tally (click the Tally status) marks those it holds "
                           "as posted and frees the rest.",
      .problems = {"Posting stopped: TallyPrime stopped answering (the connection closed without a reply)."},
      .left = {{"mapped", 4}},
      .actions = {{"New vouchers created", "0 of 4 (errors 0)"}}});
}

// One finding of each severity. The first two concern single lines and end in a number; the last
// concerns the whole statement and has none, hence the nullopt. The "3 findings" in the subtitle
// is plain text and has to be kept in step with this list by hand.
std::unique_ptr<QWidget> check_report() {
  std::vector<d::CheckItem> items = {
      {"error", "05-06-2024  ₹1,200.00  FASTAG RECHARGE", "Already posted", "Tally already has Payment 88 for this line.",
       "Nothing to do - it is not posted again.", 4},
      {"warning", "06-06-2024  ₹2,50,000.00  NEFT ACME TRADERS", "Bills changed",
       "bills changed - INV-2 is no longer pending in Tally.", "Choose the bills again (B).", 5},
      {"info", "Whole statement", "Suspense", "3 line(s) are still on Suspense A/c and will be skipped.",
       "Map them first, or tick the box in the next step.", std::nullopt},
  };
  return std::make_unique<d::CheckReportDialog>(items, QStringLiteral("Check before posting"),
                                                QStringLiteral("HDFC Bank OD · June 2024 · 3 findings"), 40, nullptr,
                                                [] {});
}

// The picked lines mix directions: 1,200.00 out, 11,300.00 in, and one with zero on both sides.
std::unique_ptr<QWidget> map_ledger() {
  std::vector<const Match*> picked;
  for (const Match& m : {new_line(1, "1200.00", "0", "FASTAG", ""), new_line(2, "0", "11300.00", "NEFT", ""),
                         new_line(3, "0", "0", "X", "")}) {
    // The loop variable refers to a temporary that is gone after the loop, so the line is copied
    // into the kept list first and the pointer is taken to that copy.
    lines_kept().push_back(m);
    picked.push_back(&lines_kept().back());
  }
  // The ledger lookup ignores the text it is asked for and returns the same four names each time,
  // so the list does not depend on the search. Only HDFC Credit Card has a group in the map; the
  // other three names show the case without one.
  auto dlg = std::make_unique<d::MapLedgerDialog>(
      picked,
      [](const QString&) {
        return QStringList{"Blackbuck FASTag", "HDFC Credit Card", "Office Rent", "Customer A & Co"};
      },
      QStringLiteral("regular"), QStringLiteral("HDFC Credit Card"), QStringLiteral("fastag"),
      std::map<QString, QString>{{"HDFC Credit Card", "Current Liabilities"}});
  return dlg;
}

std::unique_ptr<QWidget> new_ledger() {
  return std::make_unique<d::NewLedgerDialog>(QStringLiteral("Blackbuck FASTag"), QStringLiteral("Indirect Expenses"),
                                              QStringList{"Vehicle Running"});
}

// Each voucher kind carries its offered types and the chosen one, which is among them, as the
// chosen company and bank ledger are in their lists. Payment offers two types and the others a
// single one, so both cases are in the picture.
std::unique_ptr<QWidget> tally_config() {
  return std::make_unique<d::TallyConfigDialog>(
      QStringList{"Acme Traders (2024-25)", "Beta & Sons"}, QStringLiteral("Acme Traders (2024-25)"),
      QStringList{"HDFC Bank OD", "ICICI Current"}, QStringLiteral("HDFC Bank OD"),
      std::vector<d::TallyConfigDialog::VoucherTypes>{{"payment", {"Payment", "Bank Payment"}, "Payment"},
                                                      {"receipt", {"Receipt"}, "Receipt"},
                                                      {"contra", {"Contra"}, "Contra"},
                                                      {"journal", {"Journal"}, "Journal"}},
      true, [] {});
}

std::unique_ptr<QWidget> bills() {
  // Added before the dialog is built, because the dialog is given the last kept line. Its long
  // unbroken narration tests how the header copes with bank text.
  lines_kept().push_back(row(line(9, D, "NEFT-HDFCN52024060512345678-CUSTOMER A AND CO-INVOICE PAYMENT JUNE", "0",
                                  "32000.00"),
                             zel::reconcile::NEW_VOUCHER, "Customer A & Co"));
  // Amounts are passed as text and parsed to decimals, so no binary rounding enters them. The
  // overdue days are given, not worked out from the date.
  auto bill = [](const char* name, const char* pending, QDate date, const char* original, int overdue) {
    zel::bills::Bill b;
    b.name = QString::fromUtf8(name);
    b.pending = dec(pending);
    b.bill_date = date;
    b.original = dec(original);
    b.overdue_days = overdue;
    return b;
  };
  // The second bill is part paid, with 15,000.00 of 20,000.00 pending, and the third equals the
  // receipt exactly. For the first three the overdue days run from the bill date to D: 1 March to
  // 5 June 2024 is 96. The last has 0, for a bill not overdue.
  const std::vector<zel::bills::Bill> listed = {bill("INV/24-25/0012", "25000.00", QDate(2024, 3, 1), "25000.00", 96),
                                                bill("INV/24-25/0031", "15000.00", QDate(2024, 3, 20), "20000.00", 77),
                                                bill("INV/24-25/0044", "32000.00", QDate(2024, 4, 2), "32000.00", 64),
                                                bill("INV/24-25/0051", "8500.00", QDate(2024, 5, 9), "8500.00", 0)};
  // The list is captured by value, so the reader still has its bills when it is called after this
  // function has returned.
  auto dlg = std::make_unique<app::bills_ui::BillDialog>(lines_kept().back(), QStringList{"Customer A & Co"},
                                                         [listed](const QString&) { return listed; });
  while (dlg->reading()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // Ticks go by position in the list, so they come after the loop that waits for the reading to
  // end. The two bills have 40,000.00 pending against a receipt of 32,000.00, so they cannot both
  // be settled in full.
  dlg->_toggle(0);
  dlg->_toggle(1);
  return dlg;
}

// Constructing these statics only stores the builders, in the order written here. No widget is
// made at that point, which matters because Qt widgets need the application object first. No
// widths are given, so each dialog is taken at its own size.
const gallery::Register r1({.name = "dialog-notes", .build = notes});
// The laptop pictures come on top of the plain one; the check report, the Tally set-up and the
// bill allocation ask for them too.
const gallery::Register r2({.name = "dialog-post", .build = post_dialog, .laptop = true});
const gallery::Register r2b({.name = "dialog-post-bank-dates-only", .build = post_dialog_bank_dates});
const gallery::Register r3({.name = "dialog-post-result", .build = post_result});
const gallery::Register r4({.name = "dialog-post-result-clean", .build = post_result_clean});
const gallery::Register r4b({.name = "dialog-post-result-interrupted", .build = post_result_interrupted});
const gallery::Register r5({.name = "dialog-check-report", .build = check_report, .laptop = true});
const gallery::Register r6({.name = "dialog-map-ledger", .build = map_ledger});
const gallery::Register r7({.name = "dialog-new-ledger", .build = new_ledger});
const gallery::Register r8({.name = "dialog-tally-config", .build = tally_config, .laptop = true});
const gallery::Register r9({.name = "dialog-bill-allocation", .build = bills, .laptop = true});

}  // namespace
