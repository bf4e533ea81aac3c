#include <QCoreApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "app/review/add_line_dialog.h"
#include "app/review/correct_dialog.h"
#include "app/review/issues_dialog.h"
#include "app/review/source_strip.h"
#include "tests/gallery/gallery.h"
#include "tests/support/degraded_scans.h"
#include "tests/support/pdf_fixtures.h"
#include "zel/extractor/extract.h"

namespace {

namespace r = app::review;
using Txn = std::shared_ptr<zel::models::StatementTxn>;

zel::Decimal dec(const char* text) { return zel::Decimal::from_text(QString::fromUtf8(text)); }

// A generated two-page statement, written once for every picture.
QString statement_pdf() {
  static QTemporaryDir dir;
  static const QString path = [] {
    const QString p = dir.filePath(QStringLiteral("statement.pdf"));
    fixtures::write_statement_pdf(p, 2, 30, true);
    return p;
  }();
  return path;
}

// Line 9 of page 1 as the reader gave it, its balance in doubt.
Txn printed_line() {
  const auto row = fixtures::statement_rows(0, 30)[8];
  auto t = std::make_shared<zel::models::StatementTxn>();
  t->idx = 9;
  t->page = 1;
  t->date = QDate(2024, 1, 9);
  t->narration = row.narration;
  t->debit = dec("6345.00");
  t->balance = dec("4912873.00");
  t->bbox = zel::models::Box{fixtures::COL_DATE, row.baseline - 8, 560, row.baseline + 2};
  t->source = QStringLiteral("ocr");
  t->ocr_conf = 71.6;
  t->confidence = 55;
  t->status = QStringLiteral("review");
  t->issues = {QStringLiteral("balance does not follow from the previous line"), QStringLiteral("OCR unsure of amount"),
               QStringLiteral("third")};
  t->raw = nlohmann::ordered_json{{"date", row.date.toStdString()},
                                  {"narration", row.narration.toStdString()},
                                  {"debit", "6,3A5.00"},
                                  {"balance", row.balance.toStdString()}};
  return t;
}

std::unique_ptr<QWidget> page_view() {
  auto view = std::make_unique<r::SourceView>(nullptr, true);
  view->resize(760, 360);
  view->show();  // fitted to the width it is shown at
  view->show_txn(statement_pdf(), *printed_line(), std::nullopt);
  return view;
}

// The same statement scanned with its second page upside down, which the
// reader turned upright: line 9 of that page, highlighted where it is printed.
std::unique_ptr<QWidget> turned_page_view() {
  static QTemporaryDir dir;
  static const QString scan = [] {
    const QString p = dir.filePath(QStringLiteral("turned scan.pdf"));
    fixtures::write_degraded_scan(p, {fixtures::statement_page(0), fixtures::statement_page(1)},
                                  fixtures::Degradation::UpsideDown, 3);
    return p;
  }();
  const auto row = fixtures::statement_rows(1, 30)[8];
  auto t = printed_line();
  t->page = 2;
  t->narration = row.narration;
  t->bbox = zel::models::Box{fixtures::COL_DATE, row.baseline - 8, 560, row.baseline + 2};
  auto view = std::make_unique<r::SourceView>(nullptr, true);
  view->resize(760, 360);
  view->show();
  view->show_txn(scan, *t, std::nullopt, 180);
  return view;
}

// A ruled statement whose second page was photographed, its top rows bent,
// read by the reader, which flattened that page: a line among the bent rows,
// highlighted on the page flattened as the reader flattened it.
std::unique_ptr<QWidget> flattened_page_view() {
  static QTemporaryDir dir;
  static const QString scan = [] {
    const QString p = dir.filePath(QStringLiteral("photographed scan.pdf"));
    fixtures::Layout layout = fixtures::bank_layouts()[0];
    layout.pages = 2;
    layout.lines = 40;
    const auto statement = fixtures::degraded_statement(layout, fixtures::Degradation::Curled, 11);
    fixtures::write_degraded_scan(p, statement.pages, fixtures::Degradation::Curled, 11);
    return p;
  }();
  static const zel::models::Statement st =
      zel::extractor::extract(scan, std::nullopt, QStringLiteral("auto"), 300, std::nullopt, QStringLiteral("eng"), {});
  auto view = std::make_unique<r::SourceView>(nullptr, true);
  view->resize(760, 360);
  view->show();
  // The third line of the flattened page: its row was among the bent ones.
  int seen = 0;
  for (const auto& t : st.txns)
    if (t->page == 2 && t->bbox && ++seen == 3) {
      view->show_txn(scan, *t, std::nullopt, r::page_shape(st, 2));
      break;
    }
  return view;
}

std::unique_ptr<QWidget> strip() {
  auto holder = std::make_unique<QWidget>();
  holder->resize(1250, 260);
  auto* layout = new QVBoxLayout(holder.get());
  layout->setContentsMargins(0, 0, 0, 0);
  auto* s = new r::SourceStrip(holder.get());
  layout->addWidget(s);
  holder->show();  // the strip sits in a shown window
  s->show_txn(printed_line(), statement_pdf(), std::nullopt);
  return holder;
}

std::unique_ptr<QWidget> correct_dialog() {
  auto d = std::make_unique<r::CorrectDialog>(printed_line(), dec("4919218.00"), statement_pdf(), std::nullopt, nullptr);
  d->bal()->setText(QStringLiteral("4912873.00"));
  return d;
}

// A spreadsheet's line: no page to show, an overdraft in crores.
std::unique_ptr<QWidget> sheet_correct_dialog() {
  auto t = std::make_shared<zel::models::StatementTxn>();
  t->idx = 9;
  t->page = 14;
  t->date = QDate(2024, 1, 9);
  t->narration = QStringLiteral("NEFT DR-SBIN0001234-MAHALAXMI STEEL TRADERS");
  t->debit = dec("250000.00");
  t->balance = dec("-93438272.31");
  t->source = QStringLiteral("sheet");
  t->status = QStringLiteral("review");
  t->raw = nlohmann::ordered_json{{"row", 14}, {"debit", "2,50,000.00"}, {"balance", "-9,34,38,272.31"}};
  return std::make_unique<r::CorrectDialog>(t, dec("-93188272.31"), QStringLiteral("statement.csv"), std::nullopt,
                                            nullptr);
}

// The dialog for the line a placeholder stands for: as it opens, nothing typed
// yet and nothing said to be wrong; once its narration is typed in.
std::unique_ptr<r::AddLineDialog> gap_dialog() {
  auto gap = printed_line();
  gap->idx = 200001;
  gap->origin = gap->source = QStringLiteral("gap");
  gap->narration = QStringLiteral("MISSING LINE - not read from the PDF");
  gap->issues = {};
  gap->raw = nlohmann::ordered_json::object();
  return std::make_unique<r::AddLineDialog>(gap, dec("4919218.00"), statement_pdf(), std::nullopt, nullptr);
}

std::unique_ptr<QWidget> add_line_dialog() {
  auto d = gap_dialog();
  d->narr()->setText(QStringLiteral("ATM CASH WITHDRAWAL"));
  return d;
}

std::unique_ptr<QWidget> add_line_dialog_opened() { return gap_dialog(); }

// A new line as it opens, in its date box, and after Return with the amount
// typed but no narration: it says what is missing and stays open.
std::unique_ptr<r::AddLineDialog> new_line_dialog() {
  auto fresh = std::make_shared<zel::models::StatementTxn>();
  fresh->date = QDate(2024, 4, 7);
  fresh->page = 3;
  fresh->origin = fresh->source = QStringLiteral("added");
  return std::make_unique<r::AddLineDialog>(fresh, dec("4919218.00"), QString(), std::nullopt, nullptr,
                                            QStringLiteral("Add a line"));
}

std::unique_ptr<QWidget> new_line_dialog_opened() { return new_line_dialog(); }

std::unique_ptr<QWidget> new_line_dialog_return_too_soon() {
  auto d = new_line_dialog();
  d->debit()->setText(QStringLiteral("6345"));
  d->_auto_balance();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(d.get(), &enter);
  return d;
}

std::unique_ptr<QWidget> issues_dialog() {
  zel::models::Statement st;
  st.quality = {{"lines", 120}, {"review", 3}, {"confidence", 96}, {"errors", 1}, {"warnings", 2}};
  st.issues = {{"balance", "warning", "Balance 4,912,873.00 does not follow from the previous line", 9, 1},
               {"gap", "error", "A withdrawal of 6,345.00 seems to be missing before this line", 40, 2},
               {"page", "warning", "Page 3 was read by OCR with low confidence (61%)", 0, 3},
               {"period", "info", "The statement period was not printed", 0, 0}};
  auto d = std::make_unique<r::IssuesDialog>(st);
  d->resize(640, 420);
  return d;
}

const gallery::Register view_shot({.name = "review-page-view", .build = page_view});
const gallery::Register turned_view_shot({.name = "review-page-view-turned", .build = turned_page_view});
const gallery::Register flattened_view_shot({.name = "review-page-view-flattened", .build = flattened_page_view});
const gallery::Register strip_shot({.name = "review-source-strip", .build = strip});
const gallery::Register correct_shot({.name = "review-correct-dialog", .build = correct_dialog, .laptop = true});
const gallery::Register sheet_correct_shot(
    {.name = "review-correct-dialog-sheet", .build = sheet_correct_dialog, .laptop = true});
const gallery::Register add_shot({.name = "review-add-line-dialog", .build = add_line_dialog, .laptop = true});
const gallery::Register add_opened_shot(
    {.name = "review-add-line-dialog-opened", .build = add_line_dialog_opened, .laptop = true});
const gallery::Register new_line_opened_shot(
    {.name = "review-add-line-dialog-new-line", .build = new_line_dialog_opened, .laptop = true});
const gallery::Register new_line_enter_shot(
    {.name = "review-add-line-dialog-return-before-narration", .build = new_line_dialog_return_too_soon, .laptop = true});
const gallery::Register issues_shot({.name = "review-issues-dialog", .build = issues_dialog});

}  // namespace
