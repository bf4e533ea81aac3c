/*
 * Turns the rows, page texts and columns a finished page walk left in the pass state into a
 * statement with its warnings. Metadata and printed figures are read first, whatever the walk
 * found. The columns then decide the way out: none gives a warning built from the heading-like
 * lines met, columns of a schedule give a schedule, and others give transactions that go on to the
 * balance checks.
 */
#include "zel/extractor/pass/pass_result.h"

#include <algorithm>
#include <map>
#include <set>

#include "zel/checks/validate.h"
#include "zel/extractor/basics/events.h"
#include "zel/extractor/layout/schedule_kinds.h"
#include "zel/extractor/lines/balances.h"
#include "zel/extractor/lines/cell_ownership.h"
#include "zel/extractor/lines/leading_narration.h"
#include "zel/extractor/lines/lines.h"
#include "zel/extractor/lines/metadata.h"
#include "zel/extractor/lines/printed_figures.h"
#include "zel/extractor/lines/schedules.h"
#include "zel/extractor/pass/page_accounts.h"

namespace zel::extractor {

namespace {

const QString NO_HEADING_AT_ALL = QStringLiteral(
    "Could not find the transactions table header - no line looked like column headings (Korvane needs a Date "
    "column and Debit + Credit, or Amount with Dr/Cr or Balance). If this is a scanned PDF, check the scan quality; "
    "otherwise add the bank's header words in config.yaml under 'header_aliases'.");

const QString NO_DATED_LINE = QStringLiteral(
    "Found the transactions table header, but no line under it starts with a date Korvane can read, so no "
    "transactions were taken. Check that the dates are printed in the Date column.");

// Counts distinct field names, so a repeated column earns nothing extra: date, date, balance and
// other score 2.
int recognised_fields(const NearMiss& miss) {
  std::set<QString> names;
  for (const auto& [name, label] : miss.labels)
    if (name != QLatin1String("other")) names.insert(name);
  return int(names.size());
}

// The reasons are tried in order and the first that holds is given: repeated columns are looked at
// only once all five fields are present.
QString why_not(const NearMiss& miss) {
  std::vector<QString> names;
  for (const auto& [name, label] : miss.labels) names.push_back(name);
  QStringList missing;
  for (const char* field : {"date", "narration", "debit", "credit", "balance"})
    if (std::find(names.begin(), names.end(), QLatin1String(field)) == names.end()) missing << QLatin1String(field);
  if (!missing.isEmpty()) return QStringLiteral("Not found: ") + missing.join(QStringLiteral(", ")) + QLatin1Char('.');

  QStringList twice;
  std::set<QString> listed;
  for (const QString& name : names) {
    if (name != QLatin1String("date") && !NUMERIC.count(name)) continue;
    const auto count = std::count(names.begin(), names.end(), name);
    // The loop meets a repeated name once per column; the insert succeeds only the first time, so
    // two debit columns give a single "debit x2".
    if (count > 1 && listed.insert(name).second) twice << name + QStringLiteral(" x") + QString::number(count);
  }
  if (!twice.isEmpty())
    return QStringLiteral("Some columns appear more than once (") + twice.join(QStringLiteral(", ")) +
           QStringLiteral("), so the layout is unclear.");
  return QStringLiteral("The columns could not be lined up.");
}

QString low_confidence_warning(const std::map<int, int>& confidence) {
  QStringList pages;
  // The threshold itself passes; pages come out in ascending order because the map is sorted by
  // page.
  for (const auto& [page, percent] : confidence)
    if (percent < models::LOW_OCR_CONFIDENCE) pages << QStringLiteral("%1 (%2%)").arg(page).arg(percent);
  if (pages.isEmpty()) return {};
  return QStringLiteral("Low OCR confidence on page(s) ") + pages.join(QStringLiteral(", ")) +
         QStringLiteral(" - check the amounts on those pages; lines that fail the balance check are marked Review.");
}

}  // namespace

QString _no_heading_warning(const std::vector<NearMiss>& near_miss) {
  if (near_miss.empty()) return NO_HEADING_AT_ALL;
  const NearMiss* best = &near_miss.front();
  // Only a strictly higher score replaces the best, so on a tie the earliest line met is the one
  // shown.
  for (const NearMiss& miss : near_miss)
    if (recognised_fields(miss) > recognised_fields(*best)) best = &miss;
  QStringList pairs;
  for (const auto& [name, label] : best->labels)
    pairs << label + QStringLiteral(" → ") + (name == QLatin1String("other") ? QStringLiteral("not recognised") : name);
  // The page number is filled in before the printed labels are joined on, so a percent sign in a
  // label cannot be taken for a placeholder.
  return QStringLiteral("Could not find the transactions table header. Closest line (page %1): ").arg(best->page) +
         pairs.join(QStringLiteral(" | ")) + QStringLiteral(". ") + why_not(*best) +
         QStringLiteral(
             " Korvane needs a Date column and Debit + Credit, or Amount with Dr/Cr or Balance. Teach it the bank's "
             "words in config.yaml under 'header_aliases' (see the examples there) and open the PDF again.");
}

models::Statement _finish_pass(PassState& ps) {
  models::Statement& st = ps.st;
  _ev(QStringLiteral("step"), 2);
  const QString text = ps.full_text_parts.join(QLatin1Char('\n'));
  // Narrations stand under the table's heading and name other banks and
  // their IFSCs: the bank is the one the statement's own heading names.
  _fill_metadata(st, text, ps.table_met ? std::optional<QString>(ps.above_table.join(QLatin1Char('\n'))) : std::nullopt);
  _read_printed_figures(st, text);
  if (!ps.cols) {
    st.warnings << _no_heading_warning(ps.near_miss);
    _account_for_pages(st, ps.seen);
    return std::move(st);
  }
  const QString low = low_confidence_warning(st.ocr_confidence);
  if (!low.isEmpty()) st.warnings << low;

  // Regrouped before the branch below, since schedules and transactions are both built from these
  // rows.
  ps.raw_rows = _lines_by_cell(ps.raw_rows);
  QStringList names;
  for (const Column& c : *ps.cols) names << c.name;
  // A schedule leaves here, without the page accounting, the missing-date warning or the balance
  // checks.
  if (const std::optional<QString> kind = schedule_kind(names)) {
    _build_schedule(st, ps.raw_rows, *kind);
    return std::move(st);
  }
  // The marks go on the rows, so this has to come before the transactions are built from them.
  _mark_leading_narrations(ps.raw_rows);
  _build_txns(st, ps.raw_rows);
  if (st.txns.empty()) st.warnings << NO_DATED_LINE;
  _account_for_pages(st, ps.seen);
  _ev(QStringLiteral("step"), 3);
  _validate_balances(st);
  validate::validate(st);
  return std::move(st);
}

}  // namespace zel::extractor
