/*
 * Shows the first rows of a sheet with one column box per field, turns the choices into a JSON
 * mapping and reads the statement with it to show its totals. Loading takes the heading row and
 * columns from the saved mapping, from a remembered one with the same headings or from the
 * reader's own search, then fills the boxes, draws the preview and runs the check. The heading row
 * counts from 1 in its box, with 0 for none, but from 0 in the mapping, with -1 for none. Import
 * opens only after a check that found transactions, and changing a column or the heading row
 * closes it again.
 */
#include "app/dialogs/sheet_mapping_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <algorithm>
#include <exception>

#include "app/dialogs/sheet_maps.h"
#include "app/dialogs/shell.h"
#include "app/rows/counted.h"
#include "app/rows/money.h"
#include "app/theme/theme.h"
#include "app/widgets/buttons.h"
#include "zel/errors.h"
#include "zel/sheet_import/read_sheet.h"
#include "zel/sheet_import/sheet_heading.h"

namespace app::dialogs {

namespace si = zel::sheet_import;
using Json = nlohmann::ordered_json;

// Needs an entry for every name in si::FIELDS: the constructor looks captions up with at(), which
// throws on a missing key.
const std::map<QString, QString> SheetMappingDialog::LABELS = {
    {QStringLiteral("date"), QStringLiteral("Date *")},
    {QStringLiteral("narration"), QStringLiteral("Narration")},
    {QStringLiteral("ref"), QStringLiteral("Ref / cheque no.")},
    {QStringLiteral("debit"), QStringLiteral("Withdrawal (Dr)")},
    {QStringLiteral("credit"), QStringLiteral("Deposit (Cr)")},
    {QStringLiteral("amount"), QStringLiteral("Amount (one column)")},
    {QStringLiteral("drcr"), QStringLiteral("Dr / Cr indicator")},
    {QStringLiteral("balance"), QStringLiteral("Balance")},
    {QStringLiteral("value_date"), QStringLiteral("Value date")},
};

const QString SheetMappingDialog::ALL_SHEETS = QStringLiteral("All sheets, as one statement");

namespace {

// Limits more than the display: the search for an unknown heading row and the naming of columns
// without headings look no further down either.
constexpr int PREVIEW_ROWS = 40;
constexpr int HEADING_CHARS = 28;

// The message of the failure being handled, as the user should read it.
QString failure_message() {
  // Rethrows the exception in flight to sort it by type, so this may only be called from inside a
  // catch block; elsewhere the bare throw would end the program.
  try {
    throw;
  } catch (const zel::Error& e) {
    return e.message();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

// An empty object counts as no mapping, so the automatic choice still runs for it.
bool has_mapping(const std::optional<Json>& m) { return m && m->is_object() && !m->empty(); }

// A row of column names the reader does not know: three cells or more, each
// a word rather than a date or an amount. A preamble's name and address lines
// fill fewer.
bool looks_like_headings(const si::Row& row) {
  int named = 0;
  for (const si::Cell& cell : row) {
    if (si::txt(cell).trimmed().isEmpty()) continue;
    // One date or amount rules out the whole row, while blank cells count neither way: three words
    // and a blank pass, three words and an amount do not.
    if (si::date(cell) || si::amount(cell).first) return false;
    ++named;
  }
  return named >= 3;
}

// The heading row to offer where the reader finds none: the last row that
// looks like headings above the first line, else none (-1), for a file whose
// heading line was cut and its lines are read from the top.
int unknown_heading_row(const si::Grid& rows) {
  int heading = -1;
  for (int r = 0; r < std::min<int>(PREVIEW_ROWS, static_cast<int>(rows.size())); ++r) {
    // Rows below the first statement line are never considered. If rows 2 and 4 look like headings
    // and row 5 reads like a line, row 4 wins.
    if (si::reads_like_line(rows[r])) break;
    if (looks_like_headings(rows[r])) heading = r;
  }
  return heading;
}

// What stands for a workbook read as one statement: the first sheet whose
// rows carry the headings the mapping was chosen on, else the first the
// reader finds the table on, else the first that can be read.
si::Grid sheet_to_preview(const std::vector<si::Sheet>& sheets, const QStringList& wanted) {
  std::vector<const si::Sheet*> readable;
  for (const si::Sheet& s : sheets)
    if (s.unreadable.isEmpty()) readable.push_back(&s);
  // A workbook without sheets gives an empty grid, but one whose sheets all fail throws the first
  // sheet's reason, which _load catches and shows.
  if (readable.empty()) {
    if (sheets.empty()) return {};
    throw zel::ValueError(si::unreadable_text(sheets.front()));
  }
  // Every readable sheet is tried for the wanted headings before any is tried for a table the
  // reader finds itself, so a saved mapping is previewed on the rows it belongs to.
  if (!wanted.isEmpty())
    for (const si::Sheet* s : readable)
      if (si::row_of_headings(s->rows, wanted)) return s->rows;
  for (const si::Sheet* s : readable)
    if (si::header(s->rows)) return s->rows;
  return readable.front()->rows;
}

}  // namespace

// The order of building matters. The worksheet and heading row boxes are connected only after the
// worksheet list is filled and the saved sheet chosen, so neither step starts a load; the one load
// at the end does it all. `start` serves that first load only: when the user picks another
// worksheet, _load runs without it and chooses afresh.
SheetMappingDialog::SheetMappingDialog(const QString& file, const std::optional<Json>& start, QWidget* parent,
                                       const Json& remembered)
    : QDialog(parent), path(file), _remembered(remembered) {
  setWindowTitle(QStringLiteral("Excel / CSV columns"));
  setMinimumSize(900, 600);
  const Shell shell = _modal_shell(this, QStringLiteral("Excel / CSV columns"),
                                   QStringLiteral("Check which column is what. Korvane found these automatically "
                                                  "where it could - correct them if needed, then Check."));

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Worksheet")));
  sheet = new QComboBox;
  top->addWidget(sheet, 1);
  top->addSpacing(16);
  top->addWidget(new QLabel(QStringLiteral("Heading row")));
  hrow = new QSpinBox;
  // 0 is "none": a sheet whose first row is already a line.
  hrow->setRange(0, 500);
  hrow->setSpecialValueText(QStringLiteral("none"));
  hrow->setFixedWidth(96);
  hrow->setAlignment(Qt::AlignCenter);
  top->addWidget(hrow);
  top->addStretch(1);
  shell.body->addLayout(top);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(12);
  // Three fields to a line, each caption above its box: field 4 has its caption in grid row 2 and
  // its box in row 3, both in column 1.
  for (int i = 0; i < si::FIELDS.size(); ++i) {
    const QString& field = si::FIELDS[i];
    grid->addWidget(new QLabel(LABELS.at(field)), 2 * (i / 3), i % 3);
    auto* box = new QComboBox;
    box->setEditable(false);
    grid->addWidget(box, 2 * (i / 3) + 1, i % 3);
    combos[field] = box;
    connect(box, &QComboBox::currentIndexChanged, this, [this] { _columns_changed(); });
  }
  shell.body->addLayout(grid);

  remembered_note = new QLabel;
  remembered_note->setObjectName(QStringLiteral("Muted"));
  remembered_note->setWordWrap(true);
  remembered_note->setTextFormat(Qt::PlainText);
  remembered_note->hide();
  shell.body->addWidget(remembered_note);

  preview = new QTableWidget;
  preview->verticalHeader()->setDefaultSectionSize(26);
  // Row numbers in 26 px rows: the headers' usual padding would cut them.
  preview->verticalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section { padding: 0 6px; }"));
  preview->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
  preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
  preview->horizontalHeader()->setStretchLastSection(true);
  shell.body->addWidget(preview, 1);

  result = new QLabel;
  result->setWordWrap(true);
  result->setTextFormat(Qt::PlainText);
  shell.body->addWidget(result);

  auto* check_btn = widgets::button(QStringLiteral("Check"));
  connect(check_btn, &QPushButton::clicked, this, [this] { check(); });
  shell.foot->addWidget(check_btn);
  shell.foot->addStretch(1);
  auto* cancel = widgets::button(QStringLiteral("Cancel"));
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  shell.foot->addWidget(cancel);
  ok = widgets::button(QStringLiteral("Import"), {.primary = true});
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  shell.foot->addWidget(ok);

  // A workbook that cannot even list its worksheets is said so in the
  // dialog, like any other file that cannot be read.
  QStringList names;
  std::optional<QString> names_failed;
  try {
    names = si::sheet_names(path);
  } catch (...) {
    names_failed = failure_message();
  }
  // Also taken when listing the names failed. The disabled box is what later tells _load and
  // mapping() that there is no worksheet name to use.
  if (names.isEmpty()) {
    sheet->addItem(QStringLiteral("(single table)"));
    sheet->setEnabled(false);
  } else {
    // A workbook of several sheets is read whole unless one is chosen.
    _offers_all = names.size() > 1;
    if (_offers_all) sheet->addItem(ALL_SHEETS);
    sheet->addItems(names);
    // The worksheet the mapping was saved for, so its heading row and
    // columns apply to the rows they were chosen on.
    if (has_mapping(start) && start->contains("sheet") && (*start)["sheet"].is_string()) {
      // findText gives -1 for a name the workbook no longer has, and the lower bound keeps the
      // saved name from matching the ALL_SHEETS item. In both cases the box stays on its first
      // item.
      const int at = sheet->findText(QString::fromStdString((*start)["sheet"].get<std::string>()));
      if (at >= (_offers_all ? 1 : 0)) sheet->setCurrentIndex(at);
    }
  }

  connect(sheet, &QComboBox::currentTextChanged, this, [this] { _load(); });
  // _fill_columns blocks the signals of the column boxes, so the status has to be updated here by
  // hand; this also turns Import off until the next check.
  connect(hrow, &QSpinBox::valueChanged, this, [this] {
    _fill_columns();
    _mark_heading();
    _columns_changed();
  });

  // With no rows loaded, each column box gets only "(none)", and Import stays off.
  if (names_failed) {
    _fill_columns();
    set_result(QStringLiteral("Could not read the file: ") + *names_failed, false);
    return;
  }
  _load(start);
}

// Text and button change together, so Import is never enabled beside a message that says
// otherwise.
void SheetMappingDialog::set_result(const QString& text, bool importable) {
  result->setText(text);
  ok->setEnabled(importable);
}

// Index 0 alone is not enough: in a workbook of one sheet it is that sheet.
bool SheetMappingDialog::_all_sheets() const { return _offers_all && sheet->currentIndex() == 0; }

void SheetMappingDialog::_load(const std::optional<Json>& start) {
  // Holds the ALL_SHEETS caption when that item is chosen, but is not used then, as the whole
  // workbook is read instead.
  const std::optional<QString> ws = sheet->isEnabled() ? std::optional<QString>(sheet->currentText()) : std::nullopt;
  std::optional<int> head;
  std::map<QString, int> cols;
  if (has_mapping(start)) {
    // Saved values of another type are passed over rather than read, because get<int> would throw
    // on them outside the try below.
    if (start->contains("header_row") && (*start)["header_row"].is_number_integer())
      head = (*start)["header_row"].get<int>();
    if (start->contains("cols") && (*start)["cols"].is_object())
      for (const auto& [field, col] : (*start)["cols"].items())
        if (col.is_number_integer()) cols[QString::fromStdString(field)] = col.get<int>();
  }

  try {
    rows = _all_sheets() ? sheet_to_preview(si::read_sheets(path), has_mapping(start) ? si::mapping_headings(*start)
                                                                                      : QStringList())
                         : si::read_rows(path, ws);
  } catch (...) {
    // Rows, preview and pending columns of the sheet shown before are dropped, so nothing of it
    // can be taken for this one. The saved heading row is still put in its box.
    const QString why = failure_message();
    rows.clear();
    preview->clear();
    preview->setRowCount(0);
    preview->setColumnCount(0);
    {
      const QSignalBlocker block(hrow);
      hrow->setValue(head ? *head + 1 : 1);
    }
    _auto.clear();
    _fill_columns();
    set_result(QStringLiteral("Could not read the file: ") + why, false);
    return;
  }

  remembered_note->hide();
  // A saved mapping for this file wins; remembered ones are searched only without it.
  const auto same_headings = has_mapping(start) ? std::nullopt : sheet_maps::by_headings(_remembered, rows);
  if (same_headings) {
    // by_headings has just set this to the row where these rows hold the headings, so it replaces
    // the row the other file had.
    head = (*same_headings).mapping["header_row"].get<int>();
    if ((*same_headings).mapping.contains("cols") && (*same_headings).mapping["cols"].is_object())
      for (const auto& [field, col] : (*same_headings).mapping["cols"].items())
        if (col.is_number_integer()) cols[QString::fromStdString(field)] = col.get<int>();
    remembered_note->setText(QStringLiteral("These are the columns you chose for %1, which has the same headings. "
                                            "Check them, then Import.")
                                 .arg(same_headings->file));
    remembered_note->show();
  } else if (!has_mapping(start)) {
    if (const auto found = si::header(rows)) {
      head = found->row;
      cols = found->cols;
    } else if (!rows.empty()) {
      // Only the heading row is guessed here; no column is suggested with it.
      head = unknown_heading_row(rows);
    }
  }
  // Handed to _fill_columns, which uses it once and empties it.
  _auto = cols;
  {
    // Blocked because the handler would fill the boxes too early and mark the preview still
    // showing the old rows. A heading at index 3 shows as 4, -1 shows as none, and an unknown one
    // falls back to the first row.
    const QSignalBlocker block(hrow);
    hrow->setValue(head ? *head + 1 : 1);
  }
  _fill_columns();

  const int shown = std::min<int>(PREVIEW_ROWS, static_cast<int>(rows.size()));
  int width = 0;
  // Rows may differ in length, so the widest one shown sets the column count.
  for (int r = 0; r < shown; ++r) width = std::max<int>(width, static_cast<int>(rows[r].size()));
  preview->clear();
  preview->setRowCount(shown);
  preview->setColumnCount(width);
  QStringList letters;
  for (int c = 0; c < width; ++c) letters << _col(c);
  preview->setHorizontalHeaderLabels(letters);
  QStringList numbers;
  for (int r = 0; r < shown; ++r) numbers << QString::number(r + 1);
  preview->setVerticalHeaderLabels(numbers);
  for (int r = 0; r < shown; ++r)
    for (int c = 0; c < static_cast<int>(rows[r].size()); ++c)
      preview->setItem(r, c, new QTableWidgetItem(si::txt(rows[r][c])));
  preview->resizeColumnsToContents();
  // Keeps narrow columns legible and stops a long narration from pushing the others out of view.
  for (int c = 0; c < width; ++c) preview->setColumnWidth(c, std::clamp(preview->columnWidth(c), 70, 280));

  // Needs the items created above, and must be called here since the heading box's signal was
  // blocked.
  _mark_heading();
  check();
}

// Item 0 of each box is "(none)" and item k + 1 is column k, an offset that mapping() takes off
// again. A heading row past the end of the sheet leaves "(none)" as the only item.
void SheetMappingDialog::_fill_columns() {
  const int head = hrow->value() - 1;
  QStringList items{QStringLiteral("(none)")};
  if (head >= 0 && head < static_cast<int>(rows.size())) {
    const auto& cells = rows[head];
    for (int k = 0; k < static_cast<int>(cells.size()); ++k)
      items << _col(k) + QStringLiteral(": ") + si::txt(cells[k]).left(HEADING_CHARS);
  } else if (head < 0 && !rows.empty()) {
    // Without headings each column is named by its letter and what its first
    // line holds: the first row that reads like one, past a preamble of names
    // and addresses.
    const int shown = std::min<int>(PREVIEW_ROWS, static_cast<int>(rows.size()));
    // No heading row tells how many columns there are, so the widest of the first rows does.
    int width = 0;
    for (int r = 0; r < shown; ++r) width = std::max<int>(width, static_cast<int>(rows[r].size()));
    const auto line =
        std::find_if(rows.begin(), rows.begin() + shown, [](const auto& row) { return si::reads_like_line(row); });
    const auto& sample = line != rows.begin() + shown ? *line : rows.front();
    for (int k = 0; k < width; ++k) {
      // Where the sample row is shorter than the widest or its cell is blank, the letter stands
      // alone: "C" instead of "C (some text)".
      const QString first = k < static_cast<int>(sample.size()) ? si::txt(sample[k]) : QString();
      items << (first.isEmpty() ? _col(k) : _col(k) + QStringLiteral(" (") + first.left(HEADING_CHARS) + u')');
    }
  }
  for (const QString& field : si::FIELDS) {
    QComboBox* box = combos[field];
    const QSignalBlocker block(box);
    // Read before clear(), which resets the index. A pending automatic column comes first if the
    // list has it: with 5 columns there are 6 items, so column 4 fits and column 5 does not.
    // Otherwise the box keeps its earlier position, so moving the heading row does not lose the
    // user's choices.
    const int noted = box->currentIndex();
    box->clear();
    box->addItems(items);
    int pick = 0;
    const auto a = _auto.find(field);
    if (a != _auto.end() && a->second + 1 < items.size() && a->second >= 0)
      pick = a->second + 1;
    else if (noted >= 0 && noted < items.size())
      pick = noted;
    box->setCurrentIndex(pick);
  }
  // Left in place, it would override the user's own choices at the next change of the heading row.
  _auto.clear();
}

// Goes over every shown cell, not just the new heading, because the row marked before must lose
// its bold and background. Short rows have no item in their missing cells, and a heading row of
// none marks nothing.
void SheetMappingDialog::_mark_heading() {
  const int head = hrow->value() - 1;
  for (int r = 0; r < preview->rowCount(); ++r)
    for (int c = 0; c < preview->columnCount(); ++c) {
      QTableWidgetItem* item = preview->item(r, c);
      if (!item) continue;
      QFont f = item->font();
      f.setBold(r == head);
      item->setFont(f);
      item->setBackground(r == head ? QBrush(QColor(theme::LEDGER_SOFT)) : QBrush());
    }
}

QString SheetMappingDialog::_col(int k) {
  QString out;
  // Letters have no zero digit, hence n - 1 at each step. For k = 27, n is 28: 27 % 26 gives B, n
  // becomes 1 and gives A, so the result is "AB".
  for (int n = k + 1; n > 0; n = (n - 1) / 26) out.prepend(QChar(u'A' + (n - 1) % 26));
  return out;
}

// Fields left on "(none)" are not written, and check() relies on that to see a missing date. The
// heading texts go in so that by_headings can recognise another file with the same ones.
Json SheetMappingDialog::mapping() const {
  Json m = Json::object();
  m["header_row"] = hrow->value() - 1;
  Json cols = Json::object();
  for (const QString& field : si::FIELDS) {
    const int at = combos.at(field)->currentIndex();
    if (at > 0) cols[field.toStdString()] = at - 1;
  }
  m["cols"] = cols;
  Json headings = Json::array();
  for (const QString& h : si::heading_texts(rows, hrow->value() - 1)) headings.push_back(h.toStdString());
  m["headings"] = headings;
  if (sheet->isEnabled() && !_all_sheets()) m["sheet"] = sheet->currentText().toStdString();
  return m;
}

// Whatever changed, the figures of the last check no longer apply, so both outcomes turn Import
// off.
void SheetMappingDialog::_columns_changed() {
  if (combos.size() < static_cast<std::size_t>(si::FIELDS.size())) return;  // still being built
  if (combos.at(QStringLiteral("date"))->currentIndex() <= 0)
    set_result(QStringLiteral("Choose the Date column."), false);
  else
    set_result(QStringLiteral("Press Check to read the statement with these columns."), false);
}

// Reads the statement from the file again with the current mapping, not from the preview rows.
// Failures end up as text in the dialog, and only a read with at least one transaction enables
// Import.
void SheetMappingDialog::check() {
  const Json m = mapping();
  if (!m["cols"].contains("date")) {
    set_result(QStringLiteral("Choose the Date column."), false);
    return;
  }
  std::optional<zel::models::Statement> st;
  QString failure;
  try {
    st = si::read_sheet(path, m);
  } catch (...) {
    failure = failure_message();
  }
  if (!st || st->txns.empty()) {
    // If the read threw, `st` is empty and `failure` holds the reason; if it merely found nothing,
    // its first warning explains why, when there is one.
    const QString why = st && !st->warnings.isEmpty() ? st->warnings.first() : failure;
    set_result(QStringLiteral("No transactions with these columns. ") + why, false);
    return;
  }
  const auto n = static_cast<long long>(st->txns.size());
  long long k = 0;
  bool balances = false;
  for (const auto& t : st->txns) {
    // A transaction whose balance could not be checked counts as not OK, so 118 good ones out of
    // 120 read "118 of 120". A single balance is enough to show this part.
    if (t->balance_ok.value_or(false)) ++k;
    if (t->balance) balances = true;
  }
  QString text = app::rows::counted(n, u"transaction") + QStringLiteral(" · withdrawals ₹") +
                 app::rows::money(st->total_debit()) + QStringLiteral(" · deposits ₹") + app::rows::money(st->total_credit());
  text += balances ? QStringLiteral(" · running balance OK on %1 of %2").arg(k).arg(n)
                   : QStringLiteral(" · no balance column");
  const int head = hrow->value() - 1;
  // Only a hint, and Import stays enabled: the chosen heading row may be a transaction that would
  // be left out.
  if (head >= 0 && head < static_cast<int>(rows.size()) && si::reads_like_line(rows[head]))
    text += QStringLiteral(" · row %1 reads like a transaction and is not read: set the heading row to none if it is one")
                .arg(head + 1);
  set_result(text, true);
}

}  // namespace app::dialogs
