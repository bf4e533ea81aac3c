#include "zel/extractor/layout/column_refit.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>

#include "zel/extractor/layout/amount_words.h"
#include "zel/statement/parse_utils.h"

namespace zel::extractor {

namespace {

// The stretches and moves tried: a picture from 0.6 to 1.6 times the size of
// the page the columns came from, 2 % apart; moved up to 250 points, 2 apart.
constexpr double LEAST_SCALE = 0.6, MOST_SCALE = 1.6, SCALE_STEP = 1.02;
constexpr double MOST_SHIFT = 250, SHIFT_STEP = 2;
// Too few lines to tell a fit by; and what a fit must gain over the columns as
// they stand: a quarter more lines, two at least.
constexpr int FEWEST_LINES = 3;
constexpr double GAIN_SHARE = 0.25;
constexpr int LEAST_GAIN = 2;
// How far (points) a mark's distance from the cuts of its cell counts, when
// fits of as many lines are told apart by how squarely their marks sit.
constexpr double MARGIN_CAP = 20;
constexpr qsizetype DATE_WORDS = 3;  // "05 Apr 2024"

// Where a dated line prints its dates and its amounts (word centres).
struct Marks {
  std::vector<double> dates;
  std::vector<double> amounts;
};

// The number of words from `from` on that print a date, 0 for none.
std::size_t date_words(const Line& line, std::size_t from) {
  QStringList words;
  std::size_t found = 0;
  for (std::size_t k = from; k < line.size() && words.size() < DATE_WORDS; ++k) {
    words << line[k].text;
    if (parse_utils::parse_date(words.join(QLatin1Char(' ')), true)) found = k - from + 1;
  }
  return found;
}

double centre(const Line& line, std::size_t from, std::size_t count) {
  return (line[from].x0 + line[from + count - 1].x1) / 2;
}

std::optional<Marks> marks_of(const Line& line) {
  Marks marks;
  std::size_t at = 0;
  for (int dates = 0; dates < 2 && at < line.size(); ++dates) {
    const std::size_t taken = date_words(line, at);
    if (!taken) break;
    marks.dates.push_back(centre(line, at, taken));
    at += taken;
  }
  if (marks.dates.empty()) return std::nullopt;
  for (; at < line.size(); ++at)
    if (is_amount_word(line[at].text)) marks.amounts.push_back(line[at].xc());
  if (marks.amounts.empty()) return std::nullopt;
  return marks;
}

// The columns as a reading looks them up: their cuts in order, and for each
// what a dated line may put in it.
struct Cuts {
  std::vector<double> lefts;  // ascending; column k ends where column k + 1 begins
  std::vector<double> rights;
  std::vector<QString> names;
  bool has_balance = false, has_moved = false;

  explicit Cuts(std::vector<Column> cols) {
    std::sort(cols.begin(), cols.end(), [](const Column& a, const Column& b) { return a.left < b.left; });
    for (const Column& c : cols) {
      lefts.push_back(c.left);
      rights.push_back(c.right);
      names.push_back(c.name);
      has_balance |= c.name == QLatin1String("balance");
      has_moved |= NUMERIC.count(c.name) && c.name != QLatin1String("balance");
    }
  }

  // The column holding x, if any.
  std::optional<std::size_t> at(double x) const {
    const auto it = std::upper_bound(lefts.begin(), lefts.end(), x);
    if (it == lefts.begin()) return std::nullopt;
    const std::size_t k = std::size_t(it - lefts.begin()) - 1;
    if (x >= rights[k]) return std::nullopt;
    return k;
  }
};

// How squarely a mark at x sits in column k: its distance from the nearer cut, capped.
double margin(const Cuts& cuts, std::size_t k, double x) {
  return std::min({MARGIN_CAP, x - cuts.lefts[k], cuts.rights[k] - x});
}

// Whether the line's marks, their page moved back by the fit (x becomes
// (x - shift) / scale), fall into its cells as a table line's do; margin
// adds how squarely they sit.
bool fits(const Cuts& cuts, const Marks& marks, double scale, double shift, double& squarely) {
  double sum = 0;
  const auto place = [&](double x) {
    const double back = (x - shift) / scale;
    const std::optional<std::size_t> k = cuts.at(back);
    if (k) sum += margin(cuts, *k, back) * scale;
    return k;
  };
  for (std::size_t d = 0; d < marks.dates.size(); ++d) {
    const std::optional<std::size_t> k = place(marks.dates[d]);
    if (!k) return false;
    const QString& name = cuts.names[*k];
    if (d == 0 ? name != QLatin1String("date") : name != QLatin1String("value_date") && name != QLatin1String("date"))
      return false;
  }
  std::vector<const QString*> taken;
  bool balance = false, moved = false;
  for (double x : marks.amounts) {
    const std::optional<std::size_t> k = place(x);
    if (!k || !NUMERIC.count(cuts.names[*k])) return false;
    const QString* name = &cuts.names[*k];
    if (std::any_of(taken.begin(), taken.end(), [&](const QString* t) { return *t == *name; })) return false;
    taken.push_back(name);
    (*name == QLatin1String("balance") ? balance : moved) = true;
  }
  if ((cuts.has_balance && !balance) || (cuts.has_moved && !moved)) return false;
  squarely += sum;
  return true;
}

int fitting(const Cuts& cuts, const std::vector<Marks>& lines, double scale, double shift, double& squarely) {
  int n = 0;
  for (const Marks& m : lines) n += fits(cuts, m, scale, shift, squarely);
  return n;
}

double moved(double cut, double scale, double shift) {
  return cut <= OPEN_LEFT || cut >= OPEN_RIGHT ? cut : scale * cut + shift;
}

}  // namespace

std::vector<Column> _refit_columns(const std::vector<Column>& cols, const std::vector<Line>& lines) {
  std::vector<Marks> dated;
  for (const Line& line : lines)
    if (std::optional<Marks> m = marks_of(line)) dated.push_back(std::move(*m));
  if (int(dated.size()) < FEWEST_LINES) return cols;
  const Cuts cuts(cols);
  double squarely = 0;
  const int standing = fitting(cuts, dated, 1.0, 0.0, squarely);
  const int wanted = std::max(standing + LEAST_GAIN, int(std::ceil(standing * (1 + GAIN_SHARE))));
  // Lines as they stand fitting all but one: nothing to gain.
  if (wanted > int(dated.size())) return cols;

  int best = standing;
  double best_squarely = -1, best_scale = 1, best_shift = 0;
  for (double scale = LEAST_SCALE; scale <= MOST_SCALE; scale *= SCALE_STEP)
    for (double shift = -MOST_SHIFT; shift <= MOST_SHIFT; shift += SHIFT_STEP) {
      double sq = 0;
      const int n = fitting(cuts, dated, scale, shift, sq);
      if (n > best || (n == best && sq > best_squarely)) {
        best = n;
        best_squarely = sq;
        best_scale = scale;
        best_shift = shift;
      }
    }
  if (best < wanted) return cols;
  std::vector<Column> out = cols;
  for (Column& c : out) {
    c.left = moved(c.left, best_scale, best_shift);
    c.right = moved(c.right, best_scale, best_shift);
    c.x0 = moved(c.x0, best_scale, best_shift);
    c.x1 = moved(c.x1, best_scale, best_shift);
  }
  return out;
}

}  // namespace zel::extractor
