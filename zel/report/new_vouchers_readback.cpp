// Reads the user's decisions back from an edited "New Vouchers" sheet.
#include "zel/errors.h"
#include "zel/pycompat/pyjson.h"
#include "zel/report/report.h"
#include "zel/sheet_import/xlsx_reader.h"

namespace zel::report {
namespace {

using sheet_import::Cell;
using sheet_import::Row;

// Python's str() of a cell value.
QString as_text(const Cell& value) {
  if (const auto* text = std::get_if<QString>(&value)) return *text;
  if (const auto* whole = std::get_if<qint64>(&value)) return QString::number(*whole);
  if (const auto* number = std::get_if<double>(&value)) return QString::fromStdString(pyjson::float_repr(*number));
  if (const auto* flag = std::get_if<bool>(&value)) return *flag ? QStringLiteral("True") : QStringLiteral("False");
  if (const auto* moment = std::get_if<QDateTime>(&value))
    return moment->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  if (const auto* date = std::get_if<QDate>(&value)) return date->toString(Qt::ISODate);
  if (const auto* time = std::get_if<QTime>(&value)) return time->toString(QStringLiteral("HH:mm:ss"));
  // A cell kind not tested above gives a null string instead of an error.
  return {};
}

// Empty as a spreadsheet user means it: no value, empty text, zero or false.
bool is_empty(const std::optional<Cell>& value) {
  if (!value) return true;
  if (const auto* text = std::get_if<QString>(&*value)) return text->isEmpty();
  if (const auto* whole = std::get_if<qint64>(&*value)) return *whole == 0;
  if (const auto* number = std::get_if<double>(&*value)) return *number == 0;
  if (const auto* flag = std::get_if<bool>(&*value)) return !*flag;
  // Dates and times are never empty. Text "0" is not empty either, although a numeric 0 is.
  return false;
}

// The emptiness test comes first so that a numeric 0 or a false cell gives empty text, not "0" or
// "False"; it also guards the dereference of a missing value.
QString text_or_empty(const std::optional<Cell>& value) {
  return is_empty(value) ? QString() : as_text(*value).trimmed();
}

Decimal amount(const std::optional<Cell>& value) {
  // A blank, zero or false cell counts as 0, so a row needs only one of its two amounts filled in.
  // A cell holding 1250.5 goes through the text "1250.5" and ends as 1250.50.
  const QString text = is_empty(value) ? QStringLiteral("0") : as_text(*value);
  const auto parsed = Decimal::parse(text.trimmed());
  if (!parsed) throw ValueError(QStringLiteral("Invalid amount in the New Vouchers sheet: \"%1\"").arg(text));
  return parsed->quantize(-2);
}

}  // namespace

std::vector<NewVoucherRow> read_new_vouchers(const QString& path) {
  const sheet_import::XlsxWorkbook book(sheet_import::read_bytes(path));
  const int sheet = static_cast<int>(book.sheet_names().indexOf(QStringLiteral("New Vouchers")));
  if (sheet < 0) return {};
  const sheet_import::Grid grid = book.rows(sheet);
  if (grid.empty()) return {};

  QStringList headings;
  // An empty heading still takes its place in the list, so that an index into headings is also the
  // index of the cell in each row.
  for (const Cell& c : grid.front()) headings.append(is_empty(c) ? QString() : as_text(c).trimmed().toLower());
  // Gives the first heading that begins with the words, which must be lower case because the
  // headings were lowered. A heading not found gives no index, and value() then treats that column
  // as missing in each row.
  const auto col = [&headings](const QString& words) -> std::optional<std::size_t> {
    for (qsizetype i = 0; i < headings.size(); ++i)
      if (headings[i].startsWith(words)) return static_cast<std::size_t>(i);
    return std::nullopt;
  };
  const auto key_col = col(QStringLiteral("key"));
  const auto ledger_col = col(QStringLiteral("ledger"));
  const auto type_col = col(QStringLiteral("voucher type"));
  const auto group_col = col(QStringLiteral("group"));
  const auto post_col = col(QStringLiteral("post"));
  const auto date_col = col(QStringLiteral("date"));
  const auto debit_col = col(QStringLiteral("withdrawal"));
  const auto credit_col = col(QStringLiteral("deposit"));

  std::vector<NewVoucherRow> rows;
  for (std::size_t r = 1; r < grid.size(); ++r) {
    const Row& cells = grid[r];
    // Rows may be shorter than the heading row: with 3 cells, column index 5 reads as missing
    // instead of running past the end.
    const auto value = [&cells](const std::optional<std::size_t>& c) -> std::optional<Cell> {
      if (!c || *c >= cells.size()) return std::nullopt;
      return cells[*c];
    };
    const auto key = value(key_col);
    // Rows without a key are dropped before their amounts are parsed, so a note or total below the
    // table cannot raise an amount error. Without a key column no row is returned.
    if (cells.empty() || is_empty(key)) continue;

    NewVoucherRow row;
    row.key = as_text(*key).trimmed();
    row.ledger = text_or_empty(value(ledger_col));
    row.vch_type = text_or_empty(value(type_col));
    row.group = text_or_empty(value(group_col));
    const auto post = value(post_col);
    // Posting needs a clear yes: "y" and " Yes" count, while a blank becomes "N".
    row.post = (is_empty(post) ? QStringLiteral("N") : as_text(*post)).trimmed().toUpper().startsWith(u'Y');
    const auto date = value(date_col);
    // This test is narrower than is_empty: a numeric 0 stays in the row as the user's entry, and
    // only a missing cell or empty text leaves the date unset.
    if (date && !(std::holds_alternative<QString>(*date) && std::get<QString>(*date).isEmpty())) {
      if (const auto* moment = std::get_if<QDateTime>(&*date)) row.date = moment->date();
      else row.date = *date;
    }
    // A bad amount throws out of the whole read, so the caller gets no partial list.
    row.debit = amount(value(debit_col));
    row.credit = amount(value(credit_col));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace zel::report
