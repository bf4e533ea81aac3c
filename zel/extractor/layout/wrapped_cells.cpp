#include "zel/extractor/layout/wrapped_cells.h"

#include <QString>

#include "zel/extractor/layout/amount_words.h"
#include "zel/pycompat/pyre.h"
#include "zel/statement/parse_utils.h"

namespace zel::extractor {

namespace {

constexpr const char* AMOUNT_FIELDS[] = {"debit", "credit", "amount", "balance"};
constexpr const char* DATE_FIELDS[] = {"date", "value_date"};

QString text_of(const CellMap& cells, const char* field) {
  const auto it = cells.find(field);
  if (it == cells.end() || !it->is_string()) return {};
  return QString::fromStdString(it->get<std::string>()).trimmed();
}

// The start of an amount: digits and group commas, maybe a full stop and one decimal.
bool amount_start(const QString& text) {
  static const QRegularExpression start = pyre::compile(QStringLiteral(R"(\d[\d,]*(\.\d?)?)"));
  return pyre::fullmatch(start, text).has_value();
}

bool amount_tail(const QString& text) {
  static const QRegularExpression tail = pyre::compile(QStringLiteral(R"(\.?\d{1,2})"));
  return pyre::fullmatch(tail, text).has_value();
}

bool digits_only(const QString& text) {
  static const QRegularExpression digits = pyre::compile(QStringLiteral(R"(\d{1,4})"));
  return pyre::fullmatch(digits, text).has_value();
}

// A date cell that reads as a date only because the cell cut its year after
// the century ("12-03-20" over "25", "12 Mar 20" over "25").
bool year_cut_at_century(const QString& head) {
  static const QRegularExpression century = pyre::compile(QStringLiteral(R"(.*\D(19|20))"));
  const bool at_century = head.endsWith(QLatin1String("19")) || head.endsWith(QLatin1String("20"));
  return at_century && pyre::fullmatch(century, head).has_value();
}

}  // namespace

bool _date_cut_at_century(const CellMap& cells) { return year_cut_at_century(text_of(cells, "date")); }

bool _amount_cut_short(const CellMap& cells) {
  for (const char* field : AMOUNT_FIELDS) {
    const QString text = text_of(cells, field);
    if (!text.isEmpty() && !is_amount_word(text) && amount_start(text)) return true;
  }
  return false;
}

std::vector<const char*> _join_wrapped_amounts(CellMap& cells, const CellMap& next) {
  std::vector<const char*> taken;
  for (const char* field : AMOUNT_FIELDS) {
    const QString head = text_of(cells, field), tail = text_of(next, field);
    if (head.isEmpty() || is_amount_word(head) || !amount_start(head) || !amount_tail(tail)) continue;
    QString joined = head + tail;
    // A wrap just before the full stop, or a stop the scan lost.
    if (!is_amount_word(joined) && !head.contains(u'.') && !tail.contains(u'.'))
      joined = head + QLatin1Char('.') + tail;
    if (!is_amount_word(joined)) continue;
    cells[field] = joined.toStdString();
    taken.push_back(field);
  }
  // A figure joined from two rows is no longer the words its shapes confirmed.
  if (!taken.empty() && cells.contains("_confirmed")) {
    QStringList confirmed = QString::fromStdString(cells["_confirmed"].get<std::string>()).split(u',');
    for (const char* field : taken) confirmed.removeAll(QString::fromLatin1(field));
    if (confirmed.isEmpty())
      cells.erase("_confirmed");
    else
      cells["_confirmed"] = confirmed.join(u',').toStdString();
  }
  return taken;
}

std::vector<const char*> _join_wrapped_dates(CellMap& cells, const CellMap& next, bool ocr) {
  std::vector<const char*> taken;
  for (const char* field : DATE_FIELDS) {
    QString head = text_of(cells, field), tail = text_of(next, field);
    if (ocr) head = parse_utils::ocr_fix_date(head), tail = parse_utils::ocr_fix_date(tail);
    if (head.isEmpty() || !digits_only(tail)) continue;
    // A year is never taken from its first two digits alone.
    if (parse_utils::parse_date(head, ocr) && !(tail.size() == 2 && year_cut_at_century(head))) continue;
    const QString joined = head + tail;
    if (!parse_utils::parse_date(joined, ocr)) continue;
    cells[field] = joined.toStdString();
    taken.push_back(field);
  }
  return taken;
}

}  // namespace zel::extractor
