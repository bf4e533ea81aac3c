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

// The same, the period printed with no word before its days ("STATEMENT DATE : 01 Dec 2022 To 20 Feb 2023").
GeneratedStatement statement_date_period_statement(unsigned seed = 1, int pages = 2, int lines = 24);

// Dates in narrow cells wrapped onto the row's next text line, some after the
// month ("12-03-" over "2025"), some inside the year ("12-03-20" over "25";
// value dates, the same days, "12 Mar 20" over "25"), under a printed period.
GeneratedStatement wrapped_year_statement(unsigned seed = 1, int pages = 2, int lines = 24);

// A value date column left of the transaction date, a day earlier on some
// lines, the two told apart only by the words above their "Date" titles.
GeneratedStatement two_date_columns_statement(unsigned seed = 1, int pages = 2, int lines = 24);

// A heading printing two periods, the statement's narrower one first and the
// one its lines fit second; an interest line whose narration names a period
// of its own, before the statement's.
GeneratedStatement two_periods_statement(unsigned seed = 1, int pages = 2, int lines = 24);

// "Statement for: 1 April 2024 to 2 June 2024", months named in full and
// days without a leading zero, the lines' dates too ("4 Apr 2024"); the last
// line, the interest, dated the day after the period ends.
GeneratedStatement named_month_period_statement(unsigned seed = 1, int pages = 2, int lines = 24);

// "Transaction" over "Date" with a table row's spacing between them, beside
// a "Value Date" title on one line; the value date a day earlier on some lines.
GeneratedStatement wrapped_title_statement(unsigned seed = 1, int pages = 2, int lines = 24);

// Titles squeezed a letter's width apart ("Value", "Transaction",
// "Transaction", "Cheque no /" over "Date", "Date", "Posted Date", "Ref No");
// the value date a day earlier on some lines, in a narrow cell that wraps
// its year.
GeneratedStatement squeezed_titles_statement(unsigned seed = 1, int pages = 2, int lines = 24);

// A narrow date cell that cuts its year on every line, inside its last two
// digits ("07/Jul/202" over "5") or after its century ("07/Jul/20" over "25").
GeneratedStatement year_cut_statement(unsigned seed = 1, int pages = 2, int lines = 24);

// A serial column with the dates printed left of their "Date" title; the last
// page holds two lines, then the opening and closing balances printed across
// the serial and date columns.
GeneratedStatement short_last_page_statement(unsigned seed = 1, int pages = 2, int lines = 24);

}  // namespace fixtures
