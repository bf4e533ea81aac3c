#pragma once
// Finding the heading line of a page's transaction table (or of a loan or
// settlement schedule).
#include <cstddef>
#include <optional>
#include <vector>

#include "zel/extractor/basics/words.h"
#include "zel/extractor/layout/column.h"

namespace zel::extractor {

// A table heading found on a page: the index of its first line, its columns,
// and the index of the first body line after it.
struct HeadingEntry {
  std::size_t i = 0;
  std::vector<Column> cols;
  std::size_t body = 0;

  bool operator==(const HeadingEntry&) const = default;
};

struct HeaderFound {
  std::vector<Column> cols;
  std::size_t last = 0;  // index of the heading's last line; the body starts after it
};

// Line i alone, or merged with line i+1 when that lies less than 16 pt lower,
// read as a heading; the merged pair only when it names more distinct fields.
// Absent when neither is a heading, or when line i is a title right above a
// complete one-line heading (the call for line i+1 then finds it).
std::optional<HeaderFound> _try_header(const std::vector<Line>& lines, std::size_t i);

// True when the words, read as one line, are a heading that names a balance
// and a debit or credit column but no date: the heading search finds such a
// heading's date column from the rows below it, which a part of a page cut
// just below the heading does not hold.
bool _heading_awaiting_its_rows(const std::vector<Word>& words);

// True when line i, merged into the heading at line i+1, puts the transaction
// date in another column than that line alone: two date columns whose titles
// start on the line above ("Value" over one "Date", "Transaction" over the
// other) are told apart by those words, never by their order.
bool _retitles_date(const std::vector<Line>& lines, std::size_t i, const std::vector<Column>& merged);

// True when line i is a title above a one-line heading at line i+1 that names
// at least merged_score distinct fields.
bool _no_merge(const std::vector<Line>& lines, std::size_t i, int merged_score);

// The headings in a page's lines, top to bottom: they depend on the lines alone.
std::vector<HeadingEntry> _page_headings(const std::vector<Line>& lines);

}  // namespace zel::extractor
