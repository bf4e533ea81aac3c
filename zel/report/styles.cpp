/*
 * Gives the report's sheets their common look and turns statuses and amounts into what a cell
 * shows. A sheet is started with its styled heading row, the caller adds the data rows, and fmt
 * runs last, because it borders and formats only the rows that exist by then. Fills set before or
 * after that pass survive, since each change works on a copy of the cell's current style.
 */
#include "zel/report/styles.h"

#include <algorithm>
#include <unordered_map>

namespace zel::report {

const std::vector<std::pair<QString, QString>> STATUS_TEXT = {
    {QStringLiteral("MATCHED"), QStringLiteral("Matched - bank date will be set")},
    {QStringLiteral("ALREADY_RECONCILED"), QStringLiteral("Already reconciled in Tally")},
    {QStringLiteral("PROBABLE"), QStringLiteral("Probable match - please confirm")},
    {QStringLiteral("NEW_VOUCHER"), QStringLiteral("Not in books - new voucher")},
    {QStringLiteral("REVIEW"), QStringLiteral("Needs review")},
};

// Covers the same five statuses as STATUS_TEXT; a new status needs an entry in both, or its text
// or fill comes back as none.
const std::vector<std::pair<QString, Fill>> STATUS_FILL = {
    {QStringLiteral("MATCHED"), GOOD},    {QStringLiteral("ALREADY_RECONCILED"), INFO},
    {QStringLiteral("PROBABLE"), WARN},   {QStringLiteral("NEW_VOUCHER"), EDIT},
    {QStringLiteral("REVIEW"), BAD},
};

namespace {
// An unknown status gives no value instead of an error, and the caller decides what to show.
template <typename T>
std::optional<T> lookup(const std::vector<std::pair<QString, T>>& table, const QString& status) {
  for (const auto& [key, value] : table)
    if (key == status) return value;
  return std::nullopt;
}
}  // namespace

std::optional<QString> status_text(const QString& status) { return lookup(STATUS_TEXT, status); }
std::optional<Fill> status_fill(const QString& status) { return lookup(STATUS_FILL, status); }

// A missing amount stays missing, so it can be told apart from a real 0.
std::optional<double> f(const std::optional<Decimal>& v) {
  if (!v) return std::nullopt;
  if (v->is_zero()) return 0.0;  // never a negative zero
  return v->to_double();
}

// No number becomes an empty value, which leaves the cell blank but still able to carry a style.
Value cell_value(const std::optional<double>& v) { return v ? Value(*v) : Value(); }

Sheet& sheet(Workbook& wb, const QString& title, const QStringList& headers, const std::vector<double>& widths) {
  Sheet& ws = add_sheet(wb, title);
  std::vector<Value> heading(headers.begin(), headers.end());
  append(ws, heading);
  // The widths, not the headers, decide which heading cells are styled, so pass one width per
  // header: a header beyond them stays plain, and an extra width creates an empty styled cell.
  for (std::size_t i = 0; i < widths.size(); ++i) {
    const int col = static_cast<int>(i) + 1;
    ws.widths[col] = widths[i];
    restyle(ws, 1, col, [](Style& s) {
      s.fill = HDR_FILL;
      s.font = HDR_FONT;
      s.alignment = Alignment{QStringLiteral("center"), true};
    });
  }
  ws.heights[1] = 30;
  ws.freeze = QStringLiteral("A2");
  return ws;
}

// Column numbers count from 1. Short rows are filled up with empty cells to the widest row, so
// that the borders run across the whole table.
void fmt(Sheet& ws, const std::vector<int>& money_cols, const std::vector<int>& date_cols) {
  const int last_row = max_row(ws);
  const int last_col = max_column(ws);
  // Few distinct styles meet many cells: remember what each became per column kind.
  std::unordered_map<long long, int> restyled;
  for (int col = 1; col <= last_col; ++col) {
    const bool money = std::find(money_cols.begin(), money_cols.end(), col) != money_cols.end();
    const bool date = std::find(date_cols.begin(), date_cols.end(), col) != date_cols.end();
    const long long kind = (money ? 1 : 0) + (date ? 2 : 0);
    for (int row = 2; row <= last_row; ++row) {
      Cell& c = cell(ws, row, col);
      // kind is 0 to 3, so style * 4 + kind is unique for each pair: style 5 in a money column
      // gives 21.
      const long long memo = static_cast<long long>(c.style) * 4 + kind;
      const auto known = restyled.find(memo);
      if (known != restyled.end()) {
        c.style = known->second;
        continue;
      }
      Style s = ws.styles->at(c.style);
      s.border = THIN;
      if (money) s.number_format = MONEY;
      // Set after the money format, so a column listed as both is shown as a date.
      if (date) s.number_format = DATE;
      c.style = ws.styles->intern(s);
      restyled.emplace(memo, c.style);
    }
  }
  // A sheet with only its heading row gets no filter.
  if (last_row > 1) ws.auto_filter = Range{1, 1, last_row, last_col};
}

// Changes only the fill; the font, border and number format stay, and a cell that does not exist
// yet is created.
void set_fill(Sheet& ws, int row, int col, const Fill& fill) {
  restyle(ws, row, col, [&fill](Style& s) { s.fill = fill; });
}

}  // namespace zel::report
