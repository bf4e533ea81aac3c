/*
 * Rates how well a statement was read, from 0 to 1, and gathers the counts that are stored with
 * it. A statement with a schedule is rated by its schedule rows alone; otherwise shares of good
 * dates, amounts, balances and the like are weighted and added up. The summary takes that rating
 * and adds tallies from the lines and from st.issues, so the findings must be in place before it
 * is called. The statement itself is not changed.
 */
#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "zel/checks/validate.h"
#include "zel/pycompat/pyround.h"

namespace zel::validate {

using models::Statement;
using models::StatementTxn;

namespace {

// The caller must rule out an empty schedule, since its size is the divisor. Three rows marked OK
// out of four give 0.5 + 0.5 * 3 / 4 = 0.875.
double schedule_score(const Statement& st) {
  int ok = 0;
  for (const auto& row : st.schedule)
    if (row.is_object() && row.contains("check") && row["check"] == "OK") ++ok;
  return 0.5 + 0.5 * ok / static_cast<double>(st.schedule.size());
}

bool date_read(const StatementTxn& t) {
  // Upper-casing lets one search find both spellings of the marker. A value date used in place of
  // an unread transaction date counts as not read, while "AMOUNT NOT READ" alone leaves the date
  // as read.
  const QString note = t.note->toUpper();
  return !note.contains(QLatin1String("NOT READ")) || note.contains(QLatin1String("AMOUNT"));
}

bool one_side(const StatementTxn& t) {
  const bool out = t.debit > Decimal(), in = t.credit > Decimal();
  return out != in && !t.note->contains(QLatin1String(OCR_UNSURE)) && !t.note->contains(QLatin1String(AMOUNT_NOT_READ));
}

// Copies beyond the first of lines with the same date, amounts and balance;
// narration plays no part here, unlike the duplicate check. Pointers to the
// lines are sorted, so copies lie side by side and no line's key is copied.
int extra_copies(const Statement& st) {
  const auto key = [](const StatementTxn* t) { return std::tie(t->date, t->debit, t->credit, t->balance); };
  std::vector<const StatementTxn*> lines;
  lines.reserve(st.txns.size());
  for (const auto& t : st.txns) lines.push_back(t.get());
  const auto before = [&key](const StatementTxn* a, const StatementTxn* b) { return key(a) < key(b); };
  std::sort(lines.begin(), lines.end(), before);
  int extra = 0;
  // After sorting, the earlier line can fail to be "before" the next only when their keys are
  // equal, so three identical lines count as 2 extra copies.
  for (std::size_t i = 1; i < lines.size(); ++i) extra += !before(lines[i - 1], lines[i]);
  return extra;
}

}  // namespace

double quality_score(const Statement& st, int max_lines) {
  if (!st.schedule.empty()) return schedule_score(st);
  if (st.txns.empty()) return 0.0;
  const double n = static_cast<double>(st.txns.size());
  int balance_ok = 0, dates = 0, amounts = 0;
  bool any_balance = false;
  for (const auto& t : st.txns) {
    any_balance = any_balance || t->balance.has_value();
    if (t->balance_ok.value_or(false)) ++balance_ok;
    if (date_read(*t)) ++dates;
    if (one_side(*t)) ++amounts;
  }
  // A line whose balance was not judged counts as not agreeing. Where no line has a balance there
  // is nothing to judge, so the share is a neutral 0.5.
  const double balance = any_balance ? balance_ok / n : 0.5;
  double ocr = 1.0;
  if (!st.ocr_confidence.empty()) {
    double sum = 0;
    for (const auto& [page, percent] : st.ocr_confidence) sum += percent;
    ocr = sum / st.ocr_confidence.size() / 100.0;
  }
  const double no_duplicates = 1 - extra_copies(st) / n;
  double totals = 0.5;
  const auto& last = *st.txns.back();
  // Stays at 0.5 unless both the opening and the last balance are there to test the sum against.
  if (any_balance && st.opening_balance && last.balance)
    totals = (*st.opening_balance + st.total_credit() - st.total_debit() - *last.balance).abs() < TOL ? 1.0 : 0.0;
  // 40 lines against 50 in the fullest reading give 0.8; the cap stops a longer reading from
  // gaining more than 1.
  const double completeness = max_lines != 0 ? std::min(1.0, n / max_lines) : 1.0;
  // The weights add up to 1, which keeps the result within 0..1 as long as each share is; change
  // one and another must make up for it.
  return 0.3 * balance + 0.12 * (dates / n) + 0.13 * (amounts / n) + 0.15 * ocr + 0.1 * no_duplicates +
         0.1 * totals + 0.1 * completeness;
}

nlohmann::ordered_json summary(const Statement& st) {
  const std::size_t n = st.txns.size();
  int review = 0, missing = 0, errors = 0, warnings = 0;
  long long confidence_sum = 0;
  Decimal missing_amount;
  for (const auto& t : st.txns) {
    if (t->status == QLatin1String("review")) ++review;
    confidence_sum += t->confidence;
    if (t->origin == QLatin1String("gap")) {
      ++missing;
      missing_amount += t->amount();
    }
  }
  for (const Issue& issue : st.issues) {
    if (issue.severity == QLatin1String("error")) ++errors;
    if (issue.severity == QLatin1String("warning")) ++warnings;
  }
  nlohmann::ordered_json q = nlohmann::ordered_json::object();
  q["lines"] = n;
  q["review"] = review;
  // The test on n avoids dividing by zero for a statement without lines.
  q["confidence"] = n ? static_cast<int>(std::nearbyint(static_cast<double>(confidence_sum) / n)) : 0;
  q["score"] = pyround::round_half_even(quality_score(st), 4);
  q["missing"] = missing;
  // Kept as text, so the decimal amount does not pass through a binary floating-point number.
  q["missing_amount"] = missing_amount.to_std_string();
  q["errors"] = errors;
  q["warnings"] = warnings;
  return q;
}

}  // namespace zel::validate
