#include "zel/extractor/lines/lines.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <numeric>
#include <set>
#include <utility>

#include "zel/checks/validate.h"
#include "zel/extractor/layout/amount_words.h"
#include "zel/extractor/lines/balance_placed.h"
#include "zel/extractor/lines/narration_clean.h"
#include "zel/extractor/lines/reprinted_lines.h"
#include "zel/extractor/lines/totals_row.h"
#include "zel/pycompat/pyre.h"
#include "zel/pycompat/pyround.h"
#include "zel/statement/parse_utils.h"

namespace zel::extractor {

using models::Box;
using models::Cells;
using models::Statement;
using models::StatementTxn;

namespace {

// The cells a later row may fill when the opening row left them empty.
constexpr std::array<const char*, 5> FILLABLE = {"debit", "credit", "amount", "drcr", "balance"};
constexpr std::size_t DEBIT = 0, CREDIT = 1, AMOUNT = 2, DRCR = 3, BALANCE = 4;
// The cells kept as printed on the line, in this order.
constexpr std::array<const char*, 7> PRINTED = {"serial", "date", "debit", "credit", "amount", "drcr", "balance"};

// One statement line while its rows are being gathered.
struct PendingTxn {
  QDate date;
  QStringList narr;
  QStringList ref;
  std::array<QString, FILLABLE.size()> cells;  // by their place in FILLABLE
  QString vdate;
  int page = 1;
  QString source;
  QString text;
  QStringList wrapped_texts;  // of the rows added to the line, in print order
  bool bare = false;          // the dated row printed no narration of its own
  std::set<QString> lowconf;
  std::set<QString> confirmed;  // amount cells spelt wholly from the page's confirmed shapes
  QString guess;
  std::optional<Box> box;
  std::optional<Box> dated_box;  // of the dated row alone
  std::vector<double> conf;
  std::vector<double> nconf;
  Cells raw;
  bool unknown_dir = false;
  bool missing_amount = false;
  bool two_lines = false;  // a row below printed an amount and a balance of its own
  std::optional<Decimal> brought_forward;  // by an opening row printed right above the line
};

QStringList names_in(const RowRecord& row, const char* list) {
  QStringList names;
  for (const QString& name : cell(row, list).split(QLatin1Char(',')))
    if (!name.isEmpty()) names.append(name);
  return names;
}

QStringList lowconf_names(const RowRecord& row) { return names_in(row, "_lowconf"); }

// A wrapped line's narration: its Narration cell, or the cell of an unnamed column.
QString wrapped_narration(const RowRecord& row) {
  const QString narration = cell(row, "narration");
  return narration.isEmpty() ? cell(row, "other") : narration;
}

void widen(Box& box, const Box& other) {
  box.x0 = std::min(box.x0, other.x0);
  box.top = std::min(box.top, other.top);
  box.x1 = std::max(box.x1, other.x1);
  box.bottom = std::max(box.bottom, other.bottom);
}

// Widens the line's box by a row of the same page when both have one.
bool widen_on_page(PendingTxn& t, const RowRecord& row) {
  if (row.page != t.page || !row.box || !t.box) return false;
  widen(*t.box, *row.box);
  return true;
}

void append(std::vector<double>& to, const std::vector<double>& from) { to.insert(to.end(), from.begin(), from.end()); }

void take_value_date(PendingTxn& t, const RowRecord& row) {
  const QString vdate = cell(row, "value_date");
  if (t.vdate.isEmpty() && !vdate.isEmpty()) t.vdate = vdate;
}

PendingTxn open_line(const RowRecord& row) {
  PendingTxn t;
  t.date = row.date.value_or(QDate());
  t.narr = {cell(row, "narration")};
  t.ref = {cell(row, "ref")};
  for (std::size_t k = 0; k < FILLABLE.size(); ++k) t.cells[k] = cell(row, FILLABLE[k]);
  t.vdate = cell(row, "value_date");
  t.page = row.page;
  t.source = row.source;
  t.text = row.text;
  t.bare = t.narr.front().trimmed().isEmpty();
  for (const QString& name : lowconf_names(row)) t.lowconf.insert(name);
  for (const QString& name : names_in(row, validate::CONFIRMED_CELLS)) t.confirmed.insert(name);
  t.guess = row.guess;
  t.box = row.box;
  t.dated_box = row.box;
  t.conf = row.conf;
  t.nconf = row.nconf;
  for (const char* field : PRINTED) {
    const QString text = cell(row, field);
    if (!text.isEmpty()) t.raw.set_text(field, text.toStdString());
  }
  return t;
}

bool is_amount_cell(const char* field) { return QLatin1String(field) != QLatin1String("drcr"); }

// What a following or leading row may put into an empty amount cell of the
// line: an amount printed as money, not a stray number such as a page number.
bool well_formed_amount(const QString& text, bool ocr) {
  static const QRegularExpression separator = pyre::compile(QStringLiteral(R"(\d[.,:;\s]\d)"));
  return parse_utils::parse_amount(text, ocr).first && pyre::search(separator, text);
}

void put_leads_in_front(PendingTxn& t, std::vector<const RowRecord*>& leads) {
  QStringList narr;
  QStringList ref;
  for (const RowRecord* lead : leads) {
    narr.append(wrapped_narration(*lead));
    ref.append(cell(*lead, "ref"));
  }
  t.narr = narr + t.narr;
  t.ref = ref + t.ref;
  for (const RowRecord* lead : leads) {
    append(t.nconf, lead->nconf);
    widen_on_page(t, *lead);
    take_value_date(t, *lead);
    // A cell centred in a tall row prints its amount on the line above the
    // date, and its side may be read on the date's line (OCR joins a side
    // printed under it to that line).
    const bool ocr = lead->source == QLatin1String("ocr");
    for (std::size_t k = 0; k < FILLABLE.size(); ++k) {
      const char* field = FILLABLE[k];
      QString& mine = t.cells[k];
      const QString theirs = cell(*lead, field);
      if (!is_amount_cell(field) || !well_formed_amount(theirs, ocr)) continue;
      if (mine.isEmpty())
        mine = theirs;
      else if (lone_side_mark(mine) && parse_utils::parse_amount(theirs, ocr).second.isEmpty())
        mine = theirs.trimmed() + QLatin1Char(' ') + mine.trimmed();
      else
        continue;
      t.confirmed.erase(QString::fromLatin1(field));
    }
  }
  leads.clear();
}

// A row that prints a figure in an amount cell and another in its balance
// cell, under a line that holds a balance already, is a printed line of its
// own that the line took in: the reading cannot tell which figures are
// whose, so the line says so.
bool prints_a_line_of_its_own(const PendingTxn& t, const RowRecord& row) {
  const bool ocr = row.source == QLatin1String("ocr");
  const auto figure = [&](const QString& text) { return parse_utils::parse_amount(text, ocr).first.has_value(); };
  const bool amount = std::any_of(FILLABLE.begin(), FILLABLE.begin() + DRCR,
                                  [&](const char* field) { return figure(cell(row, field)); });
  return amount && figure(cell(row, "balance")) && figure(t.cells[BALANCE]);
}

void add_wrapped_line(PendingTxn& t, const RowRecord& row) {
  if (prints_a_line_of_its_own(t, row)) t.two_lines = true;
  t.wrapped_texts.append(row.text);
  t.narr.append(wrapped_narration(row));
  append(t.nconf, row.nconf);
  t.ref.append(cell(row, "ref"));
  take_value_date(t, row);
  if (widen_on_page(t, row)) append(t.conf, row.conf);
  const QStringList unsure = lowconf_names(row);
  const bool ocr = row.source == QLatin1String("ocr");
  for (std::size_t k = 0; k < FILLABLE.size(); ++k) {
    const char* field = FILLABLE[k];
    QString& mine = t.cells[k];
    const QString theirs = cell(row, field);
    if (theirs.isEmpty()) continue;
    if (!mine.isEmpty()) {
      // The side of an amount whose cell wrapped onto the line below.
      if (is_amount_cell(field) && lone_side_mark(theirs) && parse_utils::parse_amount(mine, ocr).second.isEmpty() &&
          parse_utils::parse_amount(mine, ocr).first)
        mine += QLatin1Char(' ') + theirs.trimmed();
      continue;
    }
    if (is_amount_cell(field) && !well_formed_amount(theirs, ocr)) continue;
    mine = theirs;
    if (unsure.contains(QString::fromLatin1(field))) t.lowconf.insert(QString::fromLatin1(field));
    t.confirmed.erase(QString::fromLatin1(field));
  }
}

// Gathers the rows into lines and hands each line to `done` as soon as no
// later row can add to it (the next line opens, or the rows end): one line
// is gathered at a time, not the whole statement. `done` gives back the
// balance the line brings forward when it is no line of its own (an opening
// row), which the next line keeps, as it keeps that of an undated opening
// row printed right above it.
template <typename Done>
void group_rows(const std::vector<std::shared_ptr<RowRecord>>& rows, Done&& done) {
  std::optional<PendingTxn> line;
  std::vector<const RowRecord*> leads;
  std::optional<int> ended_on_page;  // the last line met a totals row or page-number footer on this page
  std::optional<int> opened_on_page;  // the page the last line opened on
  std::optional<Decimal> forward;
  for (const auto& r : rows) {
    const RowRecord& row = *r;
    const bool cont = row.kind == QLatin1String("cont");
    // Under a line of its page, a carried-forward, totals or closing row (or
    // the page's number) ends the page's table: what the page prints below
    // it is its summary and the bank's notices. Above the page's first line
    // it ends nothing: the line before may still run on under it.
    const bool closes_page = cont && opened_on_page == row.page && found(SKIP_ROW, row.text);
    if (cont && found(LINE_END_ROW, row.text)) {
      ended_on_page = row.page;
    } else if (row.lead && cont) {
      if (!found(SKIP_ROW, row.text) && !found(PAGE_JUNK, row.text)) leads.push_back(&row);
    } else if (row.kind == QLatin1String("new")) {
      ended_on_page.reset();
      opened_on_page = row.page;
      if (line)
        if (std::optional<Decimal> brought = done(*line)) forward = brought;
      line = open_line(row);
      line->brought_forward = std::exchange(forward, std::nullopt);
      if (!leads.empty()) put_leads_in_front(*line, leads);
    } else if (cont && found(OPENING_ROW, row.text)) {
      const auto [value, side] = parse_utils::parse_amount(cell(row, "balance"), row.source == QLatin1String("ocr"));
      if (value) forward = side == QLatin1String("DR") ? -*value : *value;
    } else if (line && ended_on_page != row.page && !found(SKIP_ROW, row.text) && !found(PAGE_JUNK, row.text)) {
      add_wrapped_line(*line, row);
    }
    if (closes_page) ended_on_page = row.page;
  }
  if (line) done(*line);
}

QString joined(const QStringList& parts) {
  QStringList kept;
  for (const QString& part : parts)
    if (!part.isEmpty()) kept.append(part);
  return squash(kept.join(QLatin1Char(' ')));
}

double mean_one_place(const std::vector<double>& values) {
  const double sum = std::accumulate(values.begin(), values.end(), 0.0);
  return pyround::round_half_even(sum / static_cast<double>(values.size()), 1);
}

QString join_notes(const QStringList& parts) {
  QStringList kept;
  for (const QString& part : parts)
    if (!part.isEmpty()) kept.append(part);
  return kept.join(QStringLiteral("; "));
}

bool nil(const std::optional<Decimal>& value) { return !value || value->is_zero(); }

// The side a flag gives: "D", "Dr.", "Debit" a withdrawal, "C", "Cr", "Credit"
// a deposit (OCR doubles a lone letter: "Cc"); empty for anything else.
QString side_of_flag(const QString& text) {
  constexpr qsizetype LONGEST_FLAG = 6;  // "Credit"
  QString flag = text.trimmed().toUpper();
  while (flag.endsWith(QLatin1Char('.'))) flag.chop(1);
  if (flag.isEmpty() || flag.size() > LONGEST_FLAG || !std::all_of(flag.begin(), flag.end(), [](QChar c) {
        return c >= u'A' && c <= u'Z';
      }))
    return {};
  if (flag.startsWith(QLatin1Char('D'))) return QStringLiteral("DR");
  if (flag.startsWith(QLatin1Char('C'))) return QStringLiteral("CR");
  return {};
}

// The balance an opening row prints (or, without one, its amount).
std::optional<Decimal> opening_of(const PendingTxn& t, bool ocr) {
  auto [value, side] = parse_utils::parse_amount(t.cells[BALANCE], ocr);
  if (!value) {
    QString first;
    for (const std::size_t k : {CREDIT, AMOUNT, DEBIT})
      if (first.isEmpty()) first = t.cells[k];
    std::tie(value, side) = parse_utils::parse_amount(first, ocr);
  }
  if (value && side == QLatin1String("DR")) value = -*value;
  return value;
}

// The text without the first of each of `words` standing in it as a word.
QString without_words(const QString& text, const QStringList& words) {
  QStringList kept = text.split(u' ', Qt::SkipEmptyParts);
  for (const QString& word : words)
    if (const qsizetype at = kept.indexOf(word); at >= 0) kept.removeAt(at);
  return kept.join(u' ');
}

// Whether the balance before a line, moved by its amount on either side,
// gives its balance.
bool checks_out(const Decimal& running, const Decimal& debit, const Decimal& credit,
                const std::optional<Decimal>& balance) {
  if (!balance || (debit.is_zero() && credit.is_zero())) return false;
  return running + credit - debit == *balance || running - credit + debit == *balance;
}

// The amount in a cell. Elsewhere OCR's reading of a figure loses what it
// reads before the digits, mostly a speck; on a page drawn as shapes no speck
// is drawn, and a point there is the figure's own (".83"), as on a text page.
parse_utils::AmountResult cell_amount(const QString& cell, bool ocr, bool drawn) {
  return parse_utils::parse_amount(cell, ocr && !(drawn && cell.trimmed().startsWith(QLatin1Char('.'))));
}

// The statement line of a pending line, or none when the line is dropped. A
// dropped opening row gives `opening` the balance it brings forward. On a text
// page (or one drawn as shapes), a line whose cells do not give the balance from the one before it,
// `running`, has its amounts placed by the balance where they can be.
std::shared_ptr<StatementTxn> finish_line(Statement& st, PendingTxn& t, const std::optional<Decimal>& running,
                                          std::optional<Decimal>& opening) {
  QString narration = joined(t.narr);
  const bool ocr = t.source == QLatin1String("ocr");
  if (ocr) narration = _ocr_narr_clean(narration);
  if (found(OPENING_ROW, narration) || found(OPENING_ROW, t.text)) {
    opening = opening_of(t, ocr);
    return nullptr;
  }
  if (found(SKIP_ROW, narration)) return nullptr;

  const bool drawn = st.vector_pages.count(t.page);
  std::optional<Decimal> debit = cell_amount(t.cells[DEBIT], ocr, drawn).first;
  std::optional<Decimal> credit = cell_amount(t.cells[CREDIT], ocr, drawn).first;
  const auto [amount, amount_side] = cell_amount(t.cells[AMOUNT], ocr, drawn);
  QString mark = t.cells[DRCR].trimmed().toUpper();
  while (mark.endsWith(QLatin1Char('.'))) mark.chop(1);
  if (amount && nil(debit) && nil(credit)) {
    QString side = amount_side;
    if (side.isEmpty() && mark.startsWith(QLatin1Char('D'))) side = QStringLiteral("DR");
    if (side.isEmpty() && mark.startsWith(QLatin1Char('C'))) side = QStringLiteral("CR");
    // A "Debit / Credit" title over a column of flags beside the amount is
    // read by one of its words, a debit or a credit column: its cells hold
    // the flag, not an amount.
    for (const std::size_t k : {DEBIT, CREDIT})
      if (side.isEmpty()) side = side_of_flag(t.cells[k]);
    if (side == QLatin1String("CR")) {
      credit = amount;
    } else {
      debit = amount;
      t.unknown_dir = side.isEmpty();
    }
  }
  auto [balance, balance_side] = cell_amount(t.cells[BALANCE], ocr, drawn);
  if (balance && balance_side == QLatin1String("DR")) balance = -*balance;
  if (nil(debit)) debit = Decimal(0);
  if (nil(credit)) credit = Decimal(0);
  // A page drawn as shapes has its words where its letters are, as a text page has.
  const bool placed_as_printed = !ocr || drawn;
  if (running && placed_as_printed && !checks_out(*running, *debit, *credit, balance))
    if (const auto placed = _place_by_balance(QStringList{t.text} + t.wrapped_texts, *running)) {
      debit = placed->debit;
      credit = placed->credit;
      balance = placed->balance;
      t.unknown_dir = false;
      narration = without_words(narration, placed->words);
    }
  const bool skipped = debit->is_zero() && credit->is_zero() && !balance;
  if (debit->is_zero() && credit->is_zero() && !skipped) t.missing_amount = true;

  auto line = std::make_shared<StatementTxn>();
  line->date = t.date;
  line->narration = narration;
  line->debit = *debit;
  line->credit = *credit;
  line->balance = balance;
  line->ref = joined(t.ref);
  if (!t.vdate.isEmpty()) line->value_date = parse_utils::parse_date(t.vdate);
  line->page = t.page;
  line->source = t.source;
  line->bbox = t.box;
  line->ocr_conf = t.conf.empty() ? 100.0 : mean_one_place(t.conf);
  line->raw = t.raw;
  line->raw.set_text("narration", narration.toStdString());
  if (!t.confirmed.empty())
    line->raw.set_text(validate::CONFIRMED_CELLS,
                       QStringList(t.confirmed.begin(), t.confirmed.end()).join(QLatin1Char(',')).toStdString());
  if (!t.nconf.empty()) {
    line->raw.set("narr_conf", mean_one_place(t.nconf));
    line->raw.set("narr_least_conf", *std::min_element(t.nconf.begin(), t.nconf.end()));
  }

  QString amount_note;
  if (t.missing_amount)
    amount_note = QStringLiteral("amount missing");
  else if (t.unknown_dir)
    amount_note = QStringLiteral("direction unknown");
  QString unsure;
  if (!t.lowconf.empty())
    unsure =
        QStringLiteral("OCR unsure of ") + QStringList(t.lowconf.begin(), t.lowconf.end()).join(QStringLiteral(", "));
  QString date_note;
  if (t.guess == QLatin1String("date not read"))
    date_note = QStringLiteral("DATE NOT READ - previous line's date used, check it");
  else if (!t.guess.isEmpty())
    date_note = QStringLiteral("transaction date not read - value date used");
  const QString joined_note = t.two_lines ? QString::fromLatin1(validate::LINES_JOINED) : QString();
  line->note = join_notes({amount_note, unsure, date_note, joined_note});
  if (skipped) {
    // Kept aside: a scan's cells may give the row's figures when read again.
    const QString warning =
        QStringLiteral("Page %1: row without amount or balance skipped: %2").arg(t.page).arg(first_chars(t.text, 80));
    st.warnings.append(warning);
    st.skipped_rows.push_back(models::SkippedRow{std::move(line), t.dated_box, warning});
    return nullptr;
  }
  return line;
}

bool within(const QDate& date, const QDate& lo, const QDate& hi) { return lo <= date && date <= hi; }

// A last dated row without narration or amount of its own that repeats the
// balance of the line before it is the closing balance printed as a row;
// what the page prints under it (a footer in the narration column) is not
// its narration.
bool closing_balance_row(const std::vector<std::shared_ptr<StatementTxn>>& txns, const StatementTxn* bare) {
  if (txns.size() < 2) return false;
  const StatementTxn& last = *txns.back();
  const StatementTxn& before = *txns[txns.size() - 2];
  return (&last == bare || last.narration.isEmpty()) && last.debit.is_zero() && last.credit.is_zero() && last.balance &&
         before.balance && *last.balance == *before.balance;
}

// A row that prints no amount cell at all, only the balance of the line
// before it: a balance brought forward under its own words (a page's first
// row), no movement of money. A line that moved nothing but prints its
// amount cells ("0.00") stays a line.
bool balance_repeated(const PendingTxn& t, const StatementTxn& line,
                      const std::vector<std::shared_ptr<StatementTxn>>& txns) {
  if (txns.empty() || !line.balance || !txns.back()->balance || *line.balance != *txns.back()->balance) return false;
  for (const std::size_t k : {DEBIT, CREDIT, AMOUNT})
    if (!t.cells[k].trimmed().isEmpty()) return false;
  return true;
}

}  // namespace

void _build_txns(Statement& st, const std::vector<std::shared_ptr<RowRecord>>& rows) {
  std::vector<std::shared_ptr<StatementTxn>> txns;
  const StatementTxn* bare = nullptr;  // the last line read when its dated row printed no narration
  std::vector<BroughtForward> under_opening_rows;
  // An opening row gives the statement its opening balance when it had none,
  // above the first line or under the last (printed newest first): between
  // lines, a balance brought forward is a page's, carried from the page before.
  std::optional<Decimal> under_lines;
  group_rows(rows, [&](PendingTxn& pending) -> std::optional<Decimal> {
    std::optional<Decimal> opening;
    std::optional<Decimal> running = pending.brought_forward;
    if (!running) running = txns.empty() ? st.opening_balance : txns.back()->balance;
    auto line = finish_line(st, pending, running, opening);
    if (!line) {
      if (opening && txns.empty() && !st.opening_balance) st.opening_balance = opening;
      if (opening && !txns.empty()) under_lines = opening;
      return opening;
    }
    if (balance_repeated(pending, *line, txns)) return line->balance;
    if (pending.brought_forward) under_opening_rows.push_back({line.get(), *pending.brought_forward});
    bare = pending.bare ? line.get() : nullptr;
    txns.push_back(std::move(line));
    under_lines.reset();
    return std::nullopt;
  });
  if (under_lines && !st.opening_balance) st.opening_balance = under_lines;
  _drop_reprinted_tails(txns, under_opening_rows);
  _drop_reprinted_lines(txns);
  if (closing_balance_row(txns, bare)) txns.pop_back();
  _drop_totals_row(st, txns);
  _fix_ocr_dates_by_value_date(txns);
  for (std::size_t i = 0; i < txns.size(); ++i) txns[i]->idx = static_cast<int>(i) + 1;
  st.txns = std::move(txns);
}

void _fix_ocr_dates_by_value_date(std::vector<std::shared_ptr<StatementTxn>>& txns) {
  for (std::size_t i = 1; i + 1 < txns.size(); ++i) {
    StatementTxn& t = *txns[i];
    if (t.source != QLatin1String("ocr") || !t.value_date || *t.value_date == t.date) continue;
    const QDate lo = std::min(txns[i - 1]->date, txns[i + 1]->date);
    const QDate hi = std::max(txns[i - 1]->date, txns[i + 1]->date);
    if (within(t.date, lo, hi) || !within(*t.value_date, lo, hi)) continue;
    t.date = *t.value_date;
    t.note = join_notes({t.note, QStringLiteral("transaction date misread - value date used")});
  }
}

}  // namespace zel::extractor
