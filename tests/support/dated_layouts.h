#pragma once
// Statements whose dates the reader once read wrong, or not at all, while
// every balance checked out: dates without a year, years wrapped onto the
// next text line, two date columns.
#include "tests/support/statement_layouts.h"

namespace fixtures {

// "Dec 02" dates with the year only in the printed period, which runs across
// a year end; under each line a second text line holding only its value date
// (a day or two later on some lines); the Deposit column before Withdrawal.
GeneratedStatement month_first_statement(unsigned seed = 1, int pages = 2, int lines = 24);

// Dates in narrow cells wrapped onto the row's next text line, some after the
// month ("12-03-" over "2025"), some inside the year ("12-03-20" over "25";
// value dates, the same days, "12 Mar 20" over "25"), under a printed period.
GeneratedStatement wrapped_year_statement(unsigned seed = 1, int pages = 2, int lines = 24);

// A value date column left of the transaction date, a day earlier on some
// lines, the two told apart only by the words above their "Date" titles.
GeneratedStatement two_date_columns_statement(unsigned seed = 1, int pages = 2, int lines = 24);

}  // namespace fixtures
