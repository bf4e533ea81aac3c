#pragma once
// Bank statements in the layouts Indian banks print, each knowing its true
// lines, for reading tests and benchmarks.
#include <QDate>
#include <QString>
#include <vector>

#include "tests/support/pdf_fixtures.h"
#include "zel/decimal.h"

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
};

struct Layout {
  QString name;
  Amounts amounts = Amounts::Split;
  bool balance_side = false;      // balances printed "12,673.05 Cr"
  int wrap = 1;                   // narration lines per transaction (1 to 3)
  bool wrap_above = false;        // narration lines above the date line (needs ruled)
  bool two_line_heading = false;  // headings wrapped over two lines
  QString empty_cell;             // what an empty amount cell shows: "", "-" or "0.00"
  QString opening_row;            // "OPENING BALANCE", "B/F" or empty for none
  bool newest_first = false;
  bool ruled = false;                  // a grid with a row border under every transaction
  bool furniture = false;              // page footers, print stamps, web address
  bool repeat_heading = true;          // the heading printed on every page
  bool value_date = false;             // a value date column after the narration
  bool ref_column = false;             // a cheque / reference number column after the narration (not with value_date)
  bool overdraft = false;              // an overdraft account: balances below zero, printed "Dr"
  bool split_across_pages = false;     // a page's last narration ends at the top of the next page
  bool letter_spaced_heading = false;  // heading letters 2.5 pt apart, as some banks' PDFs draw them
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
GeneratedStatement make_statement(const Layout& layout, unsigned seed = 1);

// An amount in paise as rupees with two places.
zel::Decimal rupees(long long paise);
// 1,00,000.00: Indian digit grouping of an amount in paise.
QString indian_money(long long paise);

}  // namespace fixtures
