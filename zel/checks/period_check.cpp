/*
 * Measures how far a date lies outside a period, and uses that measure to choose, among the
 * printed periods, the one that holds the most lines.
 */
#include "zel/checks/period_check.h"

#include <algorithm>

#include "zel/checks/gaps.h"

namespace zel::validate {

qint64 days_outside(const QDate& date, const models::Period& period) {
  if (period.from && date < *period.from) return -date.daysTo(*period.from);
  if (period.to && date > *period.to) return period.to->daysTo(date);
  return 0;
}

models::Period lines_period(const models::Statement& st) {
  std::vector<models::Period> printed{{st.period_from, st.period_to}};
  printed.insert(printed.end(), st.other_periods.begin(), st.other_periods.end());
  // A period open at both ends would hold every line and so win over the real ones.
  std::erase_if(printed, [](const models::Period& period) { return !period.from && !period.to; });
  if (printed.size() < 2) return printed.empty() ? models::Period{} : printed.front();
  const auto inside = [&st](const models::Period& period) {
    return std::count_if(st.txns.begin(), st.txns.end(), [&period](const auto& t) {
      return !gaps::is_gap(*t) && days_outside(t->date, period) == 0;
    });
  };
  // max_element keeps the first of equals, so the order of the list settles a tie, even when no
  // period holds a line.
  return *std::max_element(printed.begin(), printed.end(), [&inside](const auto& a, const auto& b) {
    return inside(a) < inside(b);
  });
}

}  // namespace zel::validate
