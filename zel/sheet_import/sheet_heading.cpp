/*
 * Finds the row that holds a transactions table's headings and reads dates and amounts from single
 * cells. A heading is found either by classifying each row's texts until one row has the columns
 * needed, or by comparing rows with texts already known, which must have the form heading_texts
 * gives. Where two columns are titled as the date, the rows below decide between them. Cells are
 * read by their stored type first and by their text second. No state is kept between calls but the
 * compiled patterns.
 */
#include "zel/sheet_import/sheet_heading.h"

#include <QRegularExpression>
#include <algorithm>

#include "zel/extractor/layout/heading.h"
#include "zel/statement/parse_utils.h"

namespace zel::sheet_import {

namespace {

// A date cell that also holds a time of day ("28-12-2020 23:47:53").
bool stamped(const Cell& v) {
  static const QRegularExpression clock(QStringLiteral(R"(\b\d{1,2}:\d{2}\b)"));
  // A stored midnight counts as a day without a time, while a text such as "28-12-2020 00:00"
  // counts as stamped.
  if (const QDateTime* dt = std::get_if<QDateTime>(&v)) return dt->time() != QTime(0, 0);
  return date(v) && clock.match(txt(v)).hasMatch();
}

// Two columns titled as the transaction's date, the first stamped with the
// time the transaction was entered, the second with the day alone: the day
// the bank booked it, which the statement's lines run on (a line entered
// after midnight is booked on the day before).
bool booked_day_second(const Grid& rows, std::size_t heading, int first, int second) {
  constexpr std::size_t LOOKED_AT = 40;
  // Rows may be shorter than the heading; a column past a row's end reads as empty text, which
  // holds no date, so the row is passed over.
  const auto at = [](const Row& row, int k) { return k < static_cast<int>(row.size()) ? row[k] : Cell(QString()); };
  int first_stamped = 0, second_stamped = 0;
  for (std::size_t r = heading + 1; r < std::min(rows.size(), heading + 1 + LOOKED_AT); ++r) {
    const Cell a = at(rows[r], first), b = at(rows[r], second);
    if (!date(a) || !date(b)) continue;
    // One stamped cell in the second column is enough to refuse the exchange, so the first need
    // not be looked at in that row.
    if (stamped(b)) ++second_stamped;
    else if (stamped(a)) ++first_stamped;
  }
  return first_stamped > 0 && second_stamped == 0;
}

}  // namespace

std::optional<Heading> header(const Grid& rows) {
  static const QRegularExpression money_like(QStringLiteral(R"(\d[\d,]*\.\d\d)"), QRegularExpression::UseUnicodePropertiesOption);
  const std::size_t limit = std::min<std::size_t>(rows.size(), HEADING_ROWS);
  for (std::size_t r = 0; r < limit; ++r) {
    ColumnMap cols;
    std::optional<int> second_date;
    for (std::size_t k = 0; k < rows[r].size(); ++k) {
      const QString text = txt(rows[r][k]);
      // A cell with an amount such as "1,250.00" belongs to a line, not to a heading.
      if (text.isEmpty() || money_like.match(text).hasMatch()) continue;
      const std::optional<QString> field = extractor::_classify(text);
      if (!field) continue;
      // The first column of a field keeps it. Only a repeated date gets another place, as
      // value_date while that is free; further repeats are ignored.
      if (!cols.count(*field)) {
        cols[*field] = static_cast<int>(k);
      } else if (*field == u"date" && !cols.count(QStringLiteral("value_date"))) {
        cols[QStringLiteral("value_date")] = static_cast<int>(k);
        second_date = static_cast<int>(k);
      }
    }
    // With dates in columns 0 and 1, the exchange leaves date at 1 and value_date at 0. A column
    // classified as value_date by its own text never sets second_date, so it is never exchanged.
    if (second_date && booked_day_second(rows, r, cols[QStringLiteral("date")], *second_date))
      std::swap(cols[QStringLiteral("date")], cols[QStringLiteral("value_date")]);
    QStringList names;
    for (const auto& [name, col] : cols) names.append(name);
    if (cols.count(QStringLiteral("date")) && extractor::_money_ok(names)) return Heading{static_cast<int>(r), cols};
  }
  return std::nullopt;
}

QStringList heading_texts(const Grid& rows, int row) {
  QStringList out;
  if (row < 0 || row >= static_cast<int>(rows.size())) return out;
  for (const Cell& cell : rows[row]) out << txt(cell).simplified().toCaseFolded();
  while (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
  return out;
}

// Equality is exact: order and empty cells between headings count, and an empty `wanted` matches
// the first row without texts.
std::optional<int> row_of_headings(const Grid& rows, const QStringList& wanted, int limit) {
  const int last = std::min<int>(limit, static_cast<int>(rows.size()));
  for (int r = 0; r < last; ++r)
    if (heading_texts(rows, r) == wanted) return r;
  return std::nullopt;
}

std::optional<QDate> date(const Cell& v) {
  if (const QDateTime* dt = std::get_if<QDateTime>(&v)) return dt->date();
  if (const QDate* d = std::get_if<QDate>(&v)) return *d;
  const QString text = txt(v);
  if (text.isEmpty()) return std::nullopt;
  if (auto whole = parse_utils::parse_date(text)) return whole;
  // Reached only when the text as a whole is no date, for cells where more text follows it.
  return parse_utils::find_date_prefix(text).first;
}

std::pair<std::optional<Decimal>, QString> amount(const Cell& v) {
  std::optional<Decimal> number;
  if (const qint64* whole = std::get_if<qint64>(&v)) number = Decimal(static_cast<long long>(*whole));
  if (const double* real = std::get_if<double>(&v)) number = Decimal::from_double(*real);
  if (number) {
    const Decimal value = number->quantize(-2);
    // Tested after quantize, so a number that comes to 0.00 is no amount. A negative one gives its
    // size and side: -250.5 becomes 250.50 with "DR".
    if (value.is_zero()) return {std::nullopt, QString()};
    if (value.is_negative()) return {value.abs(), QStringLiteral("DR")};
    return {value, QString()};
  }
  const QString text = txt(v);
  if (text.isEmpty() || text == u"-" || text == u"--") return {std::nullopt, QString()};
  auto [value, side] = parse_utils::parse_amount(text);
  // The side is kept even without a value.
  if (!value || value->is_zero()) return {std::nullopt, side};
  return {value, side};
}

// The first dated cell is left out of the search for an amount, so its own digits cannot count as
// one. A row whose amounts are all zero does not pass.
bool reads_like_line(const Row& row) {
  const auto dated = std::find_if(row.begin(), row.end(), [](const Cell& c) { return date(c).has_value(); });
  if (dated == row.end()) return false;
  for (auto it = row.begin(); it != row.end(); ++it)
    if (it != dated && amount(*it).first) return true;
  return false;
}

}  // namespace zel::sheet_import
