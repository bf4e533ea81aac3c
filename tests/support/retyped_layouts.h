#pragma once
// Statements whose text a word processor set again: amounts no longer stand
// under their column titles, a balance wraps onto the next text line, and a
// fixed-width report is drawn in a proportional font.
#include "tests/support/statement_layouts.h"

namespace fixtures {

// Titles over two lines ("Value" over "Date", "Post" over "Date"), a
// "BROUGHT FORWARD" row under them on every page; each credit ends 40 pt
// right of its title's end and each balance ("12,345.67Cr") 70 pt right of
// its title's, while the debits stand under theirs; the narration's second
// line has "." in the date columns.
GeneratedStatement shifted_amounts_statement(unsigned seed = 1, int pages = 3, int lines = 36);

// The same titles; each line's balance with its side wraps onto the next text
// line and starts at the left margin, under the dates, and the credits end
// past their title, under the balance's.
GeneratedStatement wrapped_balance_statement(unsigned seed = 1, int pages = 3, int lines = 36);

// A branch report printed in fixed-width columns, then set in a proportional
// font: each column's place drifts with the widths of the letters before it.
// The date and narration on one text line, the amount and the balance on the
// line below, a withdrawal or a deposit told only by where it stands; an
// overdraft account, balances "12,345.67 Dr"; an opening balance row first.
GeneratedStatement fixed_width_report_statement(unsigned seed = 1, int pages = 2, int lines = 30);

// The same report with lines wider than the page, which the word processor
// wrapped: no column titles; each row's amount and balance ("12,345.67Dr") on
// the text line under its date and narration, from the left margin, a
// withdrawal or a deposit told only by the blanks between the two; an opening
// "B/F" row and a grand total. Each of the report's pages (its own heading,
// then its rows) starts a page and runs on to the next one, broken between a
// row's date line and its amounts.
GeneratedStatement wrapped_report_statement(unsigned seed = 1, int pages = 3, int lines = 36);

}  // namespace fixtures
