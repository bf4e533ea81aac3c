#pragma once
// Statements in layouts of real bank prints the reader once missed, each
// drawn from the lines it was made of: dates without a year, untitled
// columns, narrow wrapping cells, a browser print of a NetBanking page, a row
// printed again after a page break, a linked account's section, the holder's
// other accounts under the statement's totals, and a bank export "encrypted"
// with nothing encrypted.
#include <QString>

#include "tests/support/statement_layouts.h"

namespace fixtures {

// "May 09" dates under a statement period that crosses a year end, a date
// printed once for all lines of its day, and a "Balance Brought Forward" row
// at the top of every page.
GeneratedStatement yearless_dates_statement(unsigned seed = 1, int pages = 3, int lines = 36);

// No column titles in the text layer (they were drawn as a picture), "-" in
// empty amount cells, the statement date and clear balance in a summary above.
GeneratedStatement untitled_columns_statement(unsigned seed = 1, int pages = 2, int lines = 24);

// The same table, its first page withdrawals only, its balances "12,345.00 Cr"
// with the side mark a word of its own, and "Balance" the one title in the
// text, over every page's rows.
GeneratedStatement one_sided_untitled_statement(unsigned seed = 1, int pages = 2, int lines = 24);

// Narrow cells wrapping a date ("12/Jun/20" over "25") or an amount
// ("3,00,000." over "00") onto the next text line, in a table of serial,
// transaction id, three dates, cheque/ref, remarks and three amounts.
GeneratedStatement narrow_columns_statement(unsigned seed = 1, int pages = 2, int lines = 24);

// A NetBanking page printed from a browser: its header and footer, newest
// first, "14 Apr 2023" dates, a two-line "Closing Balance" column title and a
// "Closing Balance: INR x" line above the table.
GeneratedStatement browser_print_statement(unsigned seed = 1, int pages = 2, int lines = 24);

// A serial-numbered table whose last row on each page is printed again at the
// top of the next page.
GeneratedStatement reprinted_row_statement(unsigned seed = 1, int pages = 3, int lines = 30);

// A serial number before each line's date, under a "#" title set so close to
// the date's ("Txn Date") that the two read as one title, or under no title
// of its own (serial_title false); one amount column signed, "-1,234.00" a
// withdrawal and "1,234.00" a deposit, then the balance.
GeneratedStatement serial_signed_statement(unsigned seed = 1, int pages = 3, int lines = 30, bool serial_title = true);

// A monthly statement whose last page lists a linked loan account's lines
// under their own heading and opening balance; truth holds the savings lines.
GeneratedStatement linked_account_statement(unsigned seed = 1, int pages = 2, int lines = 24);

// A statement whose last page prints two sections of lines, each closed by a
// totals row, the second under the table's heading again, and under them a
// table of the holder's other accounts: its own heading, dated rows, balances.
GeneratedStatement accounts_under_summary_statement(unsigned seed = 1, int pages = 2, int lines = 24);

// An export that lists newest first, the narration in the last column and
// balances "12,345.67 Cr.".
GeneratedStatement narration_last_statement(unsigned seed = 1, int pages = 2, int lines = 24);

// A copy of a PDF with an encryption dictionary whose stream and string
// filters are Identity (nothing encrypted, AESV2 for embedded files only)
// and whose password entries fit no password, as some bank exports carry.
void write_identity_encrypted_copy(const QString& src, const QString& dst);

}  // namespace fixtures
