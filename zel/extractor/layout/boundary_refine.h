#pragma once
// Moving heading-based column cuts onto printed cell borders, or into the
// widest empty strip of the data where the data shows the cut to be wrong.
#include <optional>
#include <utility>
#include <vector>

#include "zel/extractor/basics/words.h"
#include "zel/extractor/layout/column.h"
#include "zel/extractor/ocr/vrules.h"

namespace zel::extractor {

// cols left to right with their cuts set; changes the cuts between neighbours
// only. page_rules_ok: use the rules even when none runs alongside the data
// (rules found in a scanned page's image).
void _refine_boundaries(std::vector<Column>& cols, const std::vector<Line>& body, const std::vector<VRule>& rules,
                        bool page_rules_ok = false);

// The transaction lines of a body and the lines wrapped under them: lines from
// the first line with a date or amount on, leaving out the runs of lines without
// one that lie more than 22 pt below the last kept line or reach past text_limit.
std::vector<Line> _body_lines(const std::vector<Line>& body, std::optional<double> text_limit = std::nullopt);

// The x ranges within lo..hi that no word of the lines touches, left to right.
std::vector<std::pair<double, double>> _gutters(const std::vector<Line>& lines, double lo, double hi);

}  // namespace zel::extractor
