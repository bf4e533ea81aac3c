#pragma once
// Statements in layouts of real bank prints whose table rows are not all
// statement lines, or whose lines' cells the reader once cut wrong: a dated
// balance carried forward at every page's top, a page number printed over a
// balance, whole-rupee and paise-only amounts.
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

}  // namespace fixtures
