#pragma once
// Finding a page's table headings and cutting the page into table segments,
// each read by the row walker with its own columns.
#include <cstddef>
#include <vector>

#include "zel/extractor/basics/words.h"
#include "zel/extractor/layout/column.h"
#include "zel/extractor/layout/heading_reread.h"
#include "zel/extractor/layout/rules.h"
#include "zel/extractor/pass/pass_state.h"

namespace zel::extractor {

// The headings of a page, top to bottom; records near misses in ps while no
// heading of the document is known yet.
std::vector<HeadingEntry> _find_headings(PassState& ps, const std::vector<Line>& lines, int page);

// Reads the page's lines (pno from 0): headings (read again on OCR'd pages,
// or taken from ps.heading_rereads when made from these lines), segments,
// column cuts, and the rows of every segment.
void _read_page_table(PassState& ps, int pno, const QString& source, const std::vector<Line>& lines,
                      const HRules& hrules);

}  // namespace zel::extractor
