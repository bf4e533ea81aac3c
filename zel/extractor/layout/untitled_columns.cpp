#include "zel/extractor/layout/untitled_columns.h"

#include <QStringList>
#include <algorithm>
#include <map>

#include "zel/extractor/layout/amount_words.h"
#include "zel/statement/parse_utils.h"

namespace zel::extractor {

namespace {

constexpr std::size_t MIN_ROWS = 3;
constexpr std::size_t MAX_DATE_WORDS = 3;  // "05 Apr 2024"
constexpr double MIN_COLUMN_GAP = 20.0;    // points between the right edges of two amount columns

struct Span {
  double x0 = 0, x1 = 0;
};

// One table row as its cells print: dates, the narration between, the
// amount that moved (with the "-" of the empty side when it is in the text),
// and the balance.
struct RowShape {
  std::size_t line = 0;
  std::vector<Span> dates;
  Span narration;
  Span moved;
  QString moved_text;
  std::optional<Span> dash;
  Span balance;
  QString balance_text;
};

bool empty_cell(const QString& text) {
  return text == QLatin1String("-") || text == QStringLiteral("–") || text == QStringLiteral("—");
}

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
    if (parse_utils::parse_date(words.join(QLatin1Char(' ')))) found = k - from + 1;
  }
  return found;
}

std::optional<RowShape> shape_of(const Line& line, std::size_t index) {
  // The balance's side mark may be a word of its own after it ("12,345.00 Cr").
  const bool marked = line.size() >= 5 && lone_side_mark(line.back().text);
  const std::size_t n = marked ? line.size() - 1 : line.size();
  if (n < 4 || !is_amount_word(line[n - 1].text)) return std::nullopt;
  RowShape row;
  row.line = index;
  row.balance = {line[n - 1].x0, line.back().x1};
  row.balance_text = marked ? line[n - 1].text + QLatin1Char(' ') + line.back().text : line[n - 1].text;
  // Before the balance: the amount that moved, and maybe the other side's "-" on either side of it.
  std::size_t limit = n - 1;
  for (int cells = 0; cells < 2 && limit > 0; ++cells) {
    const Word& w = line[limit - 1];
    if (empty_cell(w.text) && !row.dash) {
      row.dash = Span{w.x0, w.x1};
    } else if (is_amount_word(w.text) && row.moved_text.isEmpty()) {
      row.moved = {w.x0, w.x1};
      row.moved_text = w.text;
    } else {
      break;
    }
    --limit;
  }
  if (row.moved_text.isEmpty()) return std::nullopt;
  std::size_t at = 0;
  while (row.dates.size() < 2) {
    const std::size_t taken = date_words(line, at, limit);
    if (!taken) break;
    row.dates.push_back(span_of(line, at, at + taken));
    at += taken;
  }
  if (row.dates.empty() || at >= limit) return std::nullopt;
  row.narration = span_of(line, at, limit);
  return row;
}

Decimal amount_of(const QString& text) { return parse_utils::parse_amount(text).first.value_or(Decimal(0)); }

// A balance printed "Dr" is overdrawn.
Decimal balance_of(const QString& text) {
  const auto [value, side] = parse_utils::parse_amount(text);
  return side == QLatin1String("DR") ? -value.value_or(Decimal(0)) : value.value_or(Decimal(0));
}

// How row r's amount moved the balance, told by the row holding the balance
// before it (the row above when listed oldest first, the row below when newest
// first): +1 when it went in, -1 when it went out, 0 when they do not tell.
int direction(const RowShape& r, const RowShape& before) {
  const Decimal moved = amount_of(r.moved_text);
  const Decimal change = balance_of(r.balance_text) - balance_of(before.balance_text);
  if (change == moved) return 1;
  if (change == -moved) return -1;
  return 0;
}

Column guessed(const char* name, const char* label, const Span& s) {
  return {QLatin1String(name), s.x0, s.x1, QLatin1String(label)};
}

Span widened(const Span& a, const Span& b) { return {std::min(a.x0, b.x0), std::max(a.x1, b.x1)}; }

// The two amount columns before the balance, as right edges of the amounts
// and dashes printed in them: the widest gap between the edges parts them.
std::optional<double> parting_edge(const std::vector<RowShape>& rows) {
  std::vector<double> edges;
  for (const RowShape& r : rows) {
    edges.push_back(r.moved.x1);
    if (r.dash) edges.push_back(r.dash->x1);
  }
  std::sort(edges.begin(), edges.end());
  double gap = 0, at = 0;
  for (std::size_t i = 1; i < edges.size(); ++i)
    if (edges[i] - edges[i - 1] > gap) gap = edges[i] - edges[i - 1], at = (edges[i] + edges[i - 1]) / 2;
  if (gap < MIN_COLUMN_GAP) return std::nullopt;
  return at;
}

}  // namespace

std::optional<UntitledTable> _untitled_table(const std::vector<Line>& lines) {
  std::map<std::size_t, std::vector<RowShape>> by_dates;  // number of date cells -> rows
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (std::optional<RowShape> row = shape_of(lines[i], i)) by_dates[row->dates.size()].push_back(std::move(*row));
  const auto most = std::max_element(by_dates.begin(), by_dates.end(),
                                     [](const auto& a, const auto& b) { return a.second.size() < b.second.size(); });
  if (most == by_dates.end() || most->second.size() < MIN_ROWS) return std::nullopt;
  const std::vector<RowShape>& rows = most->second;
  const std::optional<double> parting = parting_edge(rows);
  if (!parting) return std::nullopt;

  // The amounts left of the parting are the first column's; the balances say which side it is.
  RowShape all = rows.front();
  std::optional<Span> first, second, first_dashes, second_dashes;
  const auto widen = [](std::optional<Span>& side, const Span& s) { side = side ? widened(*side, s) : s; };
  int first_is_withdrawal = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const RowShape& r = rows[i];
    for (std::size_t d = 0; d < all.dates.size(); ++d) all.dates[d] = widened(all.dates[d], r.dates[d]);
    all.narration = widened(all.narration, r.narration);
    all.balance = widened(all.balance, r.balance);
    const bool in_first = r.moved.x1 < *parting;
    widen(in_first ? first : second, r.moved);
    if (r.dash) widen(r.dash->x1 < *parting ? first_dashes : second_dashes, *r.dash);
    // Whichever way the rows are listed, only the neighbour holding the balance before tells.
    if (i > 0) first_is_withdrawal -= (in_first ? 1 : -1) * direction(r, rows[i - 1]);
    if (i + 1 < rows.size()) first_is_withdrawal -= (in_first ? 1 : -1) * direction(r, rows[i + 1]);
  }
  // A page of withdrawals only (or deposits only) shows the other column by its dashes alone.
  if (!first) first = first_dashes;
  if (!second) second = second_dashes;
  if (!first || !second) return std::nullopt;
  const bool deposit_first = first_is_withdrawal < 0;
  UntitledTable table;
  table.first = rows.front().line;
  table.cols.push_back(guessed("date", "(Date)", all.dates[0]));
  if (all.dates.size() > 1) table.cols.push_back(guessed("value_date", "(Value Date)", all.dates[1]));
  table.cols.push_back(guessed("narration", "(Narration)", all.narration));
  table.cols.push_back(
      guessed(deposit_first ? "credit" : "debit", deposit_first ? "(Deposit)" : "(Withdrawal)", *first));
  table.cols.push_back(
      guessed(deposit_first ? "debit" : "credit", deposit_first ? "(Withdrawal)" : "(Deposit)", *second));
  table.cols.push_back(guessed("balance", "(Balance)", all.balance));
  return table;
}

}  // namespace zel::extractor
