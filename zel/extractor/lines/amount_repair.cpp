#include "zel/extractor/lines/amount_repair.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <map>
#include <set>

#include "zel/checks/validate.h"
#include "zel/extractor/basics/events.h"
#include "zel/extractor/images/contrast.h"
#include "zel/extractor/images/letters_image.h"
#include "zel/extractor/images/page_images.h"
#include "zel/extractor/lines/balances.h"
#include "zel/extractor/lines/skipped_rows.h"
#include "zel/extractor/ocr/amount_cell_ocr.h"
#include "zel/extractor/ocr/larger_print.h"
#include "zel/extractor/ocr/ocr_engine.h"
#include "zel/extractor/ocr/parallel_ocr.h"
#include "zel/extractor/ocr/shape_spelling.h"

namespace zel::extractor {

namespace {

using models::StatementTxn;

// Above this many failing lines the reading is too poor for cell reads to
// settle anything, and the renders would cost minutes.
constexpr std::size_t SUSPECT_LIMIT = 80;
constexpr double OPEN_SIDE_MARGIN = 2.0;
// Cells read in one engine run: enough for a page's failing lines, few
// enough that the stacks of a poor scan still share the workers.
constexpr std::size_t CELLS_PER_STACK = 60;

const QString REPAIR_REMARK = QStringLiteral("; amount re-read digit by digit (checks with the balances)");
const QString BALANCE_REMARK = QStringLiteral("; balance re-read digit by digit (checks with the balances)");
const QString SKIPPED_REMARK =
    QStringLiteral("; amount and balance re-read digit by digit (checks with the balances)");
const QString AMOUNT_MISSING = QStringLiteral("amount missing");
const QString AMOUNT_TAKEN = QString::fromLatin1(AMOUNT_TAKEN_NOTE);
const QString AMOUNTS_LABEL = QStringLiteral("Reading unclear amounts again");
const QString RESULT_WARNING = QStringLiteral(" scanned line(s) re-read digit by digit and now check out with the balances.");

const Decimal& tolerance() {
  static const Decimal value = Decimal::from_text(u"0.02");
  return value;
}

bool holds(const Decimal& difference) { return difference.abs() < tolerance(); }

QString trimmed_note(const QString& note) {
  qsizetype start = 0, end = note.size();
  auto trim_char = [](QChar c) { return c == QLatin1Char(';') || c == QLatin1Char(' '); };
  while (start < end && trim_char(note[start])) ++start;
  while (end > start && trim_char(note[end - 1])) --end;
  return note.mid(start, end - start);
}

struct CellColumn {
  QString field;
  double left = 0;
  double right = 0;
};

// The debit, credit and balance columns of a page in that order, or none when
// one of them is missing.
std::optional<std::array<CellColumn, 3>> cell_columns(const std::vector<models::PageColumn>& cols) {
  std::map<QString, CellColumn> found;
  std::vector<QString> order;
  for (const models::PageColumn& c : cols) {
    if (c.name != u"debit" && c.name != u"credit" && c.name != u"balance") continue;
    if (!found.count(c.name)) order.push_back(c.name);
    found[c.name] = CellColumn{c.name, c.left, c.right};
  }
  if (found.size() != 3) return std::nullopt;
  return std::array<CellColumn, 3>{found.at(order[0]), found.at(order[1]), found.at(order[2])};
}

std::optional<CellColumn> balance_column(const std::vector<models::PageColumn>& cols) {
  for (const models::PageColumn& c : cols)
    if (c.name == u"balance") return CellColumn{c.name, c.left, c.right};
  return std::nullopt;
}

Decimal& field_of(StatementTxn& t, const QString& field) {
  if (field == u"debit") return t.debit;
  return t.credit;
}

void append_unique(std::vector<Decimal>& list, const Decimal& value) {
  // Equal candidates are one reading: counted twice they would make a single
  // fitting repair look ambiguous.
  for (const Decimal& v : list)
    if (v == value) return;
  list.push_back(value);
}

struct Combination {
  Decimal debit, credit, balance;
};

// Previous balance of line i: the nearest earlier line with a balance, else
// the opening balance.
std::optional<Decimal> previous_balance(const models::Statement& st, std::size_t i) {
  for (std::size_t j = i; j-- > 0;)
    if (st.txns[j]->balance) return st.txns[j]->balance;
  return st.opening_balance;
}

// The balance line i, printed without one that was read, must show: the one
// figure on which the balance above with the line's amount and the next
// line's balance less its amount agree. None when they differ or either side
// was not read.
std::optional<Decimal> standing_balance(const models::Statement& st, std::size_t i) {
  if (i + 1 >= st.txns.size()) return std::nullopt;
  const StatementTxn& t = *st.txns[i];
  const StatementTxn& next = *st.txns[i + 1];
  const std::optional<Decimal> above = i == 0 ? st.opening_balance : st.txns[i - 1]->balance;
  if (t.balance || !above || !next.balance || !_amount_read(t) || !_amount_read(next)) return std::nullopt;
  const Decimal figure = *above + t.credit - t.debit;
  // A cell that holds nothing can read as nought, so a nought proves nothing.
  if (figure.is_zero() || figure != *next.balance - next.credit + next.debit) return std::nullopt;
  return figure;
}

// One cell to read again: its line, column and box at the repair resolution.
struct CellRead {
  std::size_t line = 0;
  int page = 0;
  CellColumn col;
  PixelBox box;
  std::optional<Decimal> value;
  std::exception_ptr error;
  // A line read without a balance: its box may reach over a rule.
  bool ruled = false;
  // A skipped row: its cell is the band between rules that holds this pixel
  // row, the middle of the dated row, as its box takes in the rows under it.
  std::optional<int> band_at;
  // Cut from a page kept at the reading's resolution: the rules along its
  // edges are cleared and it is enlarged by this much (to the repair's
  // resolution), as the engine misses digits touching a border or this small.
  std::optional<double> enlarge;
  // Read in black and white at the cut's own threshold.
  bool black_and_white = false;
  // On a page drawn as shapes where larger print is drawn over the cell: the
  // letters it is drawn again from instead of cut from the page's image.
  std::optional<std::vector<textlayer::Shape>> letters;
};

QImage cell_cut(const QImage& img, const CellRead& c) {
  QImage cut;
  if (c.band_at)
    cut = _band_cell_cut(img, c.box, *c.band_at);
  else
    cut = c.ruled ? _ruled_cell_cut(img, c.box) : _amount_cell_cut(img, c.box);
  if (!c.enlarge || cut.isNull()) return cut;
  // A cell drawn again from its letters holds no rule, and its first digit
  // may stand at its edge.
  if (!c.letters) cut = _edge_rules_cleared(cut);
  if (*c.enlarge > 1)
    cut = cut.scaled(int(cut.width() * *c.enlarge), int(cut.height() * *c.enlarge), Qt::IgnoreAspectRatio,
                     Qt::SmoothTransformation);
  return c.black_and_white ? _binarised(cut.convertToFormat(QImage::Format_Grayscale8)) : cut;
}

// The cut of the cell at dpi: drawn again from its letters where it has
// them (the drawing holding the cell alone), else cut from its page's image.
QImage cell_cut(const CellRead& c, SharedPageImages& images, int dpi) {
  if (!c.letters) return cell_cut(*images.take(c.page), c);
  const QSize size(c.box.right - c.box.left, c.box.bottom - c.box.top);
  if (size.isEmpty()) return {};
  CellRead alone = c;
  alone.box = PixelBox{0, 0, size.width(), size.height()};
  if (alone.band_at) *alone.band_at -= c.box.top;
  return cell_cut(_letters_image(*c.letters, size, dpi, QPoint(c.box.left, c.box.top)), alone);
}

// The pages whose images the cells are cut from, one entry a cell.
std::vector<int> pages_cut_from(const std::vector<CellRead>& cells) {
  std::vector<int> pages;
  for (const CellRead& c : cells)
    if (!c.letters) pages.push_back(c.page);
  return pages;
}

// The cells on pages drawn as shapes, read as the file draws them, that print
// of a larger size than their line's is drawn over (a page header, a stamp)
// are drawn again from their line's letters alone (see _line_size_letters):
// on the page's image the engine reads the two inked together as neither.
// k: pixels of the cells' boxes a point; stretched, when given, tells which
// pages are drawn as shapes as the reading found them.
void redraw_under_larger_print(std::vector<CellRead>& cells, const models::Statement& st, const QString& pdf_path,
                               const std::optional<QString>& password, double k, StretchedPages* stretched) {
  std::map<int, std::vector<textlayer::Shape>> letters;  // by page
  for (CellRead& c : cells) {
    if (!st.vector_pages.count(c.page) || st.page_turns.count(c.page) || st.page_bends.count(c.page)) continue;
    auto page = letters.find(c.page);
    if (page == letters.end())
      page = letters.emplace(c.page, _drawn_letters(pdf_path, password, c.page - 1, stretched)).first;
    const textlayer::Box cell{c.box.left / k, c.box.right / k, c.box.top / k, c.box.bottom / k};
    c.letters = _line_size_letters(page->second, cell);
    // A letter standing in the cell is drawn whole: a column's edge found
    // from the other lines may cut through a wider figure's first digit.
    if (c.letters)
      for (const textlayer::Shape& s : *c.letters)
        c.box = PixelBox{std::min(c.box.left, int(std::floor(s.box.x0 * k)) - 1), c.box.top,
                         std::max(c.box.right, int(std::ceil(s.box.x1 * k)) + 1), c.box.bottom};
  }
}

// The cells of the lines that can be repaired, three per line in column order.
std::vector<CellRead> cells_to_read(const models::Statement& st, const std::vector<std::size_t>& suspects, double k) {
  std::vector<CellRead> cells;
  for (std::size_t i : suspects) {
    const StatementTxn& t = *st.txns[i];
    const auto cols = cell_columns(st.page_cols.at(t.page));
    // A repair only ever sets a balance, so whether a line has a previous one
    // is the same before and after the lines above it are repaired.
    if (!cols || !previous_balance(st, i)) continue;
    const models::Box& box = *t.bbox;
    for (const CellColumn& col : *cols) {
      // An open outer side is closed just outside the line's own box.
      const double left = std::max(col.left, box.x0 - OPEN_SIDE_MARGIN);
      const double right = std::min(col.right, box.x1 + OPEN_SIDE_MARGIN);
      const PixelBox px{static_cast<int>(left * k), static_cast<int>(box.top * k), static_cast<int>(right * k),
                        static_cast<int>(box.bottom * k)};
      cells.push_back(CellRead{i, t.page, col, px, std::nullopt, nullptr});
    }
  }
  return cells;
}

// The cell of column col in the row of t (which has a box), read as one
// whose box may reach over a rule. The row's box may stop short of a cell
// that read as nothing, so an open side is closed just outside the page's
// widest line instead.
CellRead ruled_cell(const models::Statement& st, std::size_t line, const StatementTxn& t, const CellColumn& col,
                    double k) {
  double x0 = t.bbox->x0, x1 = t.bbox->x1;
  for (const auto& other : st.txns)
    if (other->page == t.page && other->bbox) {
      x0 = std::min(x0, other->bbox->x0);
      x1 = std::max(x1, other->bbox->x1);
    }
  const double left = std::max(col.left, x0 - OPEN_SIDE_MARGIN);
  const double right = std::min(col.right, x1 + OPEN_SIDE_MARGIN);
  const PixelBox px{static_cast<int>(left * k), static_cast<int>(t.bbox->top * k), static_cast<int>(right * k),
                    static_cast<int>(t.bbox->bottom * k)};
  return CellRead{line, t.page, col, px, std::nullopt, nullptr, true};
}

// The balance cells of the lines read without a balance whose neighbours
// prove the figure it must show.
std::vector<CellRead> balance_cells_to_read(const models::Statement& st, double k) {
  std::vector<CellRead> cells;
  for (std::size_t i = 0; i < st.txns.size(); ++i) {
    const StatementTxn& t = *st.txns[i];
    if (!t.bbox || !st.page_cols.count(t.page) || !standing_balance(st, i)) continue;
    const std::optional<CellColumn> col = balance_column(st.page_cols.at(t.page));
    if (col) cells.push_back(ruled_cell(st, i, t, *col, k));
  }
  return cells;
}

// The opening balance the statement prints: the balance before its first
// line. One the first line read did not agree with was set aside; one worked
// out from the first line proves nothing about a row above it.
std::optional<Decimal> printed_opening(const models::Statement& st) {
  if (st.printed_opening) return st.printed_opening;
  if (st.printed.opening && st.printed.opening == st.opening_balance) return st.printed.opening;
  return std::nullopt;
}

// The balance the skipped rows put in before the line at place start from:
// that of the line above them, which checks out and whose amount was read, or
// before the first line the opening balance printed. None otherwise.
std::optional<Decimal> balance_above(const models::Statement& st, std::size_t place) {
  if (place == 0) return printed_opening(st);
  const StatementTxn& above = *st.txns[place - 1];
  if (!above.balance || above.balance_ok != true || !_amount_read(above)) return std::nullopt;
  return above.balance;
}

// The debit, credit and balance cells of the scanned rows skipped for want of
// an amount or a balance whose place among the lines has a balance above it,
// three per row in column order; a cell's line is the row's place in
// skipped_rows.
std::vector<CellRead> skipped_cells_to_read(const models::Statement& st, double k) {
  std::vector<CellRead> cells;
  for (std::size_t i = 0; i < st.skipped_rows.size(); ++i) {
    const StatementTxn& row = *st.skipped_rows[i].line;
    if (row.source != QLatin1String("ocr") || !row.bbox || !st.page_cols.count(row.page)) continue;
    const std::optional<std::size_t> place = _place_among_lines(st, row);
    if (!place || !balance_above(st, *place)) continue;
    const auto cols = cell_columns(st.page_cols.at(row.page));
    if (!cols) continue;
    const models::Box& dated = st.skipped_rows[i].dated_row.value_or(*row.bbox);
    for (const CellColumn& col : *cols) {
      cells.push_back(ruled_cell(st, i, row, col, k));
      cells.back().band_at = static_cast<int>((dated.top + dated.bottom) / 2 * k);
    }
  }
  return cells;
}

// The amount cells of the lines whose amount was taken from the balance
// change, on the side it was taken on: the figure the balances prove.
std::vector<CellRead> taken_amount_cells_to_read(const models::Statement& st, double k) {
  std::vector<CellRead> cells;
  for (std::size_t i = 0; i < st.txns.size(); ++i) {
    const StatementTxn& t = *st.txns[i];
    if (t.source != QLatin1String("ocr") || !t.note->startsWith(AMOUNT_TAKEN) || t.balance_ok != true || !t.bbox ||
        !st.page_cols.count(t.page))
      continue;
    const auto cols = cell_columns(st.page_cols.at(t.page));
    if (!cols) continue;
    const QString side = t.debit.is_zero() ? QStringLiteral("credit") : QStringLiteral("debit");
    for (const CellColumn& col : *cols)
      if (col.field == side) cells.push_back(ruled_cell(st, i, t, col, k));
  }
  return cells;
}

// A skipped row with its cells read again: debit, credit and balance.
struct RowRead {
  std::size_t row = 0;  // in skipped_rows
  std::array<std::optional<Decimal>, 3> read;
};

// The line of a skipped row whose cells, read again, give exactly one amount
// that with the balance read, neither nought, follows from the balance before
// it. None otherwise.
std::shared_ptr<StatementTxn> row_read_again(const StatementTxn& row, const Decimal& before,
                                             const std::array<std::optional<Decimal>, 3>& read) {
  const std::optional<Decimal>& balance = read[2];
  if (!balance || balance->is_zero()) return nullptr;
  std::vector<std::pair<Decimal, Decimal>> passing;  // debit, credit
  for (const bool credit : {false, true}) {
    const std::optional<Decimal>& amount = read[credit ? 1 : 0];
    if (!amount || amount->is_zero()) continue;
    const Decimal d = credit ? Decimal() : *amount, c = credit ? *amount : Decimal();
    if (before + c - d == *balance) passing.emplace_back(d, c);
  }
  if (passing.size() != 1) return nullptr;
  auto line = std::make_shared<StatementTxn>(row);
  line->debit = passing.front().first;
  line->credit = passing.front().second;
  line->balance = balance;
  line->note = trimmed_note(line->note + SKIPPED_REMARK);
  return line;
}

// The lines of the neighbouring skipped rows that stand before the line at
// place, in the statement's order, where every row's figures follow from the
// balance above the run, one row after the other, and the last row's on to
// the line after the run, where there is one. None where any row does not: a
// part of the chain is never put in unproven.
std::vector<std::shared_ptr<StatementTxn>> run_read_again(const models::Statement& st, std::size_t place,
                                                          const std::vector<RowRead>& run) {
  std::optional<Decimal> before = balance_above(st, place);
  if (!before) return {};
  const StatementTxn* after = place < st.txns.size() ? st.txns[place].get() : nullptr;
  if (after && (!after->balance || !_amount_read(*after))) return {};
  std::vector<std::shared_ptr<StatementTxn>> lines;
  for (const RowRead& r : run) {
    auto line = row_read_again(*st.skipped_rows[r.row].line, *before, r.read);
    if (!line) return {};
    before = line->balance;
    lines.push_back(std::move(line));
  }
  if (after && *before + after->credit - after->debit != *after->balance) return {};
  return lines;
}

// Puts every run of neighbouring skipped rows whose cells, read again, give
// figures that chain from the balance above the run to the line after it in
// its place among the lines, and takes out the warnings that named them; a run
// put before the first line joins the opening balance printed, which is the
// statement's opening again. The number of rows put.
int put_skipped_rows(models::Statement& st, const std::vector<CellRead>& cells) {
  std::map<std::size_t, std::vector<RowRead>> runs;  // by place among the lines
  for (std::size_t first = 0; first < cells.size(); first += 3) {
    for (std::size_t c = first; c < first + 3; ++c)
      if (cells[c].error) std::rethrow_exception(cells[c].error);
    const std::size_t row = cells[first].line;
    runs[*_place_among_lines(st, *st.skipped_rows[row].line)].push_back(
        RowRead{row, {cells[first].value, cells[first + 1].value, cells[first + 2].value}});
  }
  std::vector<std::size_t> filled;
  // From the last run up: a run put shifts only the lines after it.
  for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
    auto& [place, run] = *it;
    std::sort(run.begin(), run.end(), [&](const RowRead& a, const RowRead& b) {
      return _row_comes_before(st, st.skipped_rows[a.row], st.skipped_rows[b.row]);
    });
    const std::vector<std::shared_ptr<StatementTxn>> lines = run_read_again(st, place, run);
    if (lines.empty()) continue;
    if (place == 0) _take_printed_opening(st);
    st.txns.insert(st.txns.begin() + std::ptrdiff_t(place), lines.begin(), lines.end());
    for (const RowRead& r : run) {
      st.warnings.removeOne(st.skipped_rows[r.row].warning);
      filled.push_back(r.row);
    }
  }
  std::sort(filled.begin(), filled.end());
  for (auto i = filled.rbegin(); i != filled.rend(); ++i)
    st.skipped_rows.erase(st.skipped_rows.begin() + std::ptrdiff_t(*i));
  for (std::size_t i = 0; i < st.txns.size(); ++i) st.txns[i]->idx = int(i) + 1;
  return int(filled.size());
}

// Reads every cell on the OCR workers, each page rendered and cleaned (with
// the median size med) once; a cell's failure stays with the cell.
void read_cells(std::vector<CellRead>& cells, const QString& pdf_path, const std::optional<QString>& password,
                int dpi, int med, StretchedPages* stretched) {
  SharedPageImages images(pdf_path, password, dpi, med, pages_cut_from(cells), stretched);
  int done = 0;
  const int n = int(cells.size());
  _ev(QStringLiteral("count"), done, n, AMOUNTS_LABEL);
  _on_ocr_workers(
      cells.size(),
      [&](std::size_t i) {
        CellRead& c = cells[i];
        try {
          c.value = _ocr_amount_cut(cell_cut(c, images, dpi));
        } catch (...) {
          c.error = std::current_exception();
        }
        if (!c.letters) images.release(c.page);
      },
      [&](std::size_t) { _ev(QStringLiteral("count"), ++done, n, AMOUNTS_LABEL); });
}

// Reads every cell in stacks of up to CELLS_PER_STACK, one engine run each,
// the stacks on the OCR workers; a failure stays with its stack's cells.
void read_cells_stacked(std::vector<CellRead>& cells, const QString& pdf_path, const std::optional<QString>& password,
                        int dpi, int med, StretchedPages* stretched) {
  SharedPageImages images(pdf_path, password, dpi, med, pages_cut_from(cells), stretched);
  std::vector<QImage> cuts(cells.size());
  _on_ocr_workers(
      cells.size(),
      [&](std::size_t i) {
        CellRead& c = cells[i];
        try {
          cuts[i] = cell_cut(c, images, dpi);
        } catch (...) {
          c.error = std::current_exception();
        }
        if (!c.letters) images.release(c.page);
      },
      [](std::size_t) {});
  const std::size_t stacks = (cells.size() + CELLS_PER_STACK - 1) / CELLS_PER_STACK;
  int done = 0;
  _ev(QStringLiteral("count"), done, int(stacks), AMOUNTS_LABEL);
  _on_cut_workers(
      stacks,
      [&](std::size_t k) {
        const std::size_t from = k * CELLS_PER_STACK, to = std::min(cells.size(), from + CELLS_PER_STACK);
        std::vector<QImage> part;
        for (std::size_t i = from; i < to; ++i) part.push_back(cells[i].error ? QImage() : cuts[i]);
        try {
          const std::vector<std::optional<Decimal>> values = _ocr_amount_cells(part);
          for (std::size_t i = from; i < to; ++i) cells[i].value = values[i - from];
        } catch (...) {
          for (std::size_t i = from; i < to; ++i)
            if (!cells[i].error) cells[i].error = std::current_exception();
        }
      },
      [&](std::size_t) { _ev(QStringLiteral("count"), ++done, int(stacks), AMOUNTS_LABEL); });
}

// The balances and the statement checked again after lines were repaired,
// and one warning with the count: the kept attempt's own re-read and the
// repairs after it tell the user one count.
void checked_again(models::Statement& st, int repaired) {
  _check_balances_again(st);
  int told = repaired;
  for (auto it = st.warnings.begin(); it != st.warnings.end();) {
    if (it->endsWith(RESULT_WARNING)) {
      told += it->left(it->size() - RESULT_WARNING.size()).toInt();
      it = st.warnings.erase(it);
    } else {
      ++it;
    }
  }
  st.warnings << QString::number(told) + RESULT_WARNING;
}

// The lines whose amount and balance cells the repair reads again: those
// whose balance, read, fails, and that have a box on a page whose columns
// are known; none when there are too many.
std::vector<std::size_t> suspect_lines(const models::Statement& st) {
  std::vector<std::size_t> suspects;
  for (std::size_t i = 0; i < st.txns.size(); ++i) {
    const StatementTxn& t = *st.txns[i];
    if (t.balance_ok == true || !t.bbox || !st.page_cols.count(t.page) || !t.balance) continue;
    suspects.push_back(i);
  }
  if (suspects.size() > SUSPECT_LIMIT) suspects.clear();
  return suspects;
}

}  // namespace

