#include <QComboBox>
#include <QCursor>
#include <QSignalBlocker>

#include "app/document/document.h"
#include "app/drafts/drafts.h"
#include "app/main/main_window.h"
#include "app/opening/opening.h"
#include "app/rows/rows.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/tally_session/tally_session.h"
#include "app/widgets/steps_bar.h"
#include "tests/app/statement_view_fixture.h"
#include "tests/gallery/gallery.h"

// The statement view over statements: one that reads clean, one whose
// running balance shows lines missing, a scan with lines to check, one in the
// start view with a line the user added, one opened again after work since, a
// download that prints its closing balance, and a PDF of which nothing could be read.
namespace {

using namespace view_fixture;

// `narrow`: laid out as the window's responsive pass leaves a window below
// 1250 px: short status pill, step titles without notes.
// `nothing_read`: why no line was read, as the opening step leaves it.
std::unique_ptr<QWidget> window_with(const std::shared_ptr<zel::pipeline::Session>& s, bool narrow = false,
                                     bool start_view = false, const QString& nothing_read = {}) {
  QCursor::setPos(4000, 4000);  // off the side bar, which would open under it
  auto window = std::make_unique<app::main::MainWindow>();
  {
    const QSignalBlocker block(window->tally_session().company_box());
    window->tally_session().company_box()->addItem(QStringLiteral("Acme Traders Pvt Ltd"));
  }
  window->resize(window->width(), 900);
  window->drafts().begin(QStringLiteral("gallery"));
  window->document().set_nothing_read(nothing_read);
  show(*window, s);
  if (start_view) window->line_table().set_progress_filter(QStringLiteral("notdone"));
  // As with the bigger-table view off. The lines on the reading, the balance
  // and the progress are the Details dialog's: the page never shows them.
  window->statement_view().summary_box()->show();
  if (narrow) {
    window->statement_view().status_pill()->setProperty("short", true);
    window->statement_view().steps()->set_compact(1);
    window->statement_view()._update_steps();
  }
  return window;
}

std::shared_ptr<zel::pipeline::Session> clean() {
  auto s = session(month_rows());
  s->pdf = QStringLiteral("C:/Statements/HDFC April 2024.pdf");
  s->statement.opening_balance = dec("10000.00");
  s->statement.closing_balance = dec("10000.00");
  s->statement.printed.closing = dec("10000.00");
  s->statement.quality = {{"review", 0}, {"confidence", 99}};
  s->recon->book_balance_expected = dec("10000.00");
  s->meta.book_balance_before = dec("10000.00");
  return s;
}

std::shared_ptr<zel::pipeline::Session> missing_lines() {
  auto s = session(month_rows_missing_two());
  s->pdf = QStringLiteral("C:/Statements/HDFC April 2024 (2).pdf");
  s->statement.opening_balance = dec("10000.00");
  s->statement.closing_balance = dec("8900.00");
  s->statement.printed.closing = dec("8900.00");
  s->statement.quality = {{"review", 0}, {"confidence", 98}};
  s->statement.issues = {{"gap", "warning", "A line seems to be missing before 12-04-2024", 4, 1},
                         {"gap", "warning", "A line seems to be missing before 28-04-2024", 6, 1}};
  return s;
}

std::shared_ptr<zel::pipeline::Session> scanned() {
  auto rows = month_rows();
  rows[2].txn->balance_ok = false;
  rows[2].txn->narration = QStringLiteral("UPI/Sw1ggy/<food>");
  rows[5].txn->balance = dec("10012.00");  // misread
  rows[5].txn->balance_ok = false;
  auto s = session(rows);
  s->pdf = QStringLiteral("C:/Statements/scan_march.pdf");
  s->statement.pages = 3;
  s->statement.ocr_pages = {1, 2, 3};
  s->statement.opening_balance = dec("10000.00");
  s->statement.quality = {{"review", 2}, {"confidence", 81}};
  s->statement.issues = {{"balance", "error", "Running balance does not follow on 09-04-2024", 3, 1},
                         {"ocr", "warning", "Page 3 read with low confidence (71%)", 0, 3}};
  s->statement.warnings = {QStringLiteral("Pages 1-3 were scanned and read by OCR")};
  s->preview_only = true;
  s->problems = {QStringLiteral("Could not reach Tally on this computer (port 9000). Start TallyPrime and open the company.")};
  return s;
}

// A reading whose lines add up among themselves, but the statement printed
// no closing balance and one page gave no line.
std::shared_ptr<zel::pipeline::Session> page_not_read() {
  auto s = session(month_rows());
  s->pdf = QStringLiteral("C:/Statements/Co-op bank March.pdf");
  s->statement.pages = 4;
  s->statement.opening_balance = dec("10000.00");
  s->statement.quality = {{"review", 0}, {"confidence", 99}};
  s->statement.issues = {{"page", "warning", "page 4: no lines read (check this page)", 0, 4}};
  s->statement.warnings = {QStringLiteral("page 4: no lines read - it prints text or a picture, but no statement line "
                                          "was taken from it; check this page against the PDF")};
  return s;
}

// A spreadsheet of an account whose bank the reading could not name, with the
// books an overdraft away from the bank.
std::shared_ptr<zel::pipeline::Session> csv_overdraft() {
  auto rows = month_rows();
  int row_no = 2;
  for (auto& m : rows) {
    m.txn->source = QStringLiteral("sheet");
    m.txn->page = row_no++;
  }
  auto s = session(rows);
  s->pdf = QStringLiteral("C:/Statements/current account.csv");
  s->statement.file = s->pdf;
  s->statement.bank = QStringLiteral("UNKNOWN");
  s->statement.account_no = QStringLiteral("50200012345678");
  s->statement.opening_balance = dec("10000.00");
  s->statement.quality = {{"review", 0}, {"confidence", 100}};
  s->recon->book_balance_expected = dec("10000.00");
  s->meta.book_balance_before = dec("-65000.00");
  return s;
}

// Opened on the lines still to post, with a line the user added where the
// reading lost one.
std::shared_ptr<zel::pipeline::Session> with_added_line() {
  auto s = clean();
  auto added = rows_fixtures::line(300001, QDate(2024, 4, 10), QStringLiteral("CASH DEP BRANCH 0042"), "0", "2000.00");
  added->origin = added->source = QStringLiteral("added");
  added->balance_ok = true;
  s->recon->matches.insert(s->recon->matches.begin() + 3, rows_fixtures::row(added, rc::NEW_VOUCHER));
  s->statement.txns.insert(s->statement.txns.begin() + 3, added);
  // The deposit added is the one the printed closing balance was short of.
  for (auto* figure : {&s->statement.closing_balance, &s->statement.printed.closing, &s->recon->book_balance_expected,
                       &s->meta.book_balance_before})
    *figure = dec("12000.00");
  return s;
}

// A download that prints its closing balance in a row of its own.
std::shared_ptr<zel::pipeline::Session> csv_with_closing() {
  auto s = csv_overdraft();
  s->pdf = s->statement.file = QStringLiteral("C:/Statements/axis april.csv");
  s->statement.closing_balance = s->statement.printed.closing = dec("10000.00");
  s->meta.book_balance_before = dec("10000.00");
  return s;
}

// A PDF whose pages hold no text at all.
std::shared_ptr<zel::pipeline::Session> blank_pdf() {
  auto s = session({});
  s->pdf = s->statement.file = QStringLiteral("C:/Statements/scan to email 0007.pdf");
  s->statement.pages = 2;
  s->statement.warnings = {QStringLiteral(
      "Could not find the transactions table header - no line looked like column headings (Korvane needs a Date "
      "column and Debit + Credit, or Amount with Dr/Cr or Balance). If this is a scanned PDF, check the scan quality; "
      "otherwise add the bank's header words in config.yaml under 'header_aliases'.")};
  return s;
}

// Opened before, with a line the user added and one more line posted since:
// the header names the earlier opening without the count it had then, the
// progress line (which the Details dialog repeats) counts what is done now,
// and the lines figure counts the added line as the chips do.
std::unique_ptr<QWidget> opened_before_work_since() {
  auto window = window_with(with_added_line());
  auto& w = static_cast<app::main::MainWindow&>(*window);
  // The posted mark stays with this picture: the draft the other pictures share keeps none.
  w.drafts().set_paused(true);
  w.opening().open_info() = {{"new", false}, {"when", "02-05-2024 16:40"}, {"restored", 3}};
  w.statement_view()._announce_open();
  auto* model = w.line_table().model();
  const auto keys = zel::models::line_keys(w.document().session()->statement);
  for (const auto& m : model->matches())
    if (model->progress(m) == u"unmapped" || model->progress(m) == u"mapped") {
      model->posted_keys.insert(keys.value(m.txn.get()), QStringLiteral("02-05-2024 17:05"));
      break;
    }
  model->refresh_all();
  w.statement_view().update_counts();
  return window;
}

// Its details: the one count of lines done they show is the progress line's as it is now.
std::unique_ptr<QWidget> opened_before_details() {
  // The dialog belongs to its window, which lives as long as the gallery.
  static std::vector<std::unique_ptr<QWidget>> windows;
  auto& w = static_cast<app::main::MainWindow&>(*windows.emplace_back(opened_before_work_since()));
  return w.statement_view().details_dialog();
}

const gallery::Register details_opened_before({.name = "dialog-statement-details-opened-before-work-since",
                                               .build = opened_before_details, .laptop = true});
const gallery::Register view_opened_before({.name = "statement-view-opened-before-work-since",
                                            .build = opened_before_work_since, .widths = {1760}, .height = 900,
                                            .laptop = true});
const gallery::Register view_start({.name = "statement-view-start-view-added-line",
                                    .build = [] { return window_with(with_added_line(), false, true); },
                                    .widths = {1760}, .height = 900});
const gallery::Register view_csv_closing({.name = "statement-view-csv-closing-row",
                                          .build = [] { return window_with(csv_with_closing()); },
                                          .widths = {1760}, .height = 900});
const gallery::Register view_nothing_read(
    {.name = "statement-view-nothing-read",
     .build = [] {
       return window_with(blank_pdf(), false, false,
                          QStringLiteral("Its pages hold no text, printed or scanned: there is nothing on them to read."));
     },
     .widths = {1760}, .height = 900});
const gallery::Register view_csv({.name = "statement-view-csv-unnamed-bank",
                                  .build = [] { return window_with(csv_overdraft()); },
                                  .widths = {1760}, .height = 900});
const gallery::Register view_page_not_read({.name = "statement-view-page-not-read",
                                            .build = [] { return window_with(page_not_read()); },
                                            .widths = {1760}, .height = 900});
const gallery::Register view_clean({.name = "statement-view-clean", .build = [] { return window_with(clean()); },
                                    .widths = {1760}, .height = 900});
const gallery::Register view_missing({.name = "statement-view-missing-lines",
                                      .build = [] { return window_with(missing_lines()); },
                                      .widths = {1760}, .height = 900});
const gallery::Register view_scanned({.name = "statement-view-scanned-issues",
                                      .build = [] { return window_with(scanned(), true); },
                                      .widths = {1249}, .height = 900});

}  // namespace
