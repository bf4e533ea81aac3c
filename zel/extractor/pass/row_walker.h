#pragma once
// Turning the lines of one table segment into row records: stamps, rules of
// dashes and footers are told apart from statement lines and their wrapped
// continuations, and dates OCR could not read are filled in.
#include <QString>
#include <cstddef>
#include <vector>

#include "zel/extractor/basics/words.h"
#include "zel/extractor/layout/column.h"
#include "zel/extractor/layout/rules.h"
#include "zel/extractor/pass/pass_state.h"

namespace zel::extractor {

// A stretch of a page's lines read with one set of columns. page_header_found:
// it starts at a heading of this page rather than continuing an earlier page.
struct Segment {
  std::vector<Column> cols;
  std::size_t begin = 0;
  std::size_t end = 0;
  bool page_header_found = false;
};

// Appends a record to ps.raw_rows for every table line of lines[seg.begin,
// seg.end) and keeps ps.last_date; page counts from 1, source is "text" or "ocr".
// True when the segment's lines end at the table's foot (a total, a summary,
// the end of the statement) printed under rows of it.
bool _walk_segment(PassState& ps, const std::vector<Line>& lines, const Segment& seg, const HRules& hrules,
                   const QString& source, int page);

// A text page whose lines print no date at all, each dated by the day of a
// line above it, lost its dates (a page cut at its left edge): a statement
// that prints a date once for its day's lines still prints it on a page. Its
// lines, from rows[from] on, are marked as dated by the line before, to be
// checked, as a scan's lines whose dates were not read are.
void _mark_undated_page(std::vector<std::shared_ptr<RowRecord>>& rows, std::size_t from);

}  // namespace zel::extractor