std::vector<int> _pages_likely_drawn_again(const models::Statement& st) {
  std::set<int> pages;
  for (std::size_t i : suspect_lines(st)) {
    const int page = st.txns[i]->page;
    const auto conf = st.ocr_confidence.find(page);
    if (conf != st.ocr_confidence.end() && conf->second < models::LOW_OCR_CONFIDENCE) pages.insert(page - 1);
  }
  return {pages.begin(), pages.end()};
}

int _repair_amounts(models::Statement& st, const QString& pdf_path, const std::optional<QString>& password,
                    const std::optional<QString>& tesseract_cmd, int dpi, int med, StretchedPages* stretched,
                    CellReads reads, MissingBalances missing) {
  std::vector<std::size_t> suspects = suspect_lines(st);
  // Counted apart: lines without a balance never switch off the repair of the others.
  std::vector<CellRead> balance_cells, skipped_cells;
  if (missing == MissingBalances::ReRead) {
    balance_cells = balance_cells_to_read(st, dpi / 72.0);
    skipped_cells = skipped_cells_to_read(st, dpi / 72.0);
  }
  if (balance_cells.size() > SUSPECT_LIMIT) balance_cells.clear();
  if (skipped_cells.size() > 3 * SUSPECT_LIMIT) skipped_cells.clear();
  if (suspects.empty() && balance_cells.empty() && skipped_cells.empty()) return 0;

  if (const auto found = _find_tesseract(tesseract_cmd); found && !found->isEmpty()) set_engine_cmd(*found);

  // The next-line test must see the flags as they were on entry.
  std::vector<std::optional<bool>> entry_ok;
  for (const auto& t : st.txns) entry_ok.push_back(t->balance_ok);

  std::vector<CellRead> cells = cells_to_read(st, suspects, dpi / 72.0);
  const std::size_t amount_cells = cells.size();
  cells.insert(cells.end(), balance_cells.begin(), balance_cells.end());
  // The skipped rows' cells are read apart: the engine reads a stack as a
  // whole, and cells added to it would change what it reads of the others.
  for (std::vector<CellRead>* part : {&cells, &skipped_cells}) {
    if (part->empty()) continue;
    redraw_under_larger_print(*part, st, pdf_path, password, dpi / 72.0, stretched);
    if (reads == CellReads::Stacked)
      read_cells_stacked(*part, pdf_path, password, dpi, med, stretched);
    else
      read_cells(*part, pdf_path, password, dpi, med, stretched);
  }

  int repaired = 0;
  for (std::size_t first = 0; first < amount_cells; first += 3) {
    const std::size_t i = cells[first].line;
    StatementTxn& t = *st.txns[i];
    const Decimal prev = *previous_balance(st, i);

    std::map<QString, std::vector<Decimal>> candidates;
    for (std::size_t c = first; c < first + 3; ++c) {
      const CellRead& cell = cells[c];
      // Lines before a failed read keep their repairs, as when the cells were read one by one.
      if (cell.error) std::rethrow_exception(cell.error);
      const Decimal cur = cell.col.field == u"balance" ? *t.balance : field_of(t, cell.col.field);
      std::vector<Decimal>& list = candidates[cell.col.field];
      list.push_back(cur);
      if (cell.value) append_unique(list, *cell.value);
      if (cell.col.field != u"balance" && !cur.is_zero()) append_unique(list, Decimal());
    }

    const StatementTxn* next = i + 1 < st.txns.size() ? st.txns[i + 1].get() : nullptr;
    const bool next_binds = next && next->balance && entry_ok[i + 1] == true;
    std::vector<Combination> passing;
    for (const Decimal& d : candidates[QStringLiteral("debit")])
      for (const Decimal& c : candidates[QStringLiteral("credit")])
        for (const Decimal& b : candidates[QStringLiteral("balance")]) {
          if (d == t.debit && c == t.credit && b == *t.balance) continue;
          if (!d.is_zero() && !c.is_zero()) continue;
          if (!holds(prev + c - d - b)) continue;
          if (next_binds && !holds(b + next->credit - next->debit - *next->balance)) continue;
          passing.push_back(Combination{d, c, b});
        }
    if (passing.size() != 1) continue;
    // A line read without an amount whose cell gives one: the amount is read now.
    const bool amount_now_read = t.debit.is_zero() && t.credit.is_zero() &&
                                 (!passing.front().debit.is_zero() || !passing.front().credit.is_zero());
    t.debit = passing.front().debit;
    t.credit = passing.front().credit;
    t.balance = passing.front().balance;
    if (amount_now_read && t.note->startsWith(AMOUNT_MISSING)) t.note = t.note->mid(AMOUNT_MISSING.size());
    // The check again takes out the mismatch noted before.
    t.note = trimmed_note(t.note + REPAIR_REMARK);
    ++repaired;
  }
  // After the amount repairs, which may have changed a neighbour; a figure the
  // engine did not read is never taken.
  for (std::size_t c = amount_cells; c < cells.size(); ++c) {
    const CellRead& cell = cells[c];
    if (cell.error) std::rethrow_exception(cell.error);
    const std::optional<Decimal> figure = standing_balance(st, cell.line);
    if (!figure || cell.value != figure) continue;
    StatementTxn& t = *st.txns[cell.line];
    t.balance = figure;
    t.calc_balance.reset();
    t.note = trimmed_note(t.note + BALANCE_REMARK);
    ++repaired;
  }
  // Last: a row put in shifts the lines below it.
  repaired += put_skipped_rows(st, skipped_cells);
  if (repaired == 0) return 0;

  checked_again(st, repaired);
  return repaired;
}

