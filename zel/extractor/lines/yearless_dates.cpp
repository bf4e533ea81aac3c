#include "zel/extractor/lines/yearless_dates.h"

#include <QLocale>

#include "zel/pycompat/pyre.h"
#include "zel/statement/parse_utils.h"

namespace zel::extractor {

namespace {

// The month a word names in full or by its abbreviation ("May", "Sept", "December").
std::optional<int> month_number(const QString& name) {
  const QString lower = name.toLower();
  for (const auto& [abbreviation, month] : parse_utils::MONTHS)
    if (lower == abbreviation || lower == QLocale::c().monthName(month).toLower()) return month;
  return std::nullopt;
}

}  // namespace

std::optional<PrintedPeriod> _printed_period(const QString& text) {
  // A day, a month (named or numbered) and a year.
  static const QString day = QStringLiteral(R"(([0-9]{1,2}[\s\-/.]*(?:[A-Za-z]{3,9}\.?|[0-9]{1,2})[\s\-/.,]*[0-9]{2,4}))");
  static const QRegularExpression period = pyre::compile(
      QStringLiteral(R"((?:from|period)\s*:?\s*)") + day + QStringLiteral(R"(\s*(?:to|-)\s*:?\s*)") + day,
      pyre::IGNORECASE);
  const auto match = pyre::search(period, text);
  if (!match) return std::nullopt;
  const std::optional<QDate> from = parse_utils::parse_date(match->captured(1));
  const std::optional<QDate> to = parse_utils::parse_date(match->captured(2));
  if (!from || !to || *to < *from) return std::nullopt;
  return PrintedPeriod{*from, *to};
}

std::optional<QDate> _date_in_period(const QString& cell, const PrintedPeriod& period) {
  static const QRegularExpression month_day =
      pyre::compile(QStringLiteral(R"(\s*([a-z]{3,9})\.?[\s\-/.]?(\d{1,2})\s*)"), pyre::IGNORECASE);
  static const QRegularExpression day_month =
      pyre::compile(QStringLiteral(R"(\s*(\d{1,2})[\s\-/.]?([a-z]{3,9})\.?\s*)"), pyre::IGNORECASE);
  std::optional<int> month;
  int day = 0;
  if (const auto m = pyre::fullmatch(month_day, cell)) {
    month = month_number(m->captured(1));
    day = m->captured(2).toInt();
  } else if (const auto m = pyre::fullmatch(day_month, cell)) {
    month = month_number(m->captured(2));
    day = m->captured(1).toInt();
  }
  if (!month) return std::nullopt;
  std::optional<QDate> first_valid;
  for (int year = period.from.year(); year <= period.to.year(); ++year) {
    const QDate date(year, *month, day);
    if (!date.isValid()) continue;
    if (period.from <= date && date <= period.to) return date;
    if (!first_valid) first_valid = date;
  }
  return first_valid;
}

}  // namespace zel::extractor
