#pragma once
// Statements that list their lines newest first over several pages, the
// value date printed beside the transaction date and differing from it on
// most lines.
#include "tests/support/statement_layouts.h"

namespace fixtures {

// Where the value date stands: in a column after or before the transaction
// date's, or in the same column on the text line above or below it.
enum class ValueDate { After, Before, Above, Below };

// Newest first from the first page to the last, "Closing Balance" above the
// first line and "Opening Balance" under the last; the value date one to
// three days off the transaction date on most lines, before or after it; the
// transaction date printed on a page only for the first of its day's lines
// (on every line where the two dates share a cell).
// With carried, every page but the last ends with "Balance C/F" and every
// page but the first starts with "Balance B/F": the balance between the two
// pages' lines, the one the older page's newest line prints.
// With web_payments, about one withdrawal in three is a payment on a shop's
// web site, its narration holding the site's address
// ("INET/PAY/https://shop.example.in/").
// The lines at most max_step days apart; 0 makes a print of one day's lines,
// whose dates cannot tell the order they stand in.
GeneratedStatement newest_first_statement(unsigned seed = 1, int pages = 4, int lines = 80,
                                          ValueDate value_date = ValueDate::After, bool carried = false,
                                          bool web_payments = false, int max_step = 2);

}  // namespace fixtures
