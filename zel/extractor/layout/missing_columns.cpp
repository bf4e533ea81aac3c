#include "zel/extractor/layout/missing_columns.h"

#include <algorithm>
#include <optional>

#include "zel/extractor/layout/amount_words.h"
#include "zel/pycompat/pyre.h"
#include "zel/statement/parse_utils.h"

namespace zel::extractor {

namespace {

constexpr double DATE_PAST_TABLE_START = 4.0;
constexpr std::size_t MIN_DATE_WORDS = 2;
constexpr double GUESSED_GAP = 4.0;
constexpr double MIN_GUESSED_WIDTH = 30.0;
constexpr double MIN_ROOM = 10.0;
constexpr int MIN_PROVING_ROWS = 2;

bool unclassified(const Column& c) { return c.name.isEmpty() || c.name == QLatin1String("other"); }

std::vector<Column>::iterator first_named(std::vector<Column>& cols, const char* name) {
  return std::find_if(cols.begin(), cols.end(), [name](const Column& c) { return c.name == QLatin1String(name); });
}

// The only unclassified column wholly within lo..hi, or none when there are
// none or several.
Column* only_unclassified_within(std::vector<Column>& cols, double lo, double hi, std::size_t* count) {
  Column* found = nullptr;
  *count = 0;
  for (Column& c : cols)
    if (unclassified(c) && lo <= c.x0 && c.x1 <= hi) {
      ++*count;
      found = &c;
    }
  return *count == 1 ? found : nullptr;
}

// Where a line's date is printed when a serial number may come before it and
// the date may take up to three words ("02 Apr 2022").
struct PrintedDate {
  double x0 = 0, x1 = 0;
  std::optional<std::pair<double, double>> serial;  // the serial number before it, left and right
};

std::optional<PrintedDate> date_after_serial(const Line& line) {
  static const QRegularExpression serial = pyre::compile(QStringLiteral(R"(\d{1,4}\.?)"));
  constexpr std::size_t MOST_DATE_WORDS = 3;
  std::vector<const Word*> words;
  for (const Word& w : line) words.push_back(&w);
  std::stable_sort(words.begin(), words.end(), [](const Word* a, const Word* b) { return a->x0 < b->x0; });
  for (std::size_t from : {std::size_t(0), std::size_t(1)}) {
    if (from == 1 && (words.empty() || !pyre::fullmatch(serial, words.front()->text))) break;
    QStringList texts;
    for (std::size_t k = from; k < words.size() && k < from + MOST_DATE_WORDS; ++k) {
      texts << words[k]->text;
      if (pyre::fullmatch(parse_utils::DATE_TOKEN, texts.join(QLatin1Char(' '))))
        return PrintedDate{words[from]->x0, words[k]->x1,
                           from == 1 ? std::optional(std::make_pair(words[0]->x0, words[0]->x1)) : std::nullopt};
    }
  }
  return std::nullopt;
}

// The span from left to right that so_far and more cover together.
std::pair<double, double> widened(const std::optional<std::pair<double, double>>& so_far,
                                  std::pair<double, double> more) {
  return so_far ? std::make_pair(std::min(so_far->first, more.first), std::max(so_far->second, more.second)) : more;
}

// A run of dates left of the narration heading in a table with a serial
// column, under a heading not known as a date ("Transaction" beside "Transaction
// Details"): that heading's column, or a new one, becomes the date column. A
// serial heading printed faint ("#") may be lost to OCR: dates each after a
// serial number that no heading stands over show the serial column as well,
// and the serial numbers are given a column of their own, so that none is
// read as the day of the date beside it.
void infer_date_col_before_narration(std::vector<Column>& cols, const std::vector<Line>& below) {
  const auto narration = first_named(cols, "narration");
  if (narration == cols.end()) return;
  const bool serial_column = first_named(cols, "serial") != cols.end();
  double table_start = narration->x0;
  for (const Column& c : cols) table_start = std::min(table_start, c.x0);
  const auto after_unheaded_serial = [&](const PrintedDate& d) { return d.serial && d.serial->second <= table_start; };
  const double narration_x0 = narration->x0;
  std::optional<std::pair<double, double>> span, serials;
  std::size_t dates = 0;
  std::size_t amount_lines = 0;
  for (const Line& line : below) {
    if (has_two_decimals(_line_text(line))) ++amount_lines;
    const std::optional<PrintedDate> date = date_after_serial(line);
    if (!date || date->x1 > narration_x0 + DATE_PAST_TABLE_START) continue;
    if (!serial_column && !after_unheaded_serial(*date)) continue;
    ++dates;
    span = widened(span, {date->x0, date->x1});
    if (date->serial) serials = widened(serials, *date->serial);
  }
  if (dates < MIN_DATE_WORDS || 2 * dates < amount_lines) return;
  const auto dated = std::find_if(cols.begin(), cols.end(), [&](const Column& c) {
    return unclassified(c) && c.x0 < span->second && c.x1 > span->first && c.x1 <= narration_x0;
  });
  if (dated != cols.end())
    dated->name = QStringLiteral("date");
  else
    cols.insert(cols.begin(), Column{QStringLiteral("date"), span->first, span->second, QStringLiteral("(Date)")});
  if (!serial_column && serials)
    cols.insert(cols.begin(), Column{QStringLiteral("serial"), serials->first, serials->second, QStringLiteral("(#)")});
}

// The rows below a heading as the amounts they print in the given columns
// (left to right): each amount word that ends right of the first column's
// title goes to the column nearest it, a side mark after it counted in.
using RowAmounts = std::vector<std::optional<Decimal>>;

std::vector<RowAmounts> amounts_by_column(const std::vector<const Column*>& columns, std::span<const Line> below) {
  const auto distance = [](const Column& c, const Word& w) { return std::max({0.0, c.x0 - w.x1, w.x0 - c.x1}); };
  std::vector<RowAmounts> rows;
  for (const Line& line : below) {
    RowAmounts row(columns.size());
    bool any = false;
    for (std::size_t k = 0; k < line.size(); ++k) {
      if (line[k].x1 < columns.front()->x0 || !is_amount_word(line[k].text)) continue;
      QString text = line[k].text;
      if (k + 1 < line.size() && lone_side_mark(line[k + 1].text)) text += QLatin1Char(' ') + line[k + 1].text;
      const auto [value, side] = parse_utils::parse_amount(text);
      if (!value) continue;
      std::size_t nearest = 0;
      for (std::size_t c = 1; c < columns.size(); ++c)
        if (distance(*columns[c], line[k]) < distance(*columns[nearest], line[k])) nearest = c;
      row[nearest] = side == QLatin1String("DR") ? -*value : *value;
      any = true;
    }
    if (any) rows.push_back(std::move(row));
  }
  return rows;
}

// How row i's amount moved the balance, told by a neighbouring row holding
// the balance before it (the row above when listed oldest first, the row below
// when newest first): +1 in, -1 out, 0 when neither tells.
int moved_by(const Decimal& amount, const std::vector<RowAmounts>& rows, std::size_t i, std::size_t balance) {
  for (const std::size_t j : {i - 1, i + 1}) {
    if (j >= rows.size() || !rows[i][balance] || !rows[j][balance]) continue;
    const Decimal change = *rows[i][balance] - *rows[j][balance];
    if (change == amount) return 1;
    if (change == -amount) return -1;
  }
  return 0;
}

// The two amount columns before a balance, one of them at least named
// nothing: the one whose amounts the balance falls by is the withdrawal. A
// named one the rows contradict leaves both as they are.
void sides_by_balance(Column& first, Column& second, const Column& balance, std::span<const Line> below) {
  const std::vector<RowAmounts> rows = amounts_by_column({&first, &second, &balance}, below);
  int first_out = 0, first_in = 0;  // rows showing the first column's amounts as withdrawals, as deposits
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i][0].has_value() == rows[i][1].has_value()) continue;
    const bool in_first = rows[i][0].has_value();
    const int moved = moved_by(in_first ? *rows[i][0] : *rows[i][1], rows, i, 2);
    if (moved != 0) ++((moved < 0) == in_first ? first_out : first_in);
  }
  if (first_out + first_in < MIN_PROVING_ROWS || (first_out && first_in)) return;
  const QString first_side = QLatin1String(first_out ? "debit" : "credit");
  const QString second_side = QLatin1String(first_out ? "credit" : "debit");
  if ((!unclassified(first) && first.name != first_side) || (!unclassified(second) && second.name != second_side))
    return;
  first.name = first_side;
  second.name = second_side;
}

