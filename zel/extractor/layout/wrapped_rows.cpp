#include "zel/extractor/layout/wrapped_rows.h"

#include <algorithm>
#include <cmath>

#include "zel/extractor/layout/amount_words.h"
#include "zel/statement/parse_utils.h"

namespace zel::extractor {

namespace {

// Points between the starts of a dated line and of its tail: both stand at
// the margin the word processor set.
constexpr double SAME_START = 3.0;

// The number of amounts the line prints, when it prints nothing else (side
// marks of their own, and "-" for an empty cell, apart); 0 otherwise.
std::size_t amounts_only(const Line& line) {
  std::size_t amounts = 0;
  for (const Word& w : line) {
    if (is_amount_word(w.text))
      ++amounts;
    else if (!(amounts && lone_side_mark(w.text)) && w.text != QLatin1String("-"))
      return 0;
  }
  return is_amount_word(line.back().text) || lone_side_mark(line.back().text) ? amounts : 0;
}

}  // namespace

bool _opens_wrapped_row(const Line& line) {
  return std::none_of(line.begin(), line.end(), [](const Word& w) { return is_amount_word(w.text); }) &&
         parse_utils::find_date_prefix(_line_text(line)).first.has_value();
}

std::vector<std::size_t> _wrapped_tails(const std::vector<Line>& lines, bool continued) {
  std::vector<std::size_t> tails;
  bool beside_a_balance = false;
  if (continued && !lines.empty() && !lines.front().empty() && amounts_only(lines.front())) {
    tails.push_back(0);
    beside_a_balance = true;
  }
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const Line& line = lines[i];
    const Line& above = lines[i - 1];
    if (line.empty() || above.empty() || std::abs(line.front().x0 - above.front().x0) > SAME_START) continue;
    const std::size_t amounts = amounts_only(line);
    if (!amounts || !_opens_wrapped_row(above)) continue;
    tails.push_back(i);
    beside_a_balance |= amounts > 1;
  }
  if (!beside_a_balance) tails.clear();
  return tails;
}

std::vector<Line> _rejoin_tails(const std::vector<Line>& lines, const std::vector<std::size_t>& tails,
                                double right) {
  std::vector<Line> out;
  out.reserve(lines.size() - tails.size());
  auto tail = tails.begin();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (tail == tails.end() || *tail != i) {
      out.push_back(lines[i]);
      continue;
    }
    ++tail;
    const Line& amounts = lines[i];
    // The balance is the last amount, its side mark of its own after it.
    auto balance = std::find_if(amounts.rbegin(), amounts.rend(), [](const Word& w) { return is_amount_word(w.text); });
    const double shift = right - balance->x1;
    Line& joined = i == 0 ? out.emplace_back() : out.back();
    for (const Word& w : amounts) {
      Word moved = w;
      moved.x0 += shift;
      moved.x1 += shift;
      joined.push_back(std::move(moved));
    }
  }
  return out;
}

}  // namespace zel::extractor
