#include "zel/extractor/layout/boundary_refine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "zel/extractor/layout/amount_words.h"
#include "zel/pycompat/pyre.h"
#include "zel/statement/parse_utils.h"

namespace zel::extractor {

namespace {

constexpr double TEXT_LIMIT_MARGIN = 2.0;
constexpr double BORDER_ALONGSIDE = 20.0;  // a border runs alongside more than this much of the data
constexpr std::size_t MIN_UNPLACED_BORDERS = 3;
constexpr double STRADDLE = 0.5;
constexpr double MIN_STRIP = 2.0;
constexpr double WRAP_DISTANCE = 22.0;

struct Span {
  double top = 0;
  double bottom = 0;
};

Span data_span(const std::vector<Line>& lines) {
  Span s{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (const Line& line : lines)
    for (const Word& w : line) {
      s.top = std::min(s.top, w.top);
      s.bottom = std::max(s.bottom, w.bottom);
    }
  return s;
}

std::vector<double> border_positions(const std::vector<VRule>& rules, const Span& data, bool page_rules_ok) {
  const double needed = std::min(BORDER_ALONGSIDE, (data.bottom - data.top) / 2);
  std::vector<double> xs;
  for (const VRule& r : rules)
    if (std::min(r.bottom, data.bottom) - std::max(r.top, data.top) > needed) xs.push_back(r.x);
  if (xs.empty() && page_rules_ok && rules.size() >= MIN_UNPLACED_BORDERS)
    for (const VRule& r : rules) xs.push_back(r.x);
  return xs;
}

// A word runs through the cut, or sits on the cut's side away from the heading
// its left edge lines up with.
bool data_contradicts(const std::vector<Line>& lines, const Column& a, const Column& b, double cut, double lo,
                      double hi) {
  for (const Line& line : lines)
    for (const Word& w : line) {
      if (w.x0 < cut - STRADDLE && w.x1 > cut + STRADDLE) return true;
      const double xc = w.xc();
      if (xc <= lo || xc >= hi) continue;
      const bool left_by_position = xc < cut;
      const bool left_by_alignment = std::abs(w.x0 - a.x0) < std::abs(w.x0 - b.x0);
      if (left_by_position != left_by_alignment) return true;
    }
  return false;
}

// Middle of the widest empty strip of at least MIN_STRIP between lo and hi; of
// equally wide strips the one nearest the cut, then the leftmost.
std::optional<double> widest_strip_middle(const std::vector<Line>& lines, double lo, double hi, double cut) {
  std::optional<double> best_middle;
  double best_width = 0;
  for (const auto& [x0, x1] : _gutters(lines, lo, hi)) {
    const double width = x1 - x0;
    if (width < MIN_STRIP) continue;
    const double middle = (x0 + x1) / 2;
    if (!best_middle || width > best_width ||
        (width == best_width && std::abs(middle - cut) < std::abs(*best_middle - cut))) {
      best_middle = middle;
      best_width = width;
    }
  }
  return best_middle;
}

bool date_column(const Column& c) { return c.name == QLatin1String("date") || c.name == QLatin1String("value_date"); }

// Dates printed left of their heading fall on the near side of the cut to a
// serial or unnamed column before them. A word that is a whole date belongs
// to the date column: the cut moves to just before the first such date, when
// that cuts through no other word of the rows those dates open (the summary
// lines printed under a table's last row run across its columns).
std::optional<double> cut_before_dates(const std::vector<Line>& lines, const Column& a, const Column& b, double cut) {
  if (!date_column(b) || (a.name != QLatin1String("serial") && a.name != QLatin1String("other"))) return std::nullopt;
  std::optional<double> first_date;
  std::size_t first_row = lines.size(), last_row = 0;
  for (std::size_t i = 0; i < lines.size(); ++i)
    for (const Word& w : lines[i])
      if (w.xc() < cut && w.x0 > a.x0 && parse_utils::parse_date(w.text)) {
        first_date = std::min(first_date.value_or(w.x0), w.x0);
        first_row = std::min(first_row, i);
        last_row = i;
      }
  if (!first_date) return std::nullopt;
  const double new_cut = *first_date - STRADDLE;
  for (std::size_t i = first_row; i <= last_row; ++i)
    for (const Word& w : lines[i])
      if (w.x0 < new_cut && w.x1 > new_cut) return std::nullopt;
  return new_cut;
}

}  // namespace

void _refine_boundaries(std::vector<Column>& cols, const std::vector<Line>& body, const std::vector<VRule>& rules,
                        bool page_rules_ok) {
  std::optional<double> text_limit;
  for (const Column& c : cols)
    if (NUMERIC.contains(c.name)) text_limit = std::min(text_limit.value_or(c.x0), c.x0);
  if (text_limit) *text_limit -= TEXT_LIMIT_MARGIN;
  const std::vector<Line> lines = _body_lines(body, text_limit);
  if (lines.empty()) return;
  const std::vector<double> borders = border_positions(rules, data_span(lines), page_rules_ok);

  for (std::size_t k = 0; k + 1 < cols.size(); ++k) {
    Column& a = cols[k];
    Column& b = cols[k + 1];
    const double cut = a.right;
    const double lo = (a.x0 + a.x1) / 2;
    const double hi = (b.x0 + b.x1) / 2;
    std::optional<double> new_cut;
    for (double x : borders)
      if (x > lo && x < hi && (!new_cut || std::abs(x - cut) < std::abs(*new_cut - cut))) new_cut = x;
    if (!new_cut) new_cut = cut_before_dates(lines, a, b, cut);
    if (!new_cut && data_contradicts(lines, a, b, cut, lo, hi)) new_cut = widest_strip_middle(lines, lo, hi, cut);
    if (!new_cut) continue;
    a.right = *new_cut;
    b.left = *new_cut;
  }
}

std::vector<Line> _body_lines(const std::vector<Line>& body, std::optional<double> text_limit) {
  std::vector<Line> kept;
  bool keep = false;
  std::optional<double> last_y;
  for (const Line& line : body) {
    const QString text = _line_text(line);
    const double y = _line_y(line);
    const bool has_date_or_amount =
        has_two_decimals(text) || pyre::search(parse_utils::DATE_TOKEN, text);
    if (has_date_or_amount) {
      keep = true;
    } else if (keep && last_y && y - *last_y > WRAP_DISTANCE) {
      keep = false;
    } else if (keep && text_limit) {
      double right = line.front().x1;
      for (const Word& w : line) right = std::max(right, w.x1);
      if (right > *text_limit) keep = false;
    }
    if (keep) {
      kept.push_back(line);
      last_y = y;
    }
  }
  return kept;
}

std::vector<std::pair<double, double>> _gutters(const std::vector<Line>& lines, double lo, double hi) {
  std::vector<std::pair<double, double>> extents;
  for (const Line& line : lines)
    for (const Word& w : line)
      if (w.x1 > lo && w.x0 < hi) extents.emplace_back(w.x0, w.x1);
  std::sort(extents.begin(), extents.end());
  std::vector<std::pair<double, double>> gutters;
  double cur = lo;
  for (const auto& [x0, x1] : extents) {
    if (x0 > cur) gutters.emplace_back(cur, x0);
    cur = std::max(cur, x1);
  }
  if (cur < hi) gutters.emplace_back(cur, hi);
  return gutters;
}

}  // namespace zel::extractor
