#pragma once
// Printed table borders of a text-layer page: vertical cell borders, horizontal
// row borders, and the row box (band) a text line sits in.
#include <optional>
#include <vector>

#include "zel/extractor/basics/words.h"
#include "zel/extractor/ocr/vrules.h"
#include "zel/pdf/textlayer.h"

namespace zel::extractor {

// Ascending row-border positions (multiples of 0.5 pt, more than 3 pt apart);
// empty, or at least 3 entries. Empty: the page has no row borders.
using HRules = std::vector<double>;

// Vertical edges taller than 8 pt, merged with _merge_rules. Empty when the
// page's edges cannot be read.
std::vector<VRule> _page_vrules(const textlayer::Page& page);
std::vector<VRule> _vrules_of_edges(const std::vector<textlayer::Edge>& edges);

// Horizontal edges longer than 20 pt whose pieces at one half-point row cover
// at least 40 % of the page width. Empty when the page's edges cannot be read.
HRules _page_hrules(const textlayer::Page& page);
HRules _hrules_of_edges(const std::vector<textlayer::Edge>& edges, double page_width);

// Number of row borders above the line's centre (a centre on a border belongs
// to the box above it); absent when the page has no row borders.
std::optional<int> _band(const Line& line, const HRules& hrules);

}  // namespace zel::extractor
