#pragma once
// Which transaction a wrapped line belongs to on pages whose table boxes each
// transaction with row borders.
#include <QString>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace zel::extractor {

// Row is the reading pass's row record; read and written here are its
// members kind ("new" or "cont"), page, band (optional int), outside, junk and
// lead (bools, false by default).
//
// Pages whose "new" lines lie in at least 2 distinct bands, none outside the
// ruled body, keep their bands; other pages lose them (band absent, outside
// false). Continuation lines outside the ruled body and junk lines without a
// band are dropped; a continuation line in the box of the next transaction line
// of its page (and not in the previous one's) is marked lead; remaining junk
// lines not marked lead are dropped. The records are changed in place and the
// result holds the same records in their order.
template <class Row>
std::vector<std::shared_ptr<Row>> _lines_by_cell(const std::vector<std::shared_ptr<Row>>& rows) {
  const auto is_new = [](const Row& r) { return r.kind == QLatin1String("new"); };
  const auto is_cont = [](const Row& r) { return r.kind == QLatin1String("cont"); };

  std::map<int, std::vector<Row*>> banded_by_page;
  for (const auto& r : rows)
    if (r->band) banded_by_page[r->page].push_back(r.get());
  for (auto& [page, group] : banded_by_page) {
    std::size_t news = 0;
    std::set<int> bands;
    bool usable = true;
    for (const Row* r : group) {
      if (!is_new(*r)) continue;
      ++news;
      usable = usable && bands.insert(*r->band).second && !r->outside;
    }
    if (usable && news >= 2) continue;
    for (Row* r : group) {
      r->band.reset();
      r->outside = false;
    }
  }

  std::vector<std::shared_ptr<Row>> left;
  for (const auto& r : rows)
    if (!(r->outside && is_cont(*r)) && !(r->junk && !r->band)) left.push_back(r);

  const auto n = static_cast<std::ptrdiff_t>(left.size());
  // The transaction line reached from i by stepping over r's page's
  // continuation lines, or null.
  const auto transaction_from = [&](std::ptrdiff_t i, std::ptrdiff_t step, int page) -> const Row* {
    while (i >= 0 && i < n && is_cont(*left[i]) && left[i]->page == page) i += step;
    if (i < 0 || i >= n || left[i]->page != page || !is_new(*left[i])) return nullptr;
    return left[i].get();
  };
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    Row& r = *left[i];
    if (!is_cont(r) || !r.band) continue;
    const Row* next = transaction_from(i + 1, 1, r.page);
    const Row* prev = transaction_from(i - 1, -1, r.page);
    if (next && next->band == r.band && (!prev || prev->band != r.band)) r.lead = true;
  }

  std::vector<std::shared_ptr<Row>> kept;
  for (const auto& r : left)
    if (r->lead || !r->junk) kept.push_back(r);
  return kept;
}

}  // namespace zel::extractor
