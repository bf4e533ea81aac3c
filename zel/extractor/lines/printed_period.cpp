#include "zel/extractor/lines/printed_period.h"

#include <QLocale>
#include <algorithm>

#include "zel/pycompat/pyre.h"
#include "zel/statement/parse_utils.h"

namespace zel::extractor {

std::optional<int> _month_named(const QString& word) {
  const QString lower = word.toLower();
  for (const auto& [abbreviation, month] : parse_utils::MONTHS)
    if (lower == abbreviation || lower == QLocale::c().monthName(month).toLower()) return month;
  return std::nullopt;
}

namespace {

// One day of a period line as printed: day first ("1 April 2021",
// "01-Apr-21", "01/04/2021"), year first ("2022-10-01") or month first
// ("December 01, 2017").
std::optional<QDate> period_day(const QString& text) {
  static const QRegularExpression named = pyre::compile(
      QStringLiteral(R"(^(\d{1,2})[\s\-/.]*([A-Za-z]{3,9})\.?[\s\-/.,]*(\d{2}|\d{4})$)"));
  static const QRegularExpression month_first =
      pyre::compile(QStringLiteral(R"(^([A-Za-z]{3,9})\.?\s*(\d{1,2}),?\s*(\d{4})$)"));
  const QString day = text.trimmed();
  if (const auto m = pyre::fullmatch(month_first, day)) {
    const std::optional<int> month = _month_named(m->captured(1));
    if (!month) return std::nullopt;
    const QDate date(m->captured(3).toInt(), *month, m->captured(2).toInt());
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
  }
  // A month named in full reads as its abbreviation does.
  if (const auto m = pyre::fullmatch(named, day)) {
    const std::optional<int> month = _month_named(m->captured(2));
    if (!month) return std::nullopt;
    return parse_utils::parse_date(
        QStringLiteral("%1 %2 %3").arg(m->captured(1), QLocale::c().monthName(*month, QLocale::ShortFormat),
                                       m->captured(3)));
  }
  return parse_utils::parse_date(day);
}

// The periods one pattern finds (the days its first two groups capture), each once, in the order printed.
void add_periods(std::vector<PrintedPeriod>& periods, const QRegularExpression& period, const QString& text) {
  for (auto it = period.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    const std::optional<QDate> from = period_day(match.captured(1));
    const std::optional<QDate> to = period_day(match.captured(2));
    if (!from || !to || *to < *from) continue;
    const PrintedPeriod found{*from, *to};
    if (std::find(periods.begin(), periods.end(), found) == periods.end()) periods.push_back(found);
  }
}

}  // namespace

std::vector<PrintedPeriod> _printed_periods(const QString& text) {
  static const QString day = QStringLiteral(
      R"(([0-9]{4}-[0-9]{1,2}-[0-9]{1,2})"
      R"(|[A-Za-z]{3,9}\.?\s*[0-9]{1,2},?\s*[0-9]{4})"
      R"(|[0-9]{1,2}[\s\-/.]*(?:[A-Za-z]{3,9}\.?|[0-9]{1,2})[\s\-/.,]*[0-9]{2,4}))");
  static const QRegularExpression period = pyre::compile(
      QStringLiteral(R"(\b(?:from|period(?:\s+of)?|for|between)\s*:?\s*)") + day +
          QStringLiteral(R"(\s*(?:to|-|and)\s*:?\s*)") + day,
      pyre::IGNORECASE);
  // Without a word before it, a period is two whole days, each with its
  // full year, joined by "to" ("1 May 2025 to 31 May 2025").
  static const QString whole_day = QStringLiteral(
      R"(\b([0-9]{4}-[0-9]{1,2}-[0-9]{1,2})"
      R"(|[A-Za-z]{3,9}\.?\s*[0-9]{1,2},?\s*[0-9]{4})"
      R"(|[0-9]{1,2}[\s\-/.]*(?:[A-Za-z]{3,9}\.?|[0-9]{1,2})[\s\-/.,]*[0-9]{4})(?![0-9]))");
  static const QRegularExpression bare_period =
      pyre::compile(whole_day + QStringLiteral(R"(\s+to\s*:?\s*)") + whole_day, pyre::IGNORECASE);
  std::vector<PrintedPeriod> periods;
  add_periods(periods, period, text);
  if (periods.empty()) add_periods(periods, bare_period, text);
  return periods;
}

std::optional<PrintedPeriod> _printed_period(const QString& text) {
  const std::vector<PrintedPeriod> periods = _printed_periods(text);
  if (periods.empty()) return std::nullopt;
  return periods.front();
}

}  // namespace zel::extractor