// Beside a withdrawal and a deposit, the column named nothing right of both
// whose numbers move by their amounts is the balance.
void balance_by_amounts(const Column& debit, const Column& credit, Column& candidate, std::span<const Line> below) {
  const std::vector<RowAmounts> rows = amounts_by_column({&debit, &credit, &candidate}, below);
  int proving = 0, against = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i][2] || rows[i][0].has_value() == rows[i][1].has_value()) continue;
    const int moved = moved_by(rows[i][0] ? *rows[i][0] : *rows[i][1], rows, i, 2);
    if (moved != 0) ++(moved == (rows[i][0] ? -1 : 1) ? proving : against);
  }
  if (proving >= MIN_PROVING_ROWS && against == 0) candidate.name = QStringLiteral("balance");
}

}  // namespace

void _infer_amount_cols_from_rows(std::vector<Column>& cols, std::span<const Line> below) {
  if (first_named(cols, "amount") != cols.end()) return;
  std::vector<Column*> in_order;
  for (Column& c : cols) in_order.push_back(&c);
  std::stable_sort(in_order.begin(), in_order.end(), [](const Column* a, const Column* b) { return a->x0 < b->x0; });
  const auto at = [&in_order](const char* name) {
    return std::find_if(in_order.begin(), in_order.end(),
                        [name](const Column* c) { return c->name == QLatin1String(name); });
  };
  const auto balance = at("balance"), debit = at("debit"), credit = at("credit");
  const auto side_or_unnamed = [](const Column* c) {
    return unclassified(*c) || c->name == QLatin1String("debit") || c->name == QLatin1String("credit");
  };
  if (balance != in_order.end()) {
    // The two columns right before the balance.
    if (balance - in_order.begin() < 2) return;
    Column& first = **(balance - 2);
    Column& second = **(balance - 1);
    if (side_or_unnamed(&first) && side_or_unnamed(&second) && (unclassified(first) || unclassified(second)))
      sides_by_balance(first, second, **balance, below);
  } else if (debit != in_order.end() && credit != in_order.end()) {
    // The column right after both.
    const auto after = std::max(debit, credit) + 1;
    if (after != in_order.end() && unclassified(**after)) balance_by_amounts(**debit, **credit, **after, below);
  }
}

