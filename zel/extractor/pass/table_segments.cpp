#include "zel/extractor/pass/table_segments.h"

#include <algorithm>
#include <optional>
#include <set>

#include "zel/extractor/basics/extract_log.h"
#include "zel/extractor/layout/amount_words.h"
#include "zel/extractor/layout/boundaries.h"
#include "zel/extractor/layout/column_refit.h"
#include "zel/extractor/layout/heading_columns.h"
#include "zel/extractor/layout/heading_search.h"
#include "zel/extractor/layout/untitled_columns.h"
#include "zel/extractor/ocr/page_ocr.h"
#include "zel/extractor/pass/account_sections.h"
#include "zel/extractor/pass/row_walker.h"
#include "zel/pycompat/pyre.h"

namespace zel::extractor {

namespace {

constexpr std::size_t MAX_NEAR_MISSES = 6;
constexpr double NORMAL_LETTER_SPACING = 1.5;

// Fields that say nothing about a transaction table on their own.
bool telling(const QString& name) {
  return name != QLatin1String("other") && name != QLatin1String("serial") && name != QLatin1String("branch");
}

std::set<QString> telling_fields(const std::vector<Column>& cols) {
  std::set<QString> out;
  for (const Column& c : cols)
    if (telling(c.name)) out.insert(c.name);
  return out;
}

std::vector<std::pair<QString, QString>> labels_of(const std::vector<Column>& cols) {
  std::vector<std::pair<QString, QString>> out;
  for (const Column& c : cols) out.emplace_back(c.name, c.label);
  return out;
}

QString pairs_text(const std::vector<Column>& cols) {
  QStringList parts;
  for (const Column& c : cols) parts << QStringLiteral("('%1', '%2')").arg(c.name, c.label);
  return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
}

QString cuts_text(const std::vector<Column>& cols) {
  QStringList parts;
  for (const Column& c : cols)
    parts << QStringLiteral("%1:%2[%3-%4]").arg(c.name, c.label).arg(c.left, 0, 'f', 0).arg(c.right, 0, 'f', 0);
  return parts.join(QStringLiteral(" | "));
}

void note_near_miss(PassState& ps, const Line& line, int page) {
  std::vector<std::pair<QString, QString>> labels;
  if (line.size() >= 2) labels = labels_of(_build_columns(line));
  std::set<QString> known;
  for (const auto& [name, label] : labels)
    if (telling(name)) known.insert(name);
  if (known.size() >= 2 && !has_two_decimals(_line_text(line))) ps.near_miss.push_back({page, labels});
}

// The lines above the page's own heading where rows carried over from the
// page before may stand, less those that repeat a line printed above the
// first page's table: an account block with its limits and balances, or the
// bank's address, is the page's furniture whatever amounts it prints. Absent
// when no line repeats: the page's own lines are walked then.
std::optional<std::vector<Line>> without_furniture(const PassState& ps, const std::vector<Line>& lines,
                                                   std::size_t heading) {
  std::vector<bool> furniture;
  for (std::size_t i = 0; i < heading && i < lines.size(); ++i)
    furniture.push_back(ps.above_table.contains(_line_text(lines[i])));
  if (std::find(furniture.begin(), furniture.end(), true) == furniture.end()) return std::nullopt;
  std::vector<Line> kept;
  for (std::size_t i = 0; i < furniture.size(); ++i)
    if (!furniture[i]) kept.push_back(lines[i]);
  return kept;
}

std::vector<models::PageColumn> placed_columns(const std::vector<Column>& cols) {
  std::vector<models::PageColumn> placed;
  for (const Column& c : cols) placed.push_back({c.name, c.left, c.right});
  return placed;
}

}  // namespace

std::vector<HeadingEntry> _find_headings(PassState& ps, const std::vector<Line>& lines, int page) {
  std::vector<HeadingEntry> heads = _page_headings(lines);
  // Every line down to the page's first heading, that one included.
  const std::size_t looked_at = heads.empty() ? lines.size() : heads.front().i + 1;
  if (!ps.cols)
    for (std::size_t i = 0; i < looked_at && ps.near_miss.size() < MAX_NEAR_MISSES; ++i)
      note_near_miss(ps, lines[i], page);
  for (const HeadingEntry& head : heads)
    qCDebug(extract_log).noquote() << QStringLiteral("page %1 header: %2").arg(page).arg(pairs_text(head.cols));
  return heads;
}

void _read_page_table(PassState& ps, int pno, const QString& source, const std::vector<Line>& lines,
                      const HRules& hrules) {
  if (ps.other_account) return;
  const int page = pno + 1;
  const bool is_ocr = source == QLatin1String("ocr");
  std::vector<HeadingEntry> heads = _find_headings(ps, lines, page);
  const std::size_t end = _other_account_start(ps, lines, heads, page).value_or(lines.size());
  if (is_ocr) {
    const PageHeadingRereads* made = _rereads_for(ps.heading_rereads, pno, lines, heads);
    for (std::size_t k = 0; k < heads.size(); ++k)
      heads[k] = made && made->outcomes[k]
                     ? _settled_reread(pno, heads[k], *made->outcomes[k])
                     : _reread_header(ps.pdf_path, pno, ps.password, lines, heads[k], HEADING_REREAD_DPI, ps.median,
                                      ps.stretched);
    // Read once: the page's copy of its lines goes.
    ps.heading_rereads.erase(pno);
  }
  // No table titles anywhere yet: the rows may still show the columns. On a
  // text page only once the reading with wider letter spacing found no titles
  // either (titles printed letter by letter are found there); a scan has no
  // such second reading.
  if (heads.empty() && !ps.cols && (is_ocr || TEXT::xtol() > NORMAL_LETTER_SPACING))
    if (std::optional<UntitledTable> untitled = _untitled_table(lines))
      heads.push_back({untitled->first, std::move(untitled->cols), untitled->first});

  if (!ps.table_met) {
    const std::size_t stop = heads.empty() ? end : std::min(heads.front().i, end);
    for (std::size_t i = 0; i < stop; ++i) ps.above_table << _line_text(lines[i]);
    ps.table_met = !heads.empty();
  }

  // Above the page's own heading, the rows carried over from the page before.
  std::optional<std::vector<Line>> carried;
  if (ps.cols && !heads.empty()) carried = without_furniture(ps, lines, heads.front().i);
  std::vector<Segment> segments;
  if (ps.cols) {
    const std::vector<Line>& walked = carried ? *carried : lines;
    const std::size_t stop = carried ? carried->size() : heads.empty() ? end : heads.front().i;
    // A photographed page may picture the table at another size and place
    // than the page the columns were found on.
    segments.push_back(
        {is_ocr ? _refit_columns(*ps.cols, {walked.begin(), walked.begin() + qsizetype(stop)}) : *ps.cols, 0, stop,
         false});
  }
  for (std::size_t k = 0; k < heads.size(); ++k)
    segments.push_back({std::move(heads[k].cols), heads[k].body, k + 1 < heads.size() ? heads[k + 1].i : end, true});

  // Under the table's foot a heading of other columns starts another table
  // (the holder's other accounts, deposits or loans), whose rows are no lines
  // of this statement.
  bool foot_met = false;
  // The page's columns, for the re-reads of its cells: those of the first
  // segment that read a dated row there (columns carried from the page
  // before may only have read the totals it carried over), else the first's.
  bool placed_by_rows = false;
  for (Segment& seg : segments) {
    if (foot_met && seg.page_header_found && ps.cols && telling_fields(seg.cols) != telling_fields(*ps.cols)) {
      qCDebug(extract_log).noquote()
          << QStringLiteral("page %1: another table under the statement's foot: %2").arg(page).arg(pairs_text(seg.cols));
      continue;
    }
    if (seg.page_header_found) {
      const std::vector<Line> body(lines.begin() + qsizetype(std::min(seg.begin, lines.size())),
                                   lines.begin() + qsizetype(std::min(std::max(seg.begin, seg.end), lines.size())));
      _set_boundaries(seg.cols, body, ps.page_rules, is_ocr);
    }
    ps.cols = seg.cols;
    const std::size_t rows_before = ps.raw_rows.size();
    if (is_ocr) {
      ps.st.page_cols.try_emplace(page, placed_columns(seg.cols));
      std::vector<models::VerticalRule> borders;
      for (const VRule& r : ps.page_rules) borders.push_back({r.x, r.top, r.bottom});
      ps.st.page_vr[page] = std::move(borders);
      qCDebug(extract_log).noquote() << QStringLiteral("page %1 columns: %2").arg(page).arg(cuts_text(seg.cols));
    }
    foot_met = _walk_segment(ps, !seg.page_header_found && carried ? *carried : lines, seg, hrules, source, page) ||
               foot_met;
    if (is_ocr && !placed_by_rows &&
        std::any_of(ps.raw_rows.begin() + std::ptrdiff_t(rows_before), ps.raw_rows.end(),
                    [](const auto& r) { return r->kind == QLatin1String("new"); })) {
      placed_by_rows = true;
      ps.st.page_cols[page] = placed_columns(seg.cols);
    }
  }
}

}  // namespace zel::extractor
