/*
 * Turns the edges drawn on a page into table borders and places text lines between them. The page
 * functions fetch the edges and pass them to the _of_edges functions, which filter them by
 * orientation and length. Horizontal borders come out in ascending order, which the binary search
 * in _band relies on.
 */
#include "zel/extractor/layout/rules.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <utility>

namespace zel::extractor {

namespace {

constexpr double MIN_VRULE_HEIGHT = 8.0;
constexpr double MIN_HRULE_LENGTH = 20.0;
constexpr double MIN_ROW_COVER = 0.4;       // share of the page width
constexpr double MIN_HRULE_DISTANCE = 3.0;
constexpr std::size_t MIN_HRULES = 3;

// Edges as the reader lists them; none when listing fails, so a page the
// reader cannot take apart is read without borders.
std::optional<std::vector<textlayer::Edge>> page_edges(const textlayer::Page& page) {
  try {
    return page.doc->edges(page.index);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Length covered by the spans, overlapping and touching spans joined.
double covered(std::vector<std::pair<double, double>> spans) {
  // Sorted by start, the spans join in one pass: (0,100), (50,120) and (200,250) give 120 + 50 =
  // 170. The list must not be empty, since the first span is read unchecked.
  std::sort(spans.begin(), spans.end());
  double cover = 0;
  double start = spans.front().first;
  double end = spans.front().second;
  for (const auto& [x0, x1] : spans) {
    if (x0 > end) {
      cover += end - start;
      start = x0;
      end = x1;
    } else {
      end = std::max(end, x1);
    }
  }
  return cover + (end - start);
}

}  // namespace

std::vector<VRule> _vrules_of_edges(const std::vector<textlayer::Edge>& edges) {
  std::vector<VRule> kept;
  for (const textlayer::Edge& e : edges)
    if (e.orientation == 'v' && e.box.bottom - e.box.top > MIN_VRULE_HEIGHT)
      kept.push_back({e.box.x0, e.box.top, e.box.bottom});
  return _merge_rules(kept);
}

std::vector<VRule> _page_vrules(const textlayer::Page& page) {
  const auto edges = page_edges(page);
  return edges ? _vrules_of_edges(*edges) : std::vector<VRule>{};
}

HRules _hrules_of_edges(const std::vector<textlayer::Edge>& edges, double page_width) {
  std::map<double, std::vector<std::pair<double, double>>> spans_at;
  for (const textlayer::Edge& e : edges) {
    if (e.orientation != 'h' || e.box.x1 - e.box.x0 <= MIN_HRULE_LENGTH) continue;
    // Pieces of one border at slightly different heights gather under one key: tops 100.3 and
    // 100.6 both become 100.5.
    const double y = std::nearbyint(e.box.top * 2) / 2;
    spans_at[y].emplace_back(e.box.x0, e.box.x1);
  }
  const double width = page_width == 0 ? 1.0 : page_width;
  HRules rules;
  for (const auto& [y, spans] : spans_at) {  // ascending y
    if (covered(spans) < MIN_ROW_COVER * width) continue;
    // The distance is measured from the last border kept, not the last one seen: of 100, 102 and
    // 104, 102 is dropped and 104 stays.
    if (rules.empty() || y - rules.back() > MIN_HRULE_DISTANCE) rules.push_back(y);
  }
  if (rules.size() < MIN_HRULES) return {};
  return rules;
}

HRules _page_hrules(const textlayer::Page& page) {
  const auto edges = page_edges(page);
  if (!edges) return {};
  return _hrules_of_edges(*edges, page.doc->page_size(page.index).first);
}

std::optional<int> _band(const Line& line, const HRules& hrules) {
  if (hrules.empty()) return std::nullopt;
  // Once there are borders, the line must hold at least one word.
  double top = line.front().top;
  double bottom = line.front().bottom;
  for (const Word& w : line) {
    top = std::min(top, w.top);
    bottom = std::max(bottom, w.bottom);
  }
  const double centre = (top + bottom) / 2;
  // With borders at 100, 120 and 140, centres 110 and 120 both give 1, and 150 gives 3.
  return int(std::lower_bound(hrules.begin(), hrules.end(), centre) - hrules.begin());
}

}  // namespace zel::extractor
