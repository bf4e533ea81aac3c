#include "zel/extractor/layout/heading_search.h"

#include <QStringList>
#include <algorithm>
#include <set>

#include "zel/extractor/layout/amount_words.h"
#include "zel/extractor/layout/heading.h"
#include "zel/extractor/layout/heading_columns.h"
#include "zel/extractor/layout/missing_columns.h"
#include "zel/extractor/layout/schedule_kinds.h"
#include "zel/pycompat/pyre.h"

namespace zel::extractor {

namespace {

constexpr double MERGE_DISTANCE = 16.0;
// Titles wrapped under their first words may stand as far below them as a
// table's rows stand apart, this many times the height of their letters.
constexpr double WRAPPED_TITLES_DISTANCE = 2.5;
constexpr std::size_t MIN_HEADING_WORDS = 3;
// A heading names a date and at least one other field, each in a column of
// its own; the columns it may gain while being judged are added only beside
// two columns it named already.
constexpr std::size_t MIN_HEADING_LABELS = 2;
// The lines below a heading without a date title that are searched for its
// dates: past a title's far line, a brought-forward row and narrations
// wrapped over several lines.
constexpr std::size_t DATE_SEARCH_LINES = 12;
constexpr int MIN_TITLE_WORDS = 2;

struct Candidate {
  std::vector<Column> cols;
  std::size_t last = 0;
  int score = 0;
  int unnamed = 0;  // columns whose label names no field
};

// Two lines read as one heading when that names more fields, or as many
// with fewer labels left unnamed ("Closing" over "Balance").
bool better(const Candidate& pair, const Candidate& line) {
  return pair.score > line.score || (pair.score == line.score && pair.unnamed < line.unnamed);
}

QStringList names_of(const std::vector<Column>& cols) {
  QStringList names;
  for (const Column& c : cols) names << c.name;
  return names;
}

bool has(const std::vector<Column>& cols, const char* name) {
  return std::any_of(cols.begin(), cols.end(), [name](const Column& c) { return c.name == QLatin1String(name); });
}

int distinct_names(const std::vector<Column>& cols) {
  const QStringList names = names_of(cols);
  return int(std::set<QString>(names.begin(), names.end()).size());
}

// The columns the words name as a heading line's labels, a value date
// standing for a missing transaction date; absent when they name fewer than two.
std::optional<std::vector<Column>> labelled_columns(const std::vector<Word>& words) {
  if (words.size() < MIN_HEADING_WORDS) return std::nullopt;
  for (const Word& w : words)
    if (has_two_decimals(w.text)) return std::nullopt;
  // Most lines of a page are printed as one label (narration lines wrapped
  // under their date line, page furniture): no heading, and cheap to tell.
  std::optional<std::vector<Column>> labelled = _build_columns_of_labels(words, MIN_HEADING_LABELS);
  if (!labelled) return std::nullopt;
  std::vector<Column> cols = std::move(*labelled);
  if (!has(cols, "date")) {
    const auto value_date = std::find_if(cols.begin(), cols.end(),
                                         [](const Column& c) { return c.name == QLatin1String("value_date"); });
    if (value_date != cols.end()) value_date->name = QStringLiteral("date");
  }
  _infer_missing_amount_col(cols);
  return cols;
}

// A heading without a date column that names a balance and a debit or credit
// column: its date column is found in the rows below it.
bool dated_from_rows_below(const std::vector<Column>& cols) {
  return !has(cols, "date") && (has(cols, "credit") || has(cols, "debit")) && has(cols, "balance");
}

bool repeats_an_amount(const QStringList& names) {
  for (const char* amount : {"amount", "debit", "credit", "balance"})
    if (names.count(QLatin1String(amount)) >= 2) return true;
  return false;
}

// The line below holds only the wrapped ends of the titles above it
// ("Transaction" over "Date"): words without a digit, each under a word of
// the line above, within a few letter heights of it.
bool wraps_titles(const Line& above, const Line& below) {
  double height = 0;
  for (const Word& w : above) height = std::max(height, w.bottom - w.top);
  if (_line_y(below) - _line_y(above) >= WRAPPED_TITLES_DISTANCE * height) return false;
  return std::all_of(below.begin(), below.end(), [&above](const Word& w) {
    const bool digit = std::any_of(w.text.begin(), w.text.end(), [](QChar c) { return c.isDigit(); });
    return !digit && std::any_of(above.begin(), above.end(), [&w](const Word& t) {
      return std::min(t.x1, w.x1) > std::max(t.x0, w.x0);
    });
  });
}

std::optional<Candidate> heading_test(const std::vector<Word>& words, const std::vector<Line>& lines,
                                      std::size_t last) {
  std::optional<std::vector<Column>> labelled = labelled_columns(words);
  if (!labelled) return std::nullopt;
  std::vector<Column> cols = std::move(*labelled);
  const std::size_t from = std::min(last + 1, lines.size());
  const std::span<const Line> below(lines.data() + from, std::min(DATE_SEARCH_LINES, lines.size() - from));
  // Titles that go on over the line below are named by it, not by the rows.
  if (last + 1 >= lines.size() || !wraps_titles(lines[last], lines[last + 1]))
    _infer_amount_cols_from_rows(cols, below);
  if (dated_from_rows_below(cols)) {
    _infer_missing_date_col(cols, std::vector<Line>(below.begin(), below.end()));
    if (has(cols, "date")) _infer_missing_amount_col(cols, true);
  }

  const QStringList names = names_of(cols);
  if (repeats_an_amount(names)) return std::nullopt;
  if (!has(cols, "date") || !(_money_ok(names) || schedule_kind(names))) return std::nullopt;
  const int score = distinct_names(cols);
  const int unnamed = int(names.count(QLatin1String("other")));
  return Candidate{std::move(cols), last, score, unnamed};
}

}  // namespace

bool _heading_awaiting_its_rows(const std::vector<Word>& words) {
  const std::optional<std::vector<Column>> cols = labelled_columns(words);
  return cols && dated_from_rows_below(*cols) && !repeats_an_amount(names_of(*cols));
}

std::optional<HeaderFound> _try_header(const std::vector<Line>& lines, std::size_t i) {
  std::optional<Candidate> best = heading_test(lines[i], lines, i);
  bool merged = false;
  if (i + 1 < lines.size() &&
      (_line_y(lines[i + 1]) - _line_y(lines[i]) < MERGE_DISTANCE || wraps_titles(lines[i], lines[i + 1]))) {
    std::vector<Word> words = lines[i];
    words.insert(words.end(), lines[i + 1].begin(), lines[i + 1].end());
    std::optional<Candidate> pair = heading_test(words, lines, i + 1);
    if (pair && (!best || better(*pair, *best))) {
      best = std::move(pair);
      merged = true;
    }
  }
  if (!best || (merged && !_retitles_date(lines, i, best->cols) && _no_merge(lines, i, best->score)))
    return std::nullopt;
  return HeaderFound{std::move(best->cols), best->last};
}

bool _retitles_date(const std::vector<Line>& lines, std::size_t i, const std::vector<Column>& merged) {
  const auto date_of = [](const std::vector<Column>& cols) {
    return std::find_if(cols.begin(), cols.end(), [](const Column& c) { return c.name == QLatin1String("date"); });
  };
  const std::optional<HeaderFound> below = _try_header({lines[i + 1]}, 0);
  if (!below) return false;
  const auto mine = date_of(merged), theirs = date_of(below->cols);
  if (mine == merged.end() || theirs == below->cols.end()) return false;
  return std::min(mine->x1, theirs->x1) <= std::max(mine->x0, theirs->x0);
}

bool _no_merge(const std::vector<Line>& lines, std::size_t i, int merged_score) {
  static const QRegularExpression two_letters = pyre::compile(QStringLiteral("[A-Za-z]{2}"));
  if (_try_header({lines[i]}, 0)) return false;
  const auto lettered = std::count_if(lines[i].begin(), lines[i].end(),
                                      [](const Word& w) { return pyre::search(two_letters, w.text).has_value(); });
  if (lettered < MIN_TITLE_WORDS) return false;
  const std::optional<HeaderFound> below = _try_header({lines[i + 1]}, 0);
  return below && distinct_names(below->cols) >= merged_score;
}

std::vector<HeadingEntry> _page_headings(const std::vector<Line>& lines) {
  std::vector<HeadingEntry> heads;
  std::size_t i = 0;
  while (i < lines.size()) {
    if (std::optional<HeaderFound> found = _try_header(lines, i)) {
      heads.push_back({i, std::move(found->cols), found->last + 1});
      i = found->last + 1;
    } else {
      ++i;
    }
  }
  return heads;
}

}  // namespace zel::extractor
