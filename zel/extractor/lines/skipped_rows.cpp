/*
 * Compares printed positions, by page and by the middle of each box, to match skipped rows with
 * the statement's lines and to order them. _same_place decides whether a skipped row has been
 * filled; _stands_above gives the print direction, the place to insert and the order of skipped
 * rows. Two rows on one page of which either lacks a box are neither in the same place nor one
 * above the other.
 */
#include "zel/extractor/lines/skipped_rows.h"

#include <algorithm>

namespace zel::extractor {

namespace {

double middle(const models::Box& box) { return (box.top + box.bottom) / 2; }

}  // namespace

bool _same_place(const models::StatementTxn& a, const models::StatementTxn& b) {
  if (a.page != b.page || !a.bbox || !b.bbox) return false;
  const auto inside = [](const models::Box& box, const models::Box& in) {
    return in.top <= middle(box) && middle(box) <= in.bottom;
  };
  // Both ways must hold: boxes 100 to 120 and 110 to 150 overlap, but the second's middle, 130,
  // lies outside the first.
  return inside(*a.bbox, *b.bbox) && inside(*b.bbox, *a.bbox);
}

bool _stands_above(const models::StatementTxn& a, const models::StatementTxn& b) {
  if (a.page != b.page) return a.page < b.page;
  return a.bbox && b.bbox && middle(*a.bbox) < middle(*b.bbox);
}

void _forget_filled_rows(models::Statement& st) {
  std::erase_if(st.skipped_rows, [&](const models::SkippedRow& row) {
    const bool filled = std::any_of(st.txns.begin(), st.txns.end(),
                                    [&](const auto& t) { return _same_place(*t, *row.line); });
    // Takes away a single copy, so an equal warning raised for another row stays.
    if (filled) st.warnings.removeOne(row.warning);
    return filled;
  });
}

bool _newest_first_in_print(const models::Statement& st) {
  return st.txns.size() > 1 && _stands_above(*st.txns.back(), *st.txns.front());
}

std::optional<std::size_t> _place_among_lines(const models::Statement& st, const models::StatementTxn& row) {
  const auto& lines = st.txns;
  if (lines.empty()) return std::nullopt;
  // In the statement's order a line after the row is one printed below it, or
  // above it where the lines were printed newest first.
  const bool reversed = _newest_first_in_print(st);
  const auto after = [&](const auto& t) { return reversed ? _stands_above(*t, row) : _stands_above(row, *t); };
  const auto before = [&](const auto& t) { return reversed ? _stands_above(row, *t) : _stands_above(*t, row); };
  // With middles 100, 200 and 300, a row at 250 gives index 2. Printed newest first, the lines run
  // 300, 200, 100 and the row gives index 1.
  const auto next = std::find_if(lines.begin(), lines.end(), after);
  if (next != lines.begin() && !before(*(next - 1))) return std::nullopt;
  // Every line after it stands after it: the lines keep their order.
  if (!std::all_of(next, lines.end(), after)) return std::nullopt;
  return std::size_t(next - lines.begin());
}

bool _row_comes_before(const models::Statement& st, const models::SkippedRow& a, const models::SkippedRow& b) {
  const auto dated = [](const models::SkippedRow& row) {
    // Works on a copy, so swapping in the dated row's box leaves the stored line as it was.
    models::StatementTxn at = *row.line;
    if (row.dated_row) at.bbox = row.dated_row;
    return at;
  };
  return _newest_first_in_print(st) ? _stands_above(dated(b), dated(a)) : _stands_above(dated(a), dated(b));
}

}  // namespace zel::extractor
