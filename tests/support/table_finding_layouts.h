#pragma once
// Statements in layouts whose table the reader once failed to find, or found
// only in part: titles drawn twice over themselves, a period printed with no
// word before it, a title's two lines far apart over dates it does not name,
// a page of withdrawals only in a table without titles, and an account block
// with amounts repeated above every page's heading.
#include "tests/support/statement_layouts.h"

namespace fixtures {

// A card-style print: titles and page title in bold faked by drawing each
// twice, a fraction of a point apart; a summary strip "Opening Balance +
// Money In - Spent = Closing Balance" above the table; the period "1 Mar 2025
// to 28 Mar 2025" with no word before it; each day's date ("03 Mar", no year)
// alone on a line above its lines; each line's narration over one to four
// text lines with the amount and the balance halfway down it, on its middle
// line or on a line of their own between the two middle ones; one Amount
// column, the side only in how the balance moves; a chart's legend at the
// foot of every page.
GeneratedStatement overprinted_titles_statement(unsigned seed = 1, int pages = 2, int lines = 24);

// "Transaction" over "Date" with more than a table row's spacing between
// them, a "Remarks" narration, dates "dd.mm.yyyy" and balances "12,345.00 Cr"
// with the side mark a word of its own; a "B/F" row opens every page.
GeneratedStatement far_split_titles_statement(unsigned seed = 1, int pages = 2, int lines = 24);

// A co-operative bank's cash credit account: above every page's heading the
// same account block, its sanction limit and rate ("100000.00 0.00") and its
// drawing power printed as amounts; "Opening Balance" under the first heading,
// "Balance B/F" under every other.
GeneratedStatement account_block_statement(unsigned seed = 1, int pages = 2, int lines = 24);

// The first page's column titles a picture, its few rows under an account
// summary; every later page prints its titles as text over the same columns.
GeneratedStatement titles_from_second_page_statement(unsigned seed = 1, int pages = 3, int lines = 30);

// Amount titles no bank's vocabulary names: "Received" before "Spent"
// beside a "Balance"; only how the balance moves tells the two apart.
GeneratedStatement unnamed_amount_titles_statement(unsigned seed = 1, int pages = 2, int lines = 24);

// "Withdrawals" and "Deposits" beside a balance titled "Running Total", and
// balances "12,345.00 Cr" with the side a word of its own.
GeneratedStatement unnamed_balance_title_statement(unsigned seed = 1, int pages = 2, int lines = 24);

}  // namespace fixtures
