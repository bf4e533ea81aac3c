#include "zel/sheet_import/read_sheet.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "zel/checks/validate.h"
#include "zel/errors.h"
#include "zel/extractor/lines/balances.h"
#include "zel/extractor/lines/metadata.h"
#include "zel/extractor/lines/printed_period.h"
#include "zel/extractor/lines/rows.h"
#include "zel/sheet_import/sheet_heading.h"
#include "zel/sheet_import/sheet_rows.h"
#include "zel/sheet_import/text_blocks.h"
#include "zel/statement/parse_utils.h"

namespace zel::sheet_import {
namespace {

using Json = nlohmann::ordered_json;

const QString NO_HEADING = QStringLiteral(
    "Could not find the transactions heading in this sheet (a Date column and Debit + Credit, or Amount with Dr/Cr or "
    "Balance). Add the bank's words under 'header_aliases' in config.yaml.");
const QString NO_LINES = QStringLiteral("The heading was found but no transaction rows below it.");

// A mapping value taken as a whole number the way int() takes it: numbers
// (fractions cut off), booleans and texts of digits.
int to_int(const Json& value, const char* what) {
  if (value.is_number_integer()) return static_cast<int>(value.get<long long>());
  if (value.is_number_float() && std::isfinite(value.get<double>())) return static_cast<int>(std::trunc(value.get<double>()));
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  if (value.is_string()) {
    bool ok = false;
    const int number = QString::fromStdString(value.get<std::string>()).trimmed().toInt(&ok);
    if (ok) return number;
  }
  throw ValueError(QStringLiteral("The column mapping's %1 is not a whole number: %2")
                       .arg(QString::fromLatin1(what), QString::fromStdString(value.dump())));
}

QString line_text(const Row& row) {
  QStringList texts;
  for (const Cell& cell : row) texts.append(txt(cell));
  return texts.join(u' ').trimmed();
}

// The rows above the heading, or the first 40 when the heading is the first
// row or there is none: each row's cell texts joined by blanks, one row a line.
// The rows above the heading, where a bank prints its name, account and
// period. Without a heading there are no lines either; the first rows then
// tell what they can. The lines themselves never count: a narration naming
// another bank ("NEFT from Punjab National Bank") is not this statement's bank.
QString heading_text(const Grid& rows, std::optional<int> heading_row) {
  const int count = heading_row ? std::clamp<int>(*heading_row, 0, static_cast<int>(rows.size()))
                                : std::min<int>(40, static_cast<int>(rows.size()));
  QStringList lines;
  for (int r = 0; r < count; ++r) {
    QStringList texts;
    for (const Cell& cell : rows[r]) texts.append(txt(cell));
    lines.append(texts.join(u' '));
  }
  return lines.join(u'\n');
}

// A number below zero, or a text that starts "-" or "(-": brackets alone do not count.
bool negative(const Cell& v) {
  if (const qint64* whole = std::get_if<qint64>(&v)) return *whole < 0;
  if (const double* real = std::get_if<double>(&v)) return *real < 0;
  const QString text = txt(v);
  return text.startsWith(u'-') || text.startsWith(QLatin1String("(-"));
}

// A row that prints the balance the statement closes on ("CLOSING BALANCE").
bool closing_row(const QString& text) {
  static const QRegularExpression closing(QStringLiteral(R"(\bclosing\s+bal(ance)?\b)"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::UseUnicodePropertiesOption);
  return closing.match(text).hasMatch();
}

// A separator row such as "********" carries no words to add to a narration.
bool has_words(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

struct Walk {
  const ColumnMap& cols;

  Cell g(const Row& row, const char* field) const {
    const auto found = cols.find(QString::fromLatin1(field));
    if (found == cols.end() || found->second < 0 || found->second >= static_cast<int>(row.size())) return QString();
    return row[found->second];
  }
};

// A printed balance of zero is a balance (amount cells treat zero as empty,
// as downloads print it there), also a sheet's running sum left a trace of
// arithmetic below a paisa from zero; only an empty or unreadable cell is none.
std::optional<Decimal> signed_balance(const Cell& cell) {
  const auto [value, side] = amount(cell);
  if (!value) {
    const Decimal zero = Decimal().quantize(-2);
    if (const qint64* whole = std::get_if<qint64>(&cell)) return *whole == 0 ? std::optional<Decimal>(zero) : std::nullopt;
    constexpr double HALF_PAISA = 0.005;
    if (const double* real = std::get_if<double>(&cell))
      return std::abs(*real) < HALF_PAISA ? std::optional<Decimal>(zero) : std::nullopt;
    const std::optional<Decimal> printed = parse_utils::parse_amount(txt(cell)).first;
    return printed && printed->is_zero() ? std::optional<Decimal>(zero) : std::nullopt;
  }
  return side == u"DR" ? -*value : *value;
}

// A line's cells as the sheet prints them, for the user to check the line
// against: its row, its amount cells and, of a workbook, its sheet. A long
// download holds no narration here, the line has its own, nor an empty cell,
// which shows nothing; but where any of the file's tables has an amount
// column every line keeps that cell, empty or not, as the check of how a
// single amount column signs its withdrawals looks at each line that has one.
models::Cells printed_cells(const Walk& walk, const Row& row, int n, bool amount_column, const QString* sheet) {
  constexpr std::array<const char*, 4> FIELDS{"debit", "credit", "amount", "balance"};
  constexpr std::size_t AMOUNT = 2;
  models::Cells cells;
  cells.set("row", n);
  for (std::size_t i = 0; i < FIELDS.size(); ++i) {
    const QString text = txt(walk.g(row, FIELDS[i]));
    if (!text.isEmpty() || (amount_column && i == AMOUNT)) cells.set_text(FIELDS[i], text.toStdString());
  }
  if (sheet) cells.set_text("sheet", sheet->toStdString());
  return cells;
}

// A worksheet that holds the statement's table, and where that table is.
struct Table {
  Sheet* sheet;
  Heading heading;
};

// The heading the mapping gives: its row and columns, as the user chose them.
std::optional<Heading> mapped_heading(const Json& map) {
  const Json cols = map.value("cols", Json());
  if (!cols.is_object() || cols.empty()) return std::nullopt;
  Heading mapped;
  mapped.row = map.contains("header_row") && !map["header_row"].is_null() ? to_int(map["header_row"], "header_row") : 0;
  for (const auto& [field, col] : cols.items())
    if (!col.is_null()) mapped.cols[QString::fromStdString(field)] = to_int(col, "column");
  return mapped;
}

// Of several worksheets, a mapping chosen on one of them reads those whose
// heading row carries the same headings, wherever the row stands; a mapping
// that names no headings reads every sheet with its rows and columns.
std::optional<Heading> mapped_on(const Grid& rows, const Heading& mapped, const QStringList& wanted) {
  if (wanted.isEmpty() || heading_texts(rows, mapped.row) == wanted) return mapped;
  if (const auto row = row_of_headings(rows, wanted)) return Heading{*row, mapped.cols};
  return std::nullopt;
}

bool has_content(const Grid& rows) {
  return std::any_of(rows.begin(), rows.end(), [](const Row& row) { return !line_text(row).isEmpty(); });
}

QString quoted(const QString& name) { return u'"' + name + u'"'; }

// A sheet signs its single amount column when, among the rows below its
// heading, an amount is printed below zero.
bool signs_amounts(const Grid& rows, const Heading& heading) {
  if (!heading.cols.count(QStringLiteral("amount")) || heading.cols.count(QStringLiteral("drcr"))) return false;
  const Walk walk{heading.cols};
  for (int r = heading.row + 1; r < std::min<int>(static_cast<int>(rows.size()), heading.row + 400); ++r)
    if (negative(walk.g(rows[r], "amount"))) return true;
  return false;
}

// The rows below one table's heading as statement lines, appended to the
// statement's. A narration continues only within its own sheet, and a footer
// ends only its own sheet's table. Each row is let go once it is walked, so
// the lines grow into the memory the grid gave back rather than beside it,
// and their narrations and refs lie side by side in blocks of their own.
void walk_table(models::Statement& st, const Table& table, bool signed_sheet, bool amount_column, bool name_sheets) {
  Grid& rows = table.sheet->rows;
  const Heading& heading = table.heading;
  const Walk walk{heading.cols};
  std::shared_ptr<models::StatementTxn> last;
  TextBlocks line_texts;
  // At most a line a row: room made as the lines come would double past them.
  st.txns.reserve(st.txns.size() + rows.size());
  for (int r = std::max(heading.row + 1, 0); r < static_cast<int>(rows.size()); ++r) {
    const Row row = std::exchange(rows[r], Row());
    const int n = r + 1;
    const QString text = line_text(row);
    if (text.isEmpty()) continue;
    const std::optional<QDate> when = date(walk.g(row, "date"));
    const QString narration = txt(walk.g(row, "narration"));

    // A download's closing-balance row is the figure it prints of itself, as
    // a printed statement's is: the lines are checked against it. It is no
    // line, nor the end of the narration above it. Of several sheets, the
    // last one's closes the statement.
    if (closing_row(when ? narration : text)) {
      if (const auto closing = signed_balance(walk.g(row, "balance"))) st.printed.closing = closing;
      continue;
    }

    if (!when) {
      if (extractor::found(extractor::FOOTER_STOP, text) && last) break;
      if (extractor::found(extractor::OPENING_ROW, text)) {
        const auto opening = signed_balance(walk.g(row, "balance"));
        if (opening && !st.opening_balance && st.txns.empty()) st.opening_balance = opening;
        continue;
      }
      if (last && !narration.isEmpty() && has_words(narration) && !amount(walk.g(row, "debit")).first &&
          !amount(walk.g(row, "credit")).first && !amount(walk.g(row, "amount")).first)
        last->narration = (last->narration + u' ' + narration).trimmed();
      continue;
    }

    if (extractor::found(extractor::OPENING_ROW, narration)) {
      const auto opening = signed_balance(walk.g(row, "balance"));
      if (opening && !st.opening_balance && st.txns.empty()) st.opening_balance = opening;
      continue;
    }
    if (extractor::found(extractor::SKIP_ROW, narration)) continue;

    std::optional<Decimal> debit = amount(walk.g(row, "debit")).first;
    std::optional<Decimal> credit = amount(walk.g(row, "credit")).first;
    const auto [single, single_side] = amount(walk.g(row, "amount"));
    const QString drcr = txt(walk.g(row, "drcr")).toUpper();
    QString note;
    if (single && !debit && !credit) {
      QString side = single_side;
      if (side.isEmpty()) {
        if (drcr.startsWith(u'C') || drcr.startsWith(QLatin1String("DEP")) || drcr.startsWith(u'R')) side = QStringLiteral("CR");
        else if (drcr.startsWith(u'D') || drcr.startsWith(u'W') || drcr.startsWith(u'P')) side = QStringLiteral("DR");
      }
      if (side.isEmpty() && signed_sheet) side = negative(walk.g(row, "amount")) ? QStringLiteral("DR") : QStringLiteral("CR");
      if (side == u"CR") {
        credit = single;
      } else {
        debit = single;
        if (side.isEmpty()) note = QStringLiteral("direction unknown");
      }
    }
    const std::optional<Decimal> balance = signed_balance(walk.g(row, "balance"));
    if (!debit && !credit) {
      // A dated row with neither amount nor a balance other than zero is no line.
      if (!balance || balance->is_zero()) continue;
      note = QStringLiteral("amount missing");
    }

    auto line = std::make_shared<models::StatementTxn>();
    line->date = *when;
    line->narration = line_texts.keep(narration);
    line->debit = debit.value_or(Decimal());
    line->credit = credit.value_or(Decimal());
    line->balance = balance;
    line->ref = line_texts.keep(txt(walk.g(row, "ref")));
    line->value_date = date(walk.g(row, "value_date"));
    line->page = n;
    line->source = QStringLiteral("sheet");
    line->note = note;
    line->raw = printed_cells(walk, row, n, amount_column, name_sheets ? &table.sheet->name : nullptr);
    st.txns.push_back(line);
    last = line;
  }

  // A heading row chosen on a sheet that has none is its first line: it is
  // not read, so the user is told rather than left with a shifted opening.
  if (heading.row >= 0 && heading.row < static_cast<int>(rows.size()) && reads_like_line(rows[heading.row]))
    st.warnings.append(QStringLiteral("Row %1%2, taken as the heading row, reads like a transaction (%3). It is not "
                                      "among the lines: if the sheet has no heading row, choose \"none\" as the "
                                      "heading row in the column mapping.")
                           .arg(heading.row + 1)
                           .arg(name_sheets ? QStringLiteral(" of sheet ") + quoted(table.sheet->name) : QString())
                           .arg(line_text(rows[heading.row]).left(80)));
}

// The sheets the mapping names: the worksheet of exactly its name, else every
// sheet of the file.
std::vector<Sheet> sheets_named(const QString& path, const Json& map) {
  std::vector<Sheet> sheets = read_sheets(path);
  if (map.contains("sheet") && map["sheet"].is_string()) {
    const QString name = QString::fromStdString(map["sheet"].get<std::string>());
    const auto named = std::find_if(sheets.begin(), sheets.end(), [&](const Sheet& s) { return s.name == name; });
    if (!name.isEmpty() && named != sheets.end()) {
      std::vector<Sheet> chosen;
      chosen.push_back(std::move(*named));
      return chosen;
    }
  }
  return sheets;
}

// A file in UTF-8 but for a few bytes: those bytes were read as U+FFFD, and
// the user checks the lines that held them against the bank's own statement.
QString stray_bytes_text(const std::vector<int>& lines) {
  constexpr std::size_t NAMED = 5;
  QStringList named;
  for (std::size_t i = 0; i < std::min(lines.size(), NAMED); ++i) named << QString::number(lines[i]);
  const QString rest = lines.size() > NAMED ? QStringLiteral(" and %1 more").arg(lines.size() - NAMED) : QString();
  const QString what = QStringLiteral("not UTF-8 text like the rest of the file; they were read as \"\uFFFD\".");
  if (lines.size() == 1)
    return QStringLiteral("Line %1 of the file holds bytes that are %2 Check that line against the bank's statement.")
        .arg(named.front(), what);
  return QStringLiteral("%1 lines of the file (%2%3) hold bytes that are %4 Check those lines against the bank's "
                        "statement.")
      .arg(lines.size())
      .arg(named.join(QStringLiteral(", ")), rest, what);
}

// Where no sheet holds a table, the largest tells what it can of the statement.
const Sheet& largest(const std::vector<Sheet>& sheets) {
  return *std::max_element(sheets.begin(), sheets.end(),
                           [](const Sheet& a, const Sheet& b) { return a.rows.size() < b.rows.size(); });
}

}  // namespace

QString in_sheet(const models::StatementTxn& line) {
  const std::optional<QString> sheet = line.raw.text("sheet");
  if (!sheet) return QString();
  return QStringLiteral(" in sheet ") + quoted(*sheet);
}

QStringList mapping_headings(const Json& mapping) {
  QStringList out;
  const auto it = mapping.find("headings");
  if (it == mapping.end() || !it->is_array()) return out;
  for (const Json& h : *it) out << (h.is_string() ? QString::fromStdString(h.get<std::string>()) : QString());
  return out;
}

// A workbook of several sheets (one a month, say) is one statement: every
// sheet that holds the statement's table is read in workbook order and its
// lines follow the sheet before, so the running balance is checked across
// them. Sheets without a table, and sheets that cannot be read, are named.
models::Statement read_sheet(const QString& path, const std::optional<Json>& mapping) {
  const Json map = mapping && mapping->is_object() ? *mapping : Json::object();
  std::vector<Sheet> sheets = sheets_named(path, map);

  models::Statement st;
  st.file = path;

  const std::optional<Heading> mapped = mapped_heading(map);
  const QStringList wanted = sheets.size() > 1 ? mapping_headings(map) : QStringList();
  std::vector<Table> tables;
  std::vector<const Sheet*> readable;
  for (Sheet& sheet : sheets) {
    if (!sheet.unreadable.isEmpty()) continue;
    readable.push_back(&sheet);
    const std::optional<Heading> heading = mapped ? mapped_on(sheet.rows, *mapped, wanted) : header(sheet.rows);
    if (heading) tables.push_back({&sheet, *heading});
  }
  if (readable.empty() && !sheets.empty()) throw ValueError(unreadable_text(sheets.front()));

  for (const Sheet& sheet : sheets)
    if (!sheet.unreadable.isEmpty())
      st.warnings.append(unreadable_text(sheet) + QStringLiteral(" Its lines are missing from this statement."));
  for (const Sheet& sheet : sheets)
    if (!sheet.stray_byte_lines.empty()) st.warnings.append(stray_bytes_text(sheet.stray_byte_lines));

  if (tables.empty()) {
    if (!sheets.empty()) extractor::_fill_metadata(st, heading_text(largest(sheets).rows, std::nullopt));
    st.warnings.append(NO_HEADING);
    return st;
  }
  for (const Sheet* sheet : readable)
    if (std::none_of(tables.begin(), tables.end(), [&](const Table& t) { return t.sheet == sheet; }) &&
        has_content(sheet->rows))
      st.warnings.append(
          QStringLiteral("Sheet %1 holds no transactions table and was not read.").arg(quoted(sheet->name)));

  extractor::_fill_metadata(st, heading_text(tables.front().sheet->rows, tables.front().heading.row));
  const bool signed_sheet =
      std::any_of(tables.begin(), tables.end(), [](const Table& t) { return signs_amounts(t.sheet->rows, t.heading); });
  const bool amount_column = std::any_of(tables.begin(), tables.end(),
                                         [](const Table& t) { return t.heading.cols.count(QStringLiteral("amount")); });
  for (const Table& table : tables) walk_table(st, table, signed_sheet, amount_column, sheets.size() > 1);

  for (std::size_t i = 0; i < st.txns.size(); ++i) st.txns[i]->idx = static_cast<int>(i) + 1;
  st.pages = std::max(1, static_cast<int>((st.txns.size() + ROWS_PER_PAGE - 1) / ROWS_PER_PAGE));

  if (st.txns.empty()) {
    st.warnings.append(NO_LINES);
    return st;
  }
  const auto [earliest, latest] = std::minmax_element(st.txns.begin(), st.txns.end(),
                                                      [](const auto& a, const auto& b) { return a->date < b->date; });
  if (!st.period_from) st.period_from = (*earliest)->date;
  if (!st.period_to) st.period_to = (*latest)->date;
  // Sheets joined as one statement run to the period the last of them
  // prints, and on to their last line: a period a sheet prints is that
  // sheet's as it was downloaded, not the workbook's, which its holder may
  // have gone on filling.
  if (tables.size() > 1) {
    const Table& end = tables.back();
    const auto printed = extractor::_printed_period(heading_text(end.sheet->rows, end.heading.row));
    st.period_to = std::max(printed ? printed->to : *st.period_to, (*latest)->date);
  }
  // The checks need only the lines: what is left of the grid (the rows above
  // each heading, the sheets without a table) is let go before they add
  // their findings.
  tables.clear();
  readable.clear();
  std::vector<Sheet>().swap(sheets);
  extractor::_validate_balances(st);
  validate::validate(st);
  return st;
}

}  // namespace zel::sheet_import
