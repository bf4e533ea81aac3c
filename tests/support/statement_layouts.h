#pragma once
// Bank statements in the layouts Indian banks print, each knowing its true
// lines, for reading tests and benchmarks.
#include <QDate>
#include <QString>
#include <vector>

#include "tests/support/pdf_fixtures.h"
#include "zel/decimal/decimal.h"

namespace fixtures {

// One statement line as the bank booked it.
struct TrueLine {
  QDate date;
  QString narration;
  QString ref;  // the reference column's number, empty without one
  zel::Decimal debit;
  zel::Decimal credit;
  zel::Decimal balance;
};

enum class Amounts {
  Split,       // separate withdrawal and deposit columns
  DrCrColumn,  // one amount column and a Dr/Cr column
  DrCrSuffix,  // one amount column, "1,234.00 Dr"
  Signed,      // one amount column, "+ ₹720.00" for a deposit and "- ₹800.00" for a withdrawal
  Plain,       // one amount column without a side: only the balance shows which way it went
};

struct Layout {
  QString name;
  Amounts amounts = Amounts::Split;
  bool balance_side = false;      // balances printed "12,673.05 Cr"
  int wrap = 1;                   // narration lines per transaction (1 to 3)
  bool wrap_above = false;        // narration lines above the date line (needs ruled)
  bool straddled = false;         // a narration of two lines printed half a line above and below the date line
  bool two_line_heading = false;  // headings wrapped over two lines
  QString empty_cell;             // what an empty amount cell shows: "", "-" or "0.00"
  QString opening_row;            // "OPENING BALANCE", "B/F" or empty for none
  bool newest_first = false;
  bool ruled = false;                  // a grid with a row border under every transaction
  bool furniture = false;              // page footers, print stamps, web address
  bool repeat_heading = true;          // the heading printed on every page
  bool value_date = false;             // a value date column after the narration
  bool ref_column = false;             // a cheque / reference number column after the narration (not with value_date)
  bool overdraft = false;              // an owed balance (overdraft, loan): below zero, "Dr" where balance_side
  bool opening_side = false;           // the opening row's balance printed with its side, the lines' without
  QString title;                       // the statement's title above the table; empty: "Statement of Account"
  bool split_across_pages = false;     // a page's last narration ends at the top of the next page
  bool letter_spaced_heading = false;  // heading letters 2.5 pt apart, as some banks' PDFs draw them
  bool bracket_marks = false;          // side marks in brackets: balances "1,205.30 (Cr)", amounts "500.00(Dr)"
  bool signed_split = false;           // split columns printing "-800.00" and "+1.00"
  bool wrapped_dates = false;          // dates "2 Jun" over "2024", value dates "02-Jun-" over "2024"
  bool totals_row = false;             // a "TRANSACTION TOTAL" row with both column totals after the last line
  bool page_number_footer = false;     // "Page No :- 2" under the table, its number under the deposit column
  bool closing_row = false;            // a last dated row with only the closing balance
  bool centred_balance = false;        // balance number on the line above the date line, its side below (wrap 3;
                                       // half a line above and below with straddled)
  bool balance_column = true;          // false: no running balance printed at all (no opening or closing row)
  bool paise_lines = false;            // split columns: every fourth line below a rupee, printed without its zero (".83")
  bool whole_rupee_lines = false;      // split columns: whole rupees printed bare ("2010"), every fourth line
                                       // a withdrawal of thousands and the next one of tens ("12")
  QString serial_heading;              // a serial-number column before the dates ("S.No", "#"); empty: none
  QString date_heading;                // the date column's one-line heading; empty: "Date"
  double date_heading_shift = 0;       // the date heading printed this far right of the dates
  QString narration_heading;           // the narration column's one-line heading; empty: the usual one
  QString date_format = QStringLiteral("dd/MM/yyyy");
  int pages = 2;
  int lines = 24;  // transactions in the statement
};

struct GeneratedStatement {
  std::vector<Page> pages;
  std::vector<TrueLine> truth;  // oldest first
  zel::Decimal opening;
};

// The layouts of the reading tests, one per kind of bank print.
std::vector<Layout> bank_layouts();
// Layouts of real statements the reader once misread, one for each feature.
std::vector<Layout> misread_layouts();
GeneratedStatement make_statement(const Layout& layout, unsigned seed = 1);
// The most rows (transactions, an opening row) a page of the layout holds
// above the page's foot, where the furniture is printed; make_statement
// spreads the rows evenly over the layout's pages and draws past the foot
// of a page given more.
int rows_per_page(const Layout& layout);

// An amount in paise as rupees with two places.
zel::Decimal rupees(long long paise);

}  // namespace fixtures
