/*
 * Works out where each table column's cells start and end. _set_boundaries sorts the columns,
 * measures where the amounts under amount headings begin, and turns each neighbouring pair into
 * one shared cut. It then hands the cuts to _refine_boundaries when there are body lines.
 * _body_lines and _gutters are separate helpers over lines of words: one picks out table lines,
 * the other finds empty strips. The amount tests serve both the measuring and the line picking.
 */
#include "zel/extractor/boundaries.h"

#include <algorithm>

#include "zel/extractor/amount_words.h"
#include "zel/extractor/boundary_refine.h"
#include "zel/pycompat/pyre.h"
#include "zel/statement/parse_utils.h"

namespace zel::extractor {

namespace {

constexpr double AMOUNT_REACH_LEFT = 40.0;   // amounts end at most this far left of the heading's end
constexpr double AMOUNT_REACH_RIGHT = 25.0;  // ... and at most this far right of it
constexpr double WRAP_DISTANCE = 22.0;

bool is_amount_col(const Column& c) { return NUMERIC.contains(c.name); }

// AMOUNT_WORD has no room for blanks inside a number, so "1 234.50" is tested as "1234.50".
QString without_blanks(const QString& text) {
  QString out;
  for (QChar c : text)
    if (!c.isSpace()) out += c;
  return out;
}

// Left edge of the amounts printed under each amount column, by position.
std::vector<std::optional<double>> measured_amount_edges(const std::vector<Column>& cols,
                                                         const std::vector<Line>& body) {
  // Holds pointers into body, so body must stay unchanged until the edges are measured.
  std::vector<const Word*> amounts;
  for (const Line& line : body)
    for (const Word& w : line)
      if (is_amount_word(without_blanks(w.text))) amounts.push_back(&w);
  std::vector<std::optional<double>> edges(cols.size());
  for (std::size_t k = 0; k < cols.size(); ++k) {
    const Column& c = cols[k];
    if (!is_amount_col(c)) continue;
    const double next = k + 1 < cols.size() ? cols[k + 1].x0 : OPEN_RIGHT;
    const double hi = std::min(c.x1 + AMOUNT_REACH_RIGHT, next);
    // A heading ending at 400 with the next column starting at 410 takes amounts ending from 360
    // to 410. The smallest x0 wins, so the widest amount sets the edge; with no amounts in reach
    // the edge stays empty.
    for (const Word* w : amounts)
      if (c.x1 - AMOUNT_REACH_LEFT <= w->x1 && w->x1 <= hi)
        edges[k] = edges[k] ? std::min(*edges[k], w->x0) : w->x0;
  }
  return edges;
}

// Text columns are printed left-aligned and amount columns right-aligned.
double cut_between(const Column& a, const Column& b, std::optional<double> b_amounts_left) {
  const bool a_amount = is_amount_col(a);
  const bool b_amount = is_amount_col(b);
  if (a_amount && b_amount) {
    // With a.x1 at 300 the cut is 302, or 300.5 if b's amounts begin at 301.5. A measured edge
    // that would put the cut at or left of 300 is ignored, since it would cut into a's own
    // heading.
    double cut = a.x1 + 2;
    if (b_amounts_left && *b_amounts_left - 1 > a.x1) cut = std::min(cut, *b_amounts_left - 1);
    return cut;
  }
  if (a_amount) return std::max(a.x1 + 2, (a.x1 + b.x0) / 2);
  if (b_amount) {
    // Wide amounts can reach back under a's heading, so the cut may fall left of a.x1, but a keeps
    // at least 10 pt from its x0: with a.x0 at 100 and amounts from 105, the cut is 110, not 104.
    const double cut = b_amounts_left ? *b_amounts_left - 1 : (a.x1 + b.x0) / 2 - 1;
    return std::max(cut, a.x0 + 10);
  }
  return b.x0 - 2;
}

}  // namespace

// Brackets need not pair and commas may stand in any grouping: "1,23,456.00" and "(5.00" match,
// ".50" and "12.5" do not.
const QRegularExpression AMOUNT_WORD = pyre::compile(QStringLiteral(R"(^\+?\(?-?[\d,]*\d\.\d{2}\)?(cr|dr|\((cr|dr)\))?$)"),
                                                     pyre::IGNORECASE);

bool is_amount_word(const QString& text) {
  if (!text.contains(QLatin1Char('.'))) return false;
  // Both branches must give the same answer, so a change to AMOUNT_WORD has to be carried into
  // plain_amount_word.
  return plain_word(text) ? plain_amount_word(text) : pyre::match(AMOUNT_WORD, text).has_value();
}

bool has_two_decimals(const QString& text) {
  // Every line of a page is asked, word by word, many times over: a walk over
  // the characters, where a pattern match would allocate for each answer.
  if (!text.contains(QLatin1Char('.'))) return false;
  const qsizetype n = text.size();
  // Pairing is checked up front because the lambda below reads text[i + 1] after a high surrogate
  // without a bounds check.
  for (qsizetype i = 0; i < n; ++i) {
    if (!text[i].isSurrogate()) continue;
    if (!text[i].isHighSurrogate() || i + 1 == n || !text[i + 1].isLowSurrogate()) return false;
    ++i;
  }
  // The character at i (a surrogate pair as one), and where the next begins.
  const auto at = [&text, n](qsizetype i, qsizetype* next) -> char32_t {
    if (i >= n) {
      *next = n;
      return 0;
    }
    if (text[i].isHighSurrogate()) {
      *next = i + 2;
      return QChar::surrogateToUcs4(text[i], text[i + 1]);
    }
    *next = i + 1;
    return text[i].unicode();
  };
  bool digit_before = false;  // the run of digits and commas just before holds a digit
  for (qsizetype i = 0, next = 0; i < n; i = next) {
    const char32_t c = at(i, &next);
    if (c == U'.' && digit_before) {
      // Past the end the lambda yields 0, which is no digit, so "12.5" fails here without reading
      // beyond the text.
      qsizetype after = 0, last = 0;
      if (QChar::isDigit(at(next, &after)) && QChar::isDigit(at(after, &last))) return true;
    }
    if (QChar::isDigit(c))
      digit_before = true;
    else if (c != U',')
      digit_before = false;
  }
  return false;
}

void _set_boundaries(std::vector<Column>& cols, const std::vector<Line>& body, const std::vector<VRule>& rules,
                     bool page_rules_ok) {
  // Must come first: the cuts and the measured edges both take cols[k + 1] as the neighbour to the
  // right.
  std::stable_sort(cols.begin(), cols.end(), [](const Column& a, const Column& b) { return a.x0 < b.x0; });
  const std::vector<std::optional<double>> amounts_left =
      body.empty() ? std::vector<std::optional<double>>(cols.size()) : measured_amount_edges(cols, body);
  for (std::size_t k = 0; k + 1 < cols.size(); ++k) {
    const double cut = cut_between(cols[k], cols[k + 1], amounts_left[k + 1]);
    cols[k].right = cut;
    cols[k + 1].left = cut;
  }
  if (!cols.empty()) {
    cols.front().left = OPEN_LEFT;
    cols.back().right = OPEN_RIGHT;
  }
  if (!body.empty()) _refine_boundaries(cols, body, rules, page_rules_ok);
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
      // The gap is measured from the last kept line, not the last dated one, so after a dated line
      // at y 100, wrapped lines at 115 and 130 stay and one at 153 ends the run. Nothing more is
      // kept until the next date or amount.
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
  // Sorting by left edge lets one sweep find the gaps. For 0..100 and words at 10-30, 20-50 and
  // 70-110, the gutters are 0-10 and 50-70.
  std::sort(extents.begin(), extents.end());
  std::vector<std::pair<double, double>> gutters;
  double cur = lo;
  for (const auto& [x0, x1] : extents) {
    if (x0 > cur) gutters.emplace_back(cur, x0);
    // The maximum keeps a short word lying inside a longer one's extent from pulling the edge back
    // and opening a false gutter.
    cur = std::max(cur, x1);
  }
  if (cur < hi) gutters.emplace_back(cur, hi);
  return gutters;
}

}  // namespace zel::extractor
