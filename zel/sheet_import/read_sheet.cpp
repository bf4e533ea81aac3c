#include "zel/sheet_import/read_sheet.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "zel/checks/validate.h"
#include "zel/errors.h"
#include "zel/extractor/lines/balances.h"
#include "zel/extractor/lines/metadata.h"
#include "zel/extractor/lines/rows.h"
#include "zel/sheet_import/sheet_heading.h"
#include "zel/sheet_import/sheet_rows.h"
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

}  // namespace

models::Statement read_sheet(const QString& path, const std::optional<Json>& mapping) {
  const Json map = mapping && mapping->is_object() ? *mapping : Json::object();
  std::optional<QString> sheet;
  if (map.contains("sheet") && map["sheet"].is_string()) sheet = QString::fromStdString(map["sheet"].get<std::string>());
  const Grid rows = read_rows(path, sheet);

  models::Statement st;
  st.file = path;

  std::optional<Heading> heading;
  const Json cols = map.value("cols", Json());
  if (cols.is_object() && !cols.empty()) {
    Heading mapped;
    mapped.row = map.contains("header_row") && !map["header_row"].is_null() ? to_int(map["header_row"], "header_row") : 0;
    for (const auto& [field, col] : cols.items())
      if (!col.is_null()) mapped.cols[QString::fromStdString(field)] = to_int(col, "column");
    heading = mapped;
  } else {
    heading = header(rows);
  }

  extractor::_fill_metadata(st, heading_text(rows, heading ? std::optional<int>(heading->row) : std::nullopt));

  if (!heading) {
    st.warnings.append(NO_HEADING);
    return st;
  }

  const Walk walk{heading->cols};
  const int first = heading->row + 1;
  const bool signed_sheet = [&] {
    if (!heading->cols.count(QStringLiteral("amount")) || heading->cols.count(QStringLiteral("drcr"))) return false;
    for (int r = first; r < std::min<int>(static_cast<int>(rows.size()), heading->row + 400); ++r)
      if (negative(walk.g(rows[r], "amount"))) return true;
    return false;
  }();

  std::shared_ptr<models::StatementTxn> last;
  for (int r = std::max(first, 0); r < static_cast<int>(rows.size()); ++r) {
    const Row& row = rows[r];
    const int n = r + 1;
    const QString text = line_text(row);
    if (text.isEmpty()) continue;
    const std::optional<QDate> when = date(walk.g(row, "date"));
    const QString narration = txt(walk.g(row, "narration"));

    if (!when) {
      if (extractor::found(extractor::FOOTER_STOP, text) && last) break;
      if (extractor::found(extractor::OPENING_ROW, text)) {
        const auto opening = signed_balance(walk.g(row, "balance"));
        if (opening && !st.opening_balance && !last) st.opening_balance = opening;
        continue;
      }
      if (last && !narration.isEmpty() && has_words(narration) && !amount(walk.g(row, "debit")).first &&
          !amount(walk.g(row, "credit")).first && !amount(walk.g(row, "amount")).first)
        last->narration = (last->narration + u' ' + narration).trimmed();
      continue;
    }

    if (extractor::found(extractor::OPENING_ROW, narration)) {
      const auto opening = signed_balance(walk.g(row, "balance"));
      if (opening && !st.opening_balance && !last) st.opening_balance = opening;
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
    line->narration = narration;
    line->debit = debit.value_or(Decimal());
    line->credit = credit.value_or(Decimal());
    line->balance = balance;
    line->ref = txt(walk.g(row, "ref"));
    line->value_date = date(walk.g(row, "value_date"));
    line->page = n;
    line->source = QStringLiteral("sheet");
    line->note = note;
    line->raw = Json{{"row", n},
                     {"narration", narration.toStdString()},
                     {"debit", txt(walk.g(row, "debit")).toStdString()},
                     {"credit", txt(walk.g(row, "credit")).toStdString()},
                     {"amount", txt(walk.g(row, "amount")).toStdString()},
                     {"balance", txt(walk.g(row, "balance")).toStdString()}};
    st.txns.push_back(line);
    last = line;
  }

  // A heading row chosen on a sheet that has none is its first line: it is
  // not read, so the user is told rather than left with a shifted opening.
  if (heading->row >= 0 && heading->row < static_cast<int>(rows.size()) && reads_like_line(rows[heading->row]))
    st.warnings.append(QStringLiteral("Row %1, taken as the heading row, reads like a transaction (%2). It is not "
                                      "among the lines: if the sheet has no heading row, choose \"none\" as the "
                                      "heading row in the column mapping.")
                           .arg(heading->row + 1)
                           .arg(line_text(rows[heading->row]).left(80)));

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
  extractor::_validate_balances(st);
  validate::validate(st);
  return st;
}

}  // namespace zel::sheet_import
