#pragma once
// Moving heading-based column cuts onto printed cell borders, or into the
// widest empty strip of the data where the data shows the cut to be wrong.
#include <vector>

#include "zel/extractor/column.h"
#include "zel/extractor/vrules.h"
#include "zel/extractor/words.h"

namespace zel::extractor {

// cols left to right with their cuts set; changes the cuts between neighbours
// only. page_rules_ok: use the rules even when none runs alongside the data
// (rules found in a scanned page's image).
void _refine_boundaries(std::vector<Column>& cols, const std::vector<Line>& body, const std::vector<VRule>& rules,
                        bool page_rules_ok = false);

}  // namespace zel::extractor
