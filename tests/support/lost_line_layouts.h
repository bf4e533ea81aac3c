#pragma once
// Statements in layouts of real bank prints whose lines the reader once lost
// or left unchecked: amounts on the text line below the date line, a table
// without titles under an account summary full of amounts, and a balance
// printed beneath the page footer.
#include "tests/support/statement_layouts.h"

namespace fixtures {

// A corporate print: the date and a transaction type code on one text line,
// the narration with the amounts and the balance on the next, a narration
// sometimes wrapping onto a third.
GeneratedStatement amounts_below_date_statement(unsigned seed = 1, int pages = 3, int lines = 36);

// The same family with a post date and a value date: the post date and the
// type code on the first text line, the value date starting the second,
// before the narration, the cheque number, the amount and the balance with
// its side ("CR"). A balance of a lakh or more keeps its digits on the first
// line and only its side on the second. Titles on three lines; the clearing
// lines' value date is the day before their post date.
GeneratedStatement post_and_value_dates_statement(unsigned seed = 1, int pages = 3, int lines = 36);

// The first page opens with an account summary full of amounts (limits,
// balances, uncleared funds) and the table's column titles are a picture; the
// last page closes with a summary whose brought-forward figure is the
// opening. The first `unprinted` lines are booked (the brought-forward
// figure stands before them) but not printed: truth holds only the printed ones.
GeneratedStatement summary_above_untitled_statement(unsigned seed = 1, int pages = 2, int lines = 20,
                                                    int unprinted = 0);

// Every page but the last ends with a line whose balance is printed
// beneath the page's footer.
GeneratedStatement balance_under_footer_statement(unsigned seed = 1, int pages = 3, int lines = 30);

}  // namespace fixtures
