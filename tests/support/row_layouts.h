#pragma once
// Statements in layouts of real bank prints whose table rows are not all
// statement lines, or whose lines' cells the reader once cut wrong: a balance
// brought forward at every page's top, the tail of a row cut by a page break
// printed again under it, a page number printed over a balance, whole-rupee
// and paise-only amounts.
#include "tests/support/statement_layouts.h"

namespace fixtures {

// Every page opens with a dated "BALANCE FORWARD" row that prints only the
// balance; the date and the value date are printed once for a day's lines,
// so the line under that row is undated when it falls on the same day.
// Deposits before withdrawals, "01 Apr 24" dates, narrations of three lines.
GeneratedStatement balance_forward_statement(unsigned seed = 1, int pages = 3, int lines = 36);

// "Page n of m" drawn at the height of each page's first row (a little higher), over its
// balance and the balance's side ("12,345.67 Cr"), the two runs of text
// interleaved word by word.
GeneratedStatement page_number_over_balance_statement(unsigned seed = 1, int pages = 3, int lines = 36);

// A co-operative bank's print: amounts in whole rupees without paise ("140"),
// small refunds in paise alone (".83", ".9"), balances without grouping
// commas and with one decimal where the second is 0 ("2968.3"); every third
// line's narration ends on the text line below its date line.
GeneratedStatement whole_rupee_statement(unsigned seed = 1, int pages = 3, int lines = 36);

// Every page opens with an undated "Balance B/F" row. A row cut by a page
// break (its date, amount, balance and narration start at the page's foot)
// has its tail printed again under the next page's B/F row: its date, its
// amount and the narration's end, no balance, while the balance brought
// forward already holds it. The first page, an extract's, opens with such a
// tail too, of a line before the statement's first.
GeneratedStatement reprinted_tail_statement(unsigned seed = 1, int pages = 3, int lines = 36);

}  // namespace fixtures
