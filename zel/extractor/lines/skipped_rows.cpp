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
    if (filled) st.warnings.removeOne(row.warning);
    return filled;
  });
}

std::optional<std::size_t> _place_among_lines(const models::Statement& st, const models::StatementTxn& row) {
  const auto& lines = st.txns;
  const auto below = std::find_if(lines.begin(), lines.end(), [&](const auto& t) { return _stands_above(row, *t); });
  if (below == lines.begin() || !_stands_above(**(below - 1), row)) return std::nullopt;
  // Every line below it stands below it: the lines keep their print order.
  if (!std::all_of(below, lines.end(), [&](const auto& t) { return _stands_above(row, *t); })) return std::nullopt;
  return std::size_t(below - lines.begin());
}

}  // namespace zel::extractor
