#pragma once
#include <QString>
#include <optional>

// The small texts of the quick amount ranges, and the largest amount the
// filters take.
namespace app::statement_page {

// Whole rupees with "," between groups of three digits: 1234567 -> 1,234,567.
QString thousands(long long value);
// A break point as a chip shows it: 1000 -> 1k, 150000 -> 150k, 2500 -> 2,500.
QString short_break(long long value);
// The chip label of one amount band; none leaves that side open.
QString band_label(std::optional<long long> lo, std::optional<long long> hi);

// Amounts typed into the filters and the range editor stop here: nothing a
// statement holds comes near it, and it keeps every sum exact.
inline constexpr long long MAX_TYPED_AMOUNT = 10'000'000'000'000LL;

}  // namespace app::statement_page
