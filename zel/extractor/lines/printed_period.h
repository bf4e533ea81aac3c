#pragma once
// The statement periods a statement prints above its table.
#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace zel::extractor {

// The first and last day of a statement period ("Statement Period : 01 May
// 2022 To 24 Aug 2022", "From 01/12/2022 to 15/02/2023").
struct PrintedPeriod {
  QDate from, to;
  bool operator==(const PrintedPeriod&) const = default;
};

// The month a word names in full or by its abbreviation ("May", "Sept", "December").
std::optional<int> _month_named(const QString& word);

// Every period the text prints, in the order printed, each once: after
// "from", "period", "period of", "for" or "between", two days joined by "to",
// "-" or "and", each day first or month first, the month named (in full or
// short) or numbered, or year first ("2022-10-01"). Where no such word
// comes before any, two days printed with their full years and joined by
// "to" ("1 May 2025 to 31 May 2025"). A period that ends before it starts is
// none.
std::vector<PrintedPeriod> _printed_periods(const QString& text);

// The first period the text prints, absent when it prints none it can read.
std::optional<PrintedPeriod> _printed_period(const QString& text);

}  // namespace zel::extractor
