#include "zel/extractor/pass/row_walker.h"

#include <algorithm>
#include <set>
#include <string>

#include "zel/extractor/layout/amount_words.h"
#include "zel/extractor/layout/cells.h"
#include "zel/extractor/layout/line_position.h"
#include "zel/extractor/layout/page_number_words.h"
#include "zel/extractor/layout/wrapped_cells.h"
#include "zel/extractor/pass/page_foot.h"
#include "zel/pycompat/pyre.h"
#include "zel/statement/parse_utils.h"

namespace zel::extractor {

namespace {

// A print date and time standing alone on a line.
const QRegularExpression& date_time_only() {
  static const QRegularExpression re =
      pyre::compile(QStringLiteral(R"(\s*\d{1,2}[-/.]\d{1,2}[-/.]\d{2,4}\s+\d{1,2}[:.]\d{2}([:.]\d{2})?\s*)"));
  return re;
}

const QRegularExpression& rule_of_dashes() {
  static const QRegularExpression re = pyre::compile(QStringLiteral(R"([-=_*~.\s]{10,})"));
  return re;
}

const QRegularExpression& bracketed() {
  static const QRegularExpression re = pyre::compile(QStringLiteral(R"(\(\s*[^()]+\s*\))"));
  return re;
}

// A date cell holding the day and month only, its year wrapped onto the next
// text line of the cell ("2 Jun" over "2021", "28-Apr-" over "2021").
const QRegularExpression& day_and_month() {
  static const QRegularExpression re = pyre::compile(
      QStringLiteral(R"(\d{1,2}[\s\-/.]?(jan|feb|mar|apr|may|jun|jul|aug|sep|sept|oct|nov|dec)[a-z]*[\s\-/.,]?)"),
      pyre::IGNORECASE);
  return re;
}

const QRegularExpression& year_alone() {
  static const QRegularExpression re = pyre::compile(QStringLiteral(R"(\d{4})"));
  return re;
}

// Marks OCR leaves around a date cell (table borders, dots, quotes).
const QString DATE_CELL_NOISE = QStringLiteral(" .,:;'\"~-_|");

QString strip_chars(const QString& text, const QString& chars) {
  qsizetype b = 0, e = text.size();
  while (b < e && chars.contains(text[b])) ++b;
  while (e > b && chars.contains(text[e - 1])) --e;
  return text.mid(b, e - b);
}

QString cell_text(const CellMap& cells, const char* field) {
  const auto it = cells.find(field);
  if (it == cells.end() || !it->is_string()) return {};
  return QString::fromStdString(it->get<std::string>());
}

// Looks at the cells the line has, not at every field asked about: a line
// fills a few of them.
bool any_amount(const CellMap& cells, const std::vector<std::string>& fields) {
  for (const auto& [key, value] : cells.items()) {
    if (!value.is_string() || std::find(fields.begin(), fields.end(), key) == fields.end()) continue;
    QString t = QString::fromStdString(value.get<std::string>());
    t.remove(QLatin1Char(' '));
    if (is_amount_word(t)) return true;
  }
  return false;
}

const std::vector<std::string>& all_amount_fields() {
  static const std::vector<std::string> fields = [] {
    std::vector<std::string> out;
    for (const std::set<QString>* names : {&NUMERIC, &SCHED_NUM})
      for (const QString& name : *names) out.push_back(name.toStdString());
    return out;
  }();
  return fields;
}

const std::vector<std::string> TXN_AMOUNT_FIELDS = {"debit", "credit", "amount"};

// The date cells of `cells` that hold a day and month only take the year that
// stands alone in the same cell of the next line; returns the fields whose
// year was taken.
// The day and month of a date cell that lacks its year, else empty.
QString day_and_month_cell(const CellMap& cells, const char* field, bool ocr) {
  QString text = cell_text(cells, field).trimmed();
  if (ocr) text = strip_chars(parse_utils::ocr_fix_date(text), DATE_CELL_NOISE);
  // The month's name holds letters: a cell without any is no such date.
  const bool lettered = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
  return lettered && pyre::fullmatch(day_and_month(), text) ? text : QString();
}

std::vector<const char*> join_wrapped_years(CellMap& cells, const CellMap& next, bool ocr) {
  std::vector<const char*> taken;
  for (const char* field : {"date", "value_date"}) {
    const QString text = day_and_month_cell(cells, field, ocr);
    const QString year = cell_text(next, field).trimmed();
    if (text.isEmpty() || !pyre::fullmatch(year_alone(), year)) continue;
    const QChar end = text.back();
    const bool separated = end == u'-' || end == u'/' || end == u'.' || end == u',';
    cells[field] = (text + (separated ? QString() : QStringLiteral(" ")) + year).toStdString();
    taken.push_back(field);
  }
  return taken;
}

bool all_cells_empty(const CellMap& cells) {
  for (const auto& [key, value] : cells.items())
    if (value.is_string() && !QString::fromStdString(value.get<std::string>()).trimmed().isEmpty()) return false;
  return true;
}

double height(const Line& line) {
  const models::Box b = _line_box(line);
  return b.bottom - b.top;
}

bool holds_digit(const Line& line) {
  return std::any_of(line.begin(), line.end(), [](const Word& w) {
    return std::any_of(w.text.begin(), w.text.end(), [](QChar c) { return c.isDigit(); });
  });
}

// The line right under the heading that names its columns further in
// smaller type ("Day/Night" under "Date"), closer to the titles than to the
// rows: no narration carried over from the page before.
bool sub_titles(const std::vector<Line>& lines, std::size_t heading, std::size_t i) {
  if (i + 1 >= lines.size() || holds_digit(lines[i])) return false;
  const double mine = height(lines[i]);
  const double to_heading = _line_box(lines[i]).top - _line_box(lines[heading]).bottom;
  const double to_rows = _line_box(lines[i + 1]).top - _line_box(lines[i]).bottom;
  return mine < SMALLER_TYPE * height(lines[heading]) && mine < SMALLER_TYPE * height(lines[i + 1]) &&
         to_heading < to_rows;
}

// A line printing a date in its date cell and nothing else.
bool lone_date(const CellMap& cells, const QString& date, bool ocr) {
  if (date.trimmed().isEmpty() || !parse_utils::parse_date(date, ocr)) return false;
  for (const auto& [key, value] : cells.items())
    if (key != "date" && value.is_string() && !QString::fromStdString(value.get<std::string>()).trimmed().isEmpty())
      return false;
  return true;
}

// The line's cell of the date field holds a date.
bool dated_in(const CellMap& cells, const char* field, bool ocr) {
  const QString date = cell_text(cells, field).trimmed();
  return !date.isEmpty() && parse_utils::parse_date(date, ocr);
}

// A line that prints its own date and an amount, and no value date.
bool dated_amounts(const CellMap& cells, bool ocr) {
  return dated_in(cells, "date", ocr) && any_amount(cells, TXN_AMOUNT_FIELDS) &&
         cell_text(cells, "value_date").trimmed().isEmpty();
}

// A line of the table: a date in one of its date cells and an amount that moved.
bool table_row(const CellMap& cells, bool ocr) {
  return any_amount(cells, TXN_AMOUNT_FIELDS) && (dated_in(cells, "date", ocr) || dated_in(cells, "value_date", ocr));
}

// A date cell without its year, dated within the statement period printed
// on the pages read so far.
std::optional<QDate> date_without_year(PassState& ps, const QString& cell) {
  if (!_month_and_day(cell)) return std::nullopt;
  if (!ps.period && !ps.full_text_parts.isEmpty()) ps.period = _printed_period(ps.full_text_parts.back());
  if (!ps.period) return std::nullopt;
  return _date_in_period(cell, *ps.period);
}

// A stamp or mark in the margin beside the date column reads as words of
// the date cell before the date: the date is the cell's last words, where
// they start with a day of two digits or a year (a mark may hide the first
// digit of a day printed with one).
std::optional<QDate> date_after_marks(const QString& cell) {
  static const QRegularExpression whole_day = pyre::compile(QStringLiteral(R"(^(\d{2}|\d{4})\D)"));
  const QStringList words = cell.split(u' ', Qt::SkipEmptyParts);
  for (qsizetype k = 1; k < words.size(); ++k) {
    const QString rest = strip_chars(words.mid(k).join(u' '), DATE_CELL_NOISE);
    if (!pyre::search(whole_day, rest)) continue;
    if (const std::optional<QDate> d = parse_utils::parse_date(rest, true)) return d;
  }
  return std::nullopt;
}

// A date cell that prints words before its date: a serial number in a
// serial column without a title of its own, or one whose title runs into the
// date's, so that the two columns read as one. The line's date is the first
// that starts a later word of the cell.
std::optional<QDate> date_after_words(const QString& cell) {
  const QStringList words = cell.split(u' ', Qt::SkipEmptyParts);
  for (qsizetype k = 1; k < words.size(); ++k)
    if (const std::optional<QDate> d = parse_utils::find_date_prefix(words.mid(k).join(u' ')).first) return d;
  return std::nullopt;
}

// What OCR put in a date cell is a date's print, read or not, when it holds
// a digit: words there without one are a heading's or a footer's.
bool date_print(const QString& cell) {
  return std::any_of(cell.begin(), cell.end(), [](QChar c) { return c.isDigit(); });
}

// Whether a cell of `fields` holds a figure, in whatever form the bank
// prints it: whole rupees bare ("19000"), paise without their last zero.
bool any_figure(const CellMap& cells, const std::vector<std::string>& fields, bool ocr) {
  for (const std::string& field : fields)
    if (parse_utils::parse_amount(cell_text(cells, field.c_str()), ocr).first) return true;
  return false;
}

// A scanned line whose date cell holds a date's print the engine misread,
// beside a figure in an amount cell and one in its balance cell, is a
// printed line of its own, whatever form its figures take: taken as the
// line above's wrapped narration, its amount and balance would be lost.
bool misread_dated_line(const CellMap& cells, const QString& date_cell) {
  return date_print(date_cell) && any_figure(cells, TXN_AMOUNT_FIELDS, true) && any_figure(cells, {"balance"}, true);
}

bool closing_row(const QString& text) {
  static const QRegularExpression closing = pyre::compile(QStringLiteral(R"(\bclosing\s+bal)"), pyre::IGNORECASE);
  return closing.match(text).hasMatch();
}

bool well_formed_balance(const CellMap& cells, bool ocr) {
  static const QRegularExpression separator = pyre::compile(QStringLiteral(R"(\d[.,]\d)"));
  const QString balance = cell_text(cells, "balance");
  return parse_utils::parse_amount(balance, ocr).first && pyre::search(separator, balance);
}

// A text line that dates itself or prints its own balance is a line of its
// own: what its amount cells hold is no tail of the amounts above it, though
// whole rupees printed without paise look cut short. On a scan a lost
// decimal point cuts an amount short too, and the engine may put the rest of
// its digits on a line of their own; but a scanned line that dates itself
// and prints an amount is a line of its own there too: two digits in its
// balance cell are its own balance, a zero printed ".00" read without its
// point.
bool line_of_its_own(const CellMap& cells, bool ocr) {
  QString date = cell_text(cells, "date").trimmed();
  if (ocr) date = strip_chars(parse_utils::ocr_fix_date(date), DATE_CELL_NOISE);
  const bool dated = !date.isEmpty() && parse_utils::parse_date(date, ocr);
  if (ocr) return dated && any_amount(cells, TXN_AMOUNT_FIELDS);
  return dated || well_formed_balance(cells, false);
}

bool starts_with_value_date(const CellMap& cells, const QString& text) {
  const QString value_date = cell_text(cells, "value_date").trimmed();
  return !value_date.isEmpty() && text.startsWith(value_date);
}

// A dated row that prints a balance and nothing moved: the opening or the
// closing balance, which waits for no amount.
bool balance_row(const QString& text) {
  return found(OPENING_ROW, text) || found(SKIP_ROW, text) || closing_row(text);
}

// The last dated line still waits for the amounts of the line of `cells`:
// corporate prints put the date (and a type code) on one text line and the
// amounts below it, with the narration, a long balance's digits sometimes
// left on the date line and its side below. Such amounts are that line's,
// not a line of its own. A dated line that printed a balance takes no line
// that prints a balance of its own: it was a line without an amount.
bool awaiting_amounts(const PassState& ps, const CellMap& cells, bool ocr) {
  for (auto it = ps.raw_rows.rbegin(); it != ps.raw_rows.rend(); ++it) {
    const RowRecord& row = **it;
    if (any_amount(row.cells, TXN_AMOUNT_FIELDS)) return false;
    const bool balance = !cell_text(row.cells, "balance").trimmed().isEmpty();
    if (row.kind != QLatin1String("new")) {
      if (balance) return false;
      continue;
    }
    if (!balance) return true;
    return !balance_row(row.text) && !parse_utils::parse_amount(cell_text(cells, "balance"), ocr).first;
  }
  return false;
}

}  // namespace

bool _walk_segment(PassState& ps, const std::vector<Line>& lines, const Segment& seg, const HRules& hrules,
                   const QString& source, int page) {
  const std::vector<Column>& cols = seg.cols;
  bool seen_row_on_page = false;
  std::vector<KeptLine> kept;
  std::optional<int> hband;
  if (seg.page_header_found && seg.begin > 0) hband = _band(lines[seg.begin - 1], hrules);
  const bool is_ocr = source == QLatin1String("ocr");
  // OCR of a page drawn as shapes reads its words from the letters drawn
  // there: a blank cell is as blank as on a text page.
  const bool blanks_hold = !is_ocr || ps.st.vector_pages.count(page);
  const bool names_value_date =
      std::any_of(cols.begin(), cols.end(), [](const Column& c) { return c.name == QLatin1String("value_date"); });
  const int nb = int(hrules.size());

  // Under a closing-balance row the day's lines have ended: an undated row of
  // amounts there is the statement's totals, not one more line of that day.
  bool closed = false;

  // The cells of the line at `years_line` that the line above took: a wrapped year, the end of a date or of an amount.
  std::size_t years_line = lines.size();
  std::vector<const char*> years_taken;

  for (std::size_t i = seg.begin; i < seg.end && i < lines.size(); ++i) {
    const std::optional<Line> without_page_number = _without_page_number(lines[i]);
    const Line& line = without_page_number ? *without_page_number : lines[i];
    if (line.empty()) continue;
    const QString text = _line_text(line);

    // A web address in a narration leaves its line a row of the table: a
    // stamp prints no date in a date column beside an amount.
    const bool stamp = found(PRINT_STAMP, text) && !_starts_in_col(line, cols, QStringLiteral("narration")) &&
                       !(seen_row_on_page && pyre::fullmatch(date_time_only(), text) &&
                         !_starts_before_col_end(line, cols, QStringLiteral("date"))) &&
                       !table_row(_split(line, cols), is_ocr);
    if (stamp) {
      if (seen_row_on_page) break;
      continue;
    }
    // A rule is drawn with marks and blanks alone: a line that starts with a letter or digit is none.
    if (!text.isEmpty() && !text.front().isLetterOrNumber() && pyre::fullmatch(rule_of_dashes(), text)) continue;
    if (found(FOOTER_STOP, text) && !parse_utils::find_date_prefix(text).first) {
      if (seen_row_on_page) return true;
      if (seg.page_header_found) break;
      continue;
    }

    if (i == seg.begin && seg.page_header_found && seg.begin > 0 && sub_titles(lines, seg.begin - 1, i)) continue;
    if (seen_row_on_page && _page_foot_starts(lines, i, seg.end, kept, cols)) break;

    CellMap cells = _split(line, cols);
    if (years_line == i) {
      for (const char* field : years_taken) cells.erase(field);
      if (all_cells_empty(cells)) continue;
    }
    const bool has_next = i + 1 < seg.end && i + 1 < lines.size();
    if (has_next && !day_and_month_cell(cells, "date", is_ocr).isEmpty()) {
      years_taken = join_wrapped_years(cells, _split(lines[i + 1], cols), is_ocr);
      years_line = i + 1;
    }
    if (has_next && _amount_cut_short(cells)) {
      const CellMap next = _split(lines[i + 1], cols);
      // Shapes spelt where they are drawn lose no decimal point: a dated
      // line there is a line of its own, as on a text page.
      const std::vector<const char*> tails =
          line_of_its_own(next, !blanks_hold) ? std::vector<const char*>() : _join_wrapped_amounts(cells, next);
      if (years_line != i + 1) years_taken.clear();
      years_taken.insert(years_taken.end(), tails.begin(), tails.end());
      years_line = i + 1;
    }
    QString dcell = cell_text(cells, "date");
    if (is_ocr && !dcell.isEmpty()) {
      dcell = strip_chars(parse_utils::ocr_fix_date(dcell), DATE_CELL_NOISE);
      cells["date"] = dcell.toStdString();
    }
    // Under a heading that names a value date, a cell that stacks the two
    // dates prints one on a text line of its own, nearer to the line of the
    // amounts than to the line on its other side: the value date of that
    // line, above or below it, no line itself.
    bool stacked_above_its_line = false;
    if (names_value_date && lone_date(cells, dcell, is_ocr)) {
      const RowRecord* last = ps.raw_rows.empty() ? nullptr : ps.raw_rows.back().get();
      const models::Box mine = _line_box(line);
      const double to_last = last && last->page == page && last->box ? mine.top - last->box->bottom : 1e9;
      const double to_next = has_next ? _line_box(lines[i + 1]).top - mine.bottom : 1e9;
      const bool under_its_line = to_last < to_next && last->kind == QLatin1String("new") &&
                                  dated_amounts(last->cells, is_ocr);
      stacked_above_its_line = to_next < to_last && dated_amounts(_split(lines[i + 1], cols), is_ocr);
      if (under_its_line || stacked_above_its_line) {
        cells["value_date"] = dcell.toStdString();
        cells.erase("date");
        dcell.clear();
      }
    }
    const QString dtrim = dcell.trimmed();
    if (!dcell.isEmpty() && pyre::fullmatch(bracketed(), dtrim) && !has_amount_cells(cells)) {
      const QString printed = cell_text(cells, "value_date");
      cells["value_date"] = (printed.isEmpty() ? dtrim.mid(1, dtrim.size() - 2).trimmed() : printed).toStdString();
      cells.erase("date");
      dcell.clear();
    }

    // Date cells whose end the next line holds take it, marked as taken there.
    const auto take_wrapped_dates = [&] {
      const std::vector<const char*> tails = _join_wrapped_dates(cells, _split(lines[i + 1], cols), is_ocr);
      if (tails.empty()) return false;
      if (years_line != i + 1) years_taken.clear();
      years_taken.insert(years_taken.end(), tails.begin(), tails.end());
      years_line = i + 1;
      return true;
    };
    std::optional<QDate> d;
    if (!dcell.isEmpty()) {
      if (has_next && _date_cut_at_century(cells) && take_wrapped_dates()) dcell = cell_text(cells, "date");
      d = parse_utils::parse_date(dcell, is_ocr);
      // A cell cut inside its year ("07/Jul/202" over "5") starts with a date
      // of the wrong year: the rest of the year in the cell below comes first.
      if (!d && has_next && take_wrapped_dates()) d = parse_utils::parse_date(cell_text(cells, "date"), is_ocr);
      if (!d) d = parse_utils::find_date_prefix(dcell).first;
      if (!d) d = date_without_year(ps, dtrim);
      if (!d) d = is_ocr ? date_after_marks(dcell) : date_after_words(dcell);
    }
    // A date printed once for all the lines of its day. On a scan the blank
    // cell may instead be a date the engine dropped, which nothing on the page
    // tells apart, so the line taking the date above is left for review there;
    // on any page read by OCR, so is a line under a date print it did not read.
    // There an amount whose point the engine lost ("3,665.15" read 366515)
    // beside a balance printed in full still makes a line of its own: taken
    // in by the line above, both lines' figures would be lost in one.
    const bool awaiting = !d && awaiting_amounts(ps, cells, is_ocr);
    const bool of_the_day_above = !d && dtrim.isEmpty() && ps.last_date && !closed && !awaiting &&
                                  (any_amount(cells, TXN_AMOUNT_FIELDS) ||
                                   (is_ocr && any_figure(cells, TXN_AMOUNT_FIELDS, true))) &&
                                  well_formed_balance(cells, is_ocr);
    // A line without a date cell that starts with a date is a line of its own,
    // unless the line above waits for its amounts: then that date is the
    // value date printed at the start of the amounts' line. On a text page
    // a value date dates no line of the day above: where the transaction
    // date is printed once for its day's lines, the value date starts the
    // others.
    if (!d && !awaiting && !cells.contains("date") && any_amount(cells, all_amount_fields()) &&
        !(of_the_day_above && !is_ocr && starts_with_value_date(cells, text)))
      d = parse_utils::find_date_prefix(is_ocr ? parse_utils::ocr_fix_date(text) : text).first;
    QString guess;
    if (!d && of_the_day_above) {
      d = ps.last_date;
      if (!blanks_hold || ps.date_print_unread) guess = QStringLiteral("date not read");
    }

    if (!d && is_ocr && !closed &&
        ((any_amount(cells, TXN_AMOUNT_FIELDS) && !cell_text(cells, "balance").isEmpty()) ||
         misread_dated_line(cells, dtrim)) &&
        ps.last_date && !awaiting) {
      const QString vtext = cell_text(cells, "value_date");
      const std::optional<QDate> vd = vtext.isEmpty() ? std::nullopt : parse_utils::parse_date(vtext, true);
      if (vd) {
        d = vd;
        guess = QStringLiteral("value date used");
      } else {
        d = ps.last_date;
        guess = QStringLiteral("date not read");
      }
    }

    const bool is_new = d.has_value();
    if (is_new) ps.last_date = d;
    if (closing_row(text))
      closed = true;
    else if (d && guess.isEmpty() && !dtrim.isEmpty())
      closed = false;
    const std::optional<int> band = _band(line, hrules);
    // The amounts the page before's last dated line waits for are that line's, not the page's furniture.
    const bool junk = !is_new && !seen_row_on_page && !seg.page_header_found &&
                      !(awaiting && any_amount(cells, all_amount_fields()));
    const bool outside = band && (*band == 0 || *band == nb || (hband && *band <= *hband));
    if (junk && !band) continue;
    if (is_ocr && !junk && date_print(dtrim) && (!d || !guess.isEmpty()))
      ps.date_print_unread = true;
    else if (d && guess.isEmpty() && !of_the_day_above)
      ps.date_print_unread = false;

    auto r = std::make_shared<RowRecord>();
    r->kind = is_new ? QStringLiteral("new") : QStringLiteral("cont");
    r->band = band;
    r->nb = nb;
    r->outside = outside;
    r->junk = junk;
    r->date = d;
    r->cells = std::move(cells);
    r->text = text;
    r->page = page;
    r->source = source;
    r->guess = guess;
    r->lead = stacked_above_its_line;
    r->box = _line_box(line);
    kept.push_back({*r->box, is_new});
    r->conf.reserve(line.size());
    for (const Word& w : line) r->conf.push_back(w.conf);
    r->nconf = _col_conf(line, cols, QStringLiteral("narration"));
    ps.raw_rows.push_back(std::move(r));
    if (is_new) seen_row_on_page = true;
  }
  return false;
}

void _mark_undated_page(std::vector<std::shared_ptr<RowRecord>>& rows, std::size_t from) {
  const auto dated_by_above = [](const RowRecord& r) {
    return r.kind != QLatin1String("new") ||
           (r.guess.isEmpty() && cell(r, "date").trimmed().isEmpty() && cell(r, "value_date").trimmed().isEmpty() &&
            !parse_utils::find_date_prefix(r.text).first);
  };
  const auto first_line = std::find_if(rows.begin() + std::ptrdiff_t(from), rows.end(),
                                       [](const auto& r) { return r->kind == QLatin1String("new"); });
  if (first_line == rows.end() ||
      !std::all_of(rows.begin() + std::ptrdiff_t(from), rows.end(), [&](const auto& r) { return dated_by_above(*r); }))
    return;
  for (auto it = first_line; it != rows.end(); ++it)
    if ((*it)->kind == QLatin1String("new")) (*it)->guess = QStringLiteral("date not read");
}

}  // namespace zel::extractor
