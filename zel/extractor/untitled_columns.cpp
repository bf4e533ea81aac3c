/*
 * Finds the columns of a table that prints no heading, from the shape of its rows. Lines that end
 * in three amount cells and begin with one or two dates are grouped by their number of dates, and
 * the largest group is kept. Rows whose amounts don't end at the group's median right edges are
 * then dropped, and the rest are merged into column spans. The balances decide which of the first
 * two amounts is the withdrawal. Fewer than three rows at either stage gives no table.
 */
#include "zel/extractor/untitled_columns.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "zel/extractor/boundaries.h"
#include "zel/parse_utils.h"

namespace zel::extractor {

namespace {

constexpr std::size_t MIN_ROWS = 3;
constexpr std::size_t MAX_DATE_WORDS = 3;  // "05 Apr 2024"
constexpr double EDGE_SLACK = 8.0;         // points an amount's right edge may stray from its column's

struct Span {
  double x0 = 0, x1 = 0;
};

// One table row as its cells print: dates, the narration between, three amounts.
struct RowShape {
  std::size_t line = 0;
  std::vector<Span> dates;
  Span narration;
  std::array<Span, 3> amounts;
  std::array<QString, 3> amount_texts;
};

bool empty_cell(const QString& text) {
  return text == QLatin1String("-") || text == QStringLiteral("–") || text == QStringLiteral("—");
}

// Covers the words from `from` up to but not including `to`; `from` must be a valid index, since
// its word is read first.
Span span_of(const Line& line, std::size_t from, std::size_t to) {
  Span s{line[from].x0, line[from].x1};
  for (std::size_t k = from; k < to; ++k) s.x0 = std::min(s.x0, line[k].x0), s.x1 = std::max(s.x1, line[k].x1);
  return s;
}

// The number of words from `from` that print a date, 0 for none.
std::size_t date_words(const Line& line, std::size_t from, std::size_t limit) {
  QStringList words;
  std::size_t found = 0;
  for (std::size_t k = from; k < limit && k < from + MAX_DATE_WORDS; ++k) {
    words << line[k].text;
    // A failed parse doesn't end the loop, because "05" alone may be no date while "05 Apr 2024"
    // is; the longest run that parses wins.
    if (parse_utils::parse_date(words.join(QLatin1Char(' ')))) found = k - from + 1;
  }
  return found;
}

std::optional<RowShape> shape_of(const Line& line, std::size_t index) {
  const std::size_t n = line.size();
  // The least a row can hold: one date word, one narration word and three amount cells.
  if (n < 5) return std::nullopt;
  RowShape row;
  row.line = index;
  for (std::size_t k = 0; k < 3; ++k) {
    const Word& w = line[n - 3 + k];
    // A dash may stand for either of the first two amounts, but the last cell, the balance, must
    // be an amount.
    if (!is_amount_word(w.text) && !(k < 2 && empty_cell(w.text))) return std::nullopt;
    row.amounts[k] = {w.x0, w.x1};
    row.amount_texts[k] = w.text;
  }
  // Exactly one of the first two cells must be a dash: a row with both filled or both dashed
  // doesn't show which way the money went.
  if (empty_cell(row.amount_texts[0]) == empty_cell(row.amount_texts[1])) return std::nullopt;
  const std::size_t limit = n - 3;
  std::size_t at = 0;
  while (row.dates.size() < 2) {
    const std::size_t taken = date_words(line, at, limit);
    if (!taken) break;
    row.dates.push_back(span_of(line, at, at + taken));
    at += taken;
  }
  // Words must remain between the dates and the amounts, or there is no narration to span.
  if (row.dates.empty() || at >= limit) return std::nullopt;
  row.narration = span_of(line, at, limit);
  return row;
}

// Text that yields no amount counts as zero, so a row's net can be taken without testing for
// dashes.
Decimal amount_of(const QString& text) { return parse_utils::parse_amount(text).first.value_or(Decimal(0)); }

// Votes of consecutive rows for the first amount being the withdrawal (> 0)
// or the deposit (< 0), oldest or newest first alike.
int withdrawal_first(const std::vector<RowShape>& rows) {
  int votes = 0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const RowShape& a = rows[i - 1];
    const RowShape& b = rows[i];
    const Decimal up = amount_of(b.amount_texts[2]) - amount_of(a.amount_texts[2]);
    const Decimal b_net = amount_of(b.amount_texts[1]) - amount_of(b.amount_texts[0]);
    const Decimal a_net = amount_of(a.amount_texts[1]) - amount_of(a.amount_texts[0]);
    // With the oldest first, balances 100 then 70 and a second row of "30 -" give up = -30 and
    // b_net = 0 - 30 = -30: a vote for withdrawal first. With the newest first, the change belongs
    // to the upper row, hence -up against a_net.
    if (up == b_net || -up == a_net) ++votes;
    if (up == -b_net || -up == -a_net) --votes;
  }
  return votes;
}

Column guessed(const char* name, const char* label, const Span& s) {
  return {QLatin1String(name), s.x0, s.x1, QLatin1String(label)};
}

Span widened(const Span& a, const Span& b) { return {std::min(a.x0, b.x0), std::max(a.x1, b.x1)}; }

// Takes the upper middle value of an even count; the list must not be empty.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

std::optional<UntitledTable> _untitled_table(const std::vector<Line>& lines) {
  std::map<std::size_t, std::vector<RowShape>> by_dates;  // number of date cells -> rows
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (std::optional<RowShape> row = shape_of(lines[i], i)) by_dates[row->dates.size()].push_back(std::move(*row));
  // On a tie the group with fewer dates wins, as max_element keeps the first largest and the map
  // is ordered by date count.
  const auto most = std::max_element(by_dates.begin(), by_dates.end(),
                                     [](const auto& a, const auto& b) { return a.second.size() < b.second.size(); });
  if (most == by_dates.end() || most->second.size() < MIN_ROWS) return std::nullopt;
  const std::vector<RowShape>& shaped = most->second;

  // The rows whose amounts end where most rows' do.
  std::array<double, 3> edge{};
  for (std::size_t k = 0; k < 3; ++k) {
    std::vector<double> rights;
    for (const RowShape& r : shaped)
      if (!empty_cell(r.amount_texts[k])) rights.push_back(r.amounts[k].x1);
    // A column holding only dashes has no edge to line up with, so a table with withdrawals alone,
    // say, is not guessed.
    if (rights.empty()) return std::nullopt;
    edge[k] = median(rights);
  }
  std::vector<RowShape> rows;
  for (const RowShape& r : shaped) {
    bool lined_up = true;
    // Dashes are left out, since they need not sit at the right edge where amounts end.
    for (std::size_t k = 0; k < 3; ++k)
      if (!empty_cell(r.amount_texts[k]) && std::abs(r.amounts[k].x1 - edge[k]) > EDGE_SLACK) lined_up = false;
    if (lined_up) rows.push_back(r);
  }
  if (rows.size() < MIN_ROWS) return std::nullopt;

  RowShape all = rows.front();
  for (const RowShape& r : rows) {
    // Safe to index by d: the rows come from one group and so have the same number of dates.
    for (std::size_t d = 0; d < all.dates.size(); ++d) all.dates[d] = widened(all.dates[d], r.dates[d]);
    all.narration = widened(all.narration, r.narration);
    for (std::size_t k = 0; k < 3; ++k) all.amounts[k] = widened(all.amounts[k], r.amounts[k]);
  }
  // Votes that cancel out, or none at all, leave the withdrawal first.
  const bool deposit_first = withdrawal_first(rows) < 0;
  UntitledTable table;
  table.first = rows.front().line;
  table.cols.push_back(guessed("date", "(Date)", all.dates[0]));
  if (all.dates.size() > 1) table.cols.push_back(guessed("value_date", "(Value Date)", all.dates[1]));
  table.cols.push_back(guessed("narration", "(Narration)", all.narration));
  table.cols.push_back(
      guessed(deposit_first ? "credit" : "debit", deposit_first ? "(Deposit)" : "(Withdrawal)", all.amounts[0]));
  table.cols.push_back(
      guessed(deposit_first ? "debit" : "credit", deposit_first ? "(Withdrawal)" : "(Deposit)", all.amounts[1]));
  table.cols.push_back(guessed("balance", "(Balance)", all.amounts[2]));
  return table;
}

}  // namespace zel::extractor
