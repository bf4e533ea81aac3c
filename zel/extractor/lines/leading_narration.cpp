#include "zel/extractor/lines/leading_narration.h"

#include "zel/extractor/layout/amount_words.h"

namespace zel::extractor {

namespace {

bool holds_amount(const RowRecord& row, std::initializer_list<const char*> fields) {
  for (const char* field : fields) {
    QString text = cell(row, field);
    text.remove(QLatin1Char(' '));
    if (is_amount_word(text)) return true;
  }
  return false;
}

bool moves_money(const RowRecord& row) { return holds_amount(row, {"debit", "credit", "amount"}); }

bool prints_amounts(const RowRecord& row) { return moves_money(row) || holds_amount(row, {"balance"}); }

QString narration_of(const RowRecord& row) {
  const QString narration = cell(row, "narration").trimmed();
  return narration.isEmpty() ? cell(row, "other").trimmed() : narration;
}

// A wrapped line that prints words of a narration and nothing else.
bool narration_only(const RowRecord& row) {
  return row.kind == QLatin1String("cont") && !row.lead && row.box && cell(row, "date").trimmed().isEmpty() &&
         !prints_amounts(row) && !narration_of(row).isEmpty() && !found(OPENING_ROW, row.text) &&
         !found(SKIP_ROW, row.text) && !found(LINE_END_ROW, row.text) && !found(PAGE_JUNK, row.text);
}

// A date alone on its line: the heading of the day's transactions.
bool day_heading(const RowRecord& row) {
  return row.kind == QLatin1String("new") && !cell(row, "date").trimmed().isEmpty() && !prints_amounts(row) &&
         narration_of(row).isEmpty();
}

// The run of narration lines that starts at `from`, on the page of rows[from]: one past its end.
std::size_t narration_run_end(const std::vector<std::shared_ptr<RowRecord>>& rows, std::size_t from) {
  std::size_t end = from;
  while (end < rows.size() && rows[end]->page == rows[from]->page && narration_only(*rows[end])) ++end;
  return end;
}

bool narration_above_amounts(const std::vector<std::shared_ptr<RowRecord>>& rows) {
  for (std::size_t i = 0; i + 2 < rows.size(); ++i) {
    if (!day_heading(*rows[i]) || rows[i + 1]->page != rows[i]->page) continue;
    const std::size_t end = narration_run_end(rows, i + 1);
    if (end > i + 1 && end < rows.size() && rows[end]->page == rows[i]->page &&
        rows[end]->kind == QLatin1String("cont") && moves_money(*rows[end]))
      return true;
  }
  return false;
}

}  // namespace

void _mark_leading_narrations(const std::vector<std::shared_ptr<RowRecord>>& rows) {
  if (!narration_above_amounts(rows)) return;
  for (std::size_t at = 1; at < rows.size(); ++at) {
    const RowRecord& opened = *rows[at];
    if (opened.kind != QLatin1String("new") || !opened.box || !moves_money(opened)) continue;
    std::size_t start = at;
    while (start > 0 && rows[start - 1]->page == opened.page && narration_only(*rows[start - 1])) --start;
    if (start == at || start == 0) continue;
    const RowRecord& before = *rows[start - 1];
    if (before.page != opened.page || !before.box || !prints_amounts(before)) continue;
    // Nearest by the blank between the boxes (less than none where they
    // overlap), by more than half a line: where lines are evenly spaced
    // every wrapped line stays the end of the narration above it.
    for (std::size_t k = at; k-- > start;) {
      RowRecord& line = *rows[k];
      const double to_next = opened.box->top - line.box->bottom;
      const double to_previous = line.box->top - before.box->bottom;
      if (to_next + (line.box->bottom - line.box->top) / 2 >= to_previous) break;
      line.lead = true;
    }
  }
}

}  // namespace zel::extractor