void _infer_missing_date_col(std::vector<Column>& cols, const std::vector<Line>& below) {
  // The table starts at its first named column: a title no field names may
  // stand over the dates themselves ("Transaction", its "Date" printed far below).
  double table_start = 0;
  bool named = false;
  for (const Column& c : cols)
    if (!unclassified(c)) {
      table_start = named ? std::min(table_start, c.x0) : c.x0;
      named = true;
    }
  std::vector<const Word*> dates;
  std::size_t amount_lines = 0;
  for (const Line& line : below) {
    if (has_two_decimals(_line_text(line))) ++amount_lines;
    if (line.empty()) continue;
    const Word& first =
        *std::min_element(line.begin(), line.end(), [](const Word& a, const Word& b) { return a.x0 < b.x0; });
    if (pyre::fullmatch(parse_utils::DATE_TOKEN, first.text.trimmed()) &&
        first.x1 <= table_start + DATE_PAST_TABLE_START)
      dates.push_back(&first);
  }
  if (dates.size() < MIN_DATE_WORDS || 2 * dates.size() < amount_lines) {
    infer_date_col_before_narration(cols, below);
    return;
  }
  Column date{QStringLiteral("date"), dates.front()->x0, dates.front()->x1, QStringLiteral("(Date)")};
  for (const Word* w : dates) {
    date.x0 = std::min(date.x0, w->x0);
    date.x1 = std::max(date.x1, w->x1);
  }
  for (Column& c : cols)
    if (unclassified(c) && c.x0 < date.x1 && c.x1 > date.x0) {
      c.name = date.name;
      return;
    }
  cols.insert(cols.begin(), date);
}

void _infer_missing_amount_col(std::vector<Column>& cols, bool synthesize) {
  const auto balance_it = first_named(cols, "balance");
  if (balance_it == cols.end()) return;
  const double balance_x0 = balance_it->x0;
  const auto debit_it = first_named(cols, "debit");
  const auto credit_it = first_named(cols, "credit");
  std::size_t count = 0;

  if (debit_it != cols.end() && credit_it == cols.end()) {
    if (Column* c = only_unclassified_within(cols, debit_it->x1, balance_x0, &count))
      c->name = QStringLiteral("credit");
    return;
  }
  if (credit_it == cols.end() || debit_it != cols.end()) return;

  const Column credit = *credit_it;
  double last_known = -1;
  for (const Column& c : cols)
    if (!unclassified(c) && c.x1 <= credit.x0) last_known = std::max(last_known, c.x1);
  Column* candidate = only_unclassified_within(cols, last_known, credit.x0, &count);
  if (candidate && credit.x0 < balance_x0) {
    candidate->name = QStringLiteral("debit");
    return;
  }
  if (!synthesize || count != 0 || credit.x0 >= balance_x0) return;

  std::optional<double> previous_edge;
  for (const Column& c : cols)
    if (c.x1 <= credit.x0) previous_edge = std::max(previous_edge.value_or(c.x1), c.x1);
  const double width = std::max(credit.x1 - credit.x0, MIN_GUESSED_WIDTH);
  const double right = credit.x0 - GUESSED_GAP;
  double left = right - width;
  if (previous_edge) left = std::max(*previous_edge + GUESSED_GAP, right - width);
  if (right - left < MIN_ROOM) return;
  const Column guessed{QStringLiteral("debit"), left, right, QStringLiteral("(Withdrawals)")};
  cols.insert(first_named(cols, "credit"), guessed);
}

}  // namespace zel::extractor