int _confirm_taken_amounts(models::Statement& st, const QString& pdf_path, const std::optional<QString>& password,
                           const std::optional<QString>& tesseract_cmd, int dpi, int med, StretchedPages* stretched) {
  std::vector<CellRead> cells = taken_amount_cells_to_read(st, dpi / 72.0);
  if (cells.empty() || cells.size() > SUSPECT_LIMIT) return 0;
  for (CellRead& cell : cells) cell.enlarge = double(AMOUNT_REPAIR_DPI) / dpi;
  if (const auto found = _find_tesseract(tesseract_cmd); found && !found->isEmpty()) set_engine_cmd(*found);
  redraw_under_larger_print(cells, st, pdf_path, password, dpi / 72.0, stretched);
  read_cells_stacked(cells, pdf_path, password, dpi, med, stretched);
  for (const CellRead& cell : cells)
    if (cell.error) std::rethrow_exception(cell.error);
  const auto reads_taken = [&st](const CellRead& cell) {
    return cell.value == field_of(*st.txns[cell.line], cell.col.field);
  };
  // Soft digits among the paper's specks (a page scanned at a low resolution,
  // drawn larger) may read as nothing in grey, where the engine's own
  // threshold takes the specks for ink: those cells are read again in black
  // and white.
  std::vector<CellRead> again;
  for (const CellRead& cell : cells)
    if (!reads_taken(cell)) {
      again.push_back(cell);
      again.back().black_and_white = true;
      again.back().value.reset();
    }
  if (!again.empty()) read_cells_stacked(again, pdf_path, password, dpi, med, stretched);
  int confirmed = 0;
  for (const std::vector<CellRead>* read : {&cells, &again})
    for (const CellRead& cell : *read) {
      if (cell.error) std::rethrow_exception(cell.error);
      if (!reads_taken(cell)) continue;
      StatementTxn& t = *st.txns[cell.line];
      t.note = trimmed_note(t.note->mid(AMOUNT_TAKEN.size()) + REPAIR_REMARK);
      ++confirmed;
    }
  if (confirmed > 0) checked_again(st, confirmed);
  return confirmed;
}

}  // namespace zel::extractor
