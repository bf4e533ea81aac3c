/*
 * Builds fixture bank statements by drawing their pages text by text at fixed coordinates, one
 * layout per public generator. A generator gets its lines, opening balance and result object from
 * draw() for a seed, has page_ranges() split the lines' indexes into pages, draws the heading and
 * rows of each range while moving y down, and pushes the page onto the result. Changes to the
 * lines, such as reversing them, must come before the pages are drawn, and a change to amounts
 * also needs the result rebuilt, as the untitled layout does. The last function stands apart: it
 * takes a finished PDF and appends an encryption dictionary to a copy of it.
 */
#include "tests/support/real_layouts.h"

#include "tests/support/layout_drawing.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <random>
#include <stdexcept>

namespace fixtures {

using namespace drawing;

namespace {

// A savings account's lines: mostly small amounts, now and then a large one.
const LineKinds RETAIL = {
    {QStringLiteral("UPI/DR/PETROL PUMP"), QStringLiteral("ATM-CASH WDL PUNE"), QStringLiteral("IMPS/P2A/RENT MAY"),
     QStringLiteral("ACH-D-LIC PREMIUM"), QStringLiteral("POS 4512 BIG BAZAAR"), QStringLiteral("NEFT-GANESH STORES")},
    {QStringLiteral("NEFT-SUNITA TRADERS"), QStringLiteral("UPI/CR/RAMESH KUMAR"), QStringLiteral("CHQ DEP 004512 CLG"),
     QStringLiteral("SALARY CREDIT")},
    [](std::mt19937& rng) {
      // k picks the size class: 0 to 5 (six in ten) stay under 1,000,000, 6 to 8 reach 25,000,000,
      // and 9 reaches 150,000,000. All classes start at 5000, so a large class can still give a
      // small amount. Each draw moves rng on, so adding or dropping one changes what the same seed
      // gives afterwards.
      const int k = std::uniform_int_distribution<int>(0, 9)(rng);
      const long long hi = k < 6 ? 999999 : k < 9 ? 25000000 : 150000000;
      return std::uniform_int_distribution<long long>(5000, hi)(rng);
    }};

}  // namespace

// Rows show month and day without a year, and a day's date is printed once. A reader has to take
// the year from the period line and carry it over the turn of the year.
GeneratedStatement yearless_dates_statement(unsigned seed, int pages, int lines) {
  // Several lines a day, and a period running into the next year.
  auto [rng, opening, booked, out] = draw(seed, RETAIL, lines, QDate(2022, 12, 14), 3);
  // The period is the one place the years are printed. It runs from before the start date given to
  // draw() to two days after the last line, and taking that line needs at least one line booked.
  const QString period = QStringLiteral("Statement Period : %1 To %2")
                             .arg(QDate(2022, 12, 1).toString(QStringLiteral("dd MMM yyyy")),
                                  booked.back().date.addDays(2).toString(QStringLiteral("dd MMM yyyy")));
  // The balance after the last row drawn so far, kept across pages, so that each page's Balance
  // Brought Forward equals the balance that closed the page before; on the first page it is the
  // opening balance.
  long long carried = opening;
  for (const auto& [from, to] : page_ranges(booked.size(), pages)) {
    Page page;
    left(page, QStringLiteral("MARROW BANK LTD"), 28, 40, 14);
    left(page, QStringLiteral("Account Statement"), 28, 58);
    left(page, QStringLiteral("Account No : 3412765098   Branch : Koramangala"), 28, 72);
    left(page, period, 28, 86);
    left(page, QStringLiteral("Date"), 28, 118);
    left(page, QStringLiteral("Particulars"), 80, 118);
    left(page, QStringLiteral("Withdrawals"), 340, 118);
    left(page, QStringLiteral("Deposits"), 430, 118);
    left(page, QStringLiteral("Balance"), 520, 118);
    double y = 138;
    left(page, QStringLiteral("Balance Brought Forward"), 80, y);
    right(page, money(carried), 566, y);
    y += STEP + GAP;
    // Starts as a null date on each page, so the first row of a page prints its date even when the
    // day began on the page before. Moved above the page loop, it would leave such rows undated.
    QDate shown;
    for (std::size_t i = from; i < to; ++i) {
      const Booked& b = booked[i];
      if (b.date != shown) left(page, b.date.toString(QStringLiteral("MMM dd")), 28, y);
      shown = b.date;
      left(page, b.narr, 80, y);
      // A zero means the line has nothing on that side, and its cell stays blank rather than
      // showing 0.00.
      if (b.debit) right(page, money(b.debit), 395, y);
      if (b.credit) right(page, money(b.credit), 475, y);
      right(page, money(b.balance), 566, y);
      y += STEP + GAP;
      carried = b.balance;
    }
    out.pages.push_back(std::move(page));
  }
  return out;
}

namespace {

// The untitled table's print: one_sided puts only withdrawals on the first
// page, its balances "12,345.00 Cr" with the side a word of its own and the
// one title the text holds, "Balance", over every page's rows.
GeneratedStatement untitled_columns(unsigned seed, int pages, int lines, bool one_sided) {
  auto [rng, opening, booked, out] = draw(seed, RETAIL, lines, QDate(2024, 4, 2));
  // Done before any page is drawn, because the rows below print the changed lines.
  if (one_sided) {
    // Each deposit turned into a withdrawal takes twice its amount off the balances after it.
    const std::size_t first_page = page_ranges(booked.size(), pages).front().second;
    // Raising the opening by the same 2 * credit makes up for the swap: with an opening of 1000, a
    // deposit of 300 gave 1300; now 1600 less 300 gives 1300. Balances from the end of the first
    // page on therefore stay as drawn, and those within it can only be higher.
    for (std::size_t i = 0; i < first_page; ++i) {
      Booked& b = booked[i];
      if (!b.credit) continue;
      opening += 2 * b.credit;
      std::swap(b.debit, b.credit);
      // The narration must change with the side, or a withdrawal would still read like a deposit.
      // The remainder keeps the index within the list however many rows the page has.
      b.narr = RETAIL.debits[i % RETAIL.debits.size()];
    }
    // Adds the lines up again from the raised opening, giving each row the balance after it.
    long long balance = opening;
    for (Booked& b : booked) b.balance = balance += b.credit - b.debit;
    // draw() made its result from the lines before the swap, so it is made anew from the changed
    // ones. This replaces the whole object and has to come before the first page is pushed.
    out = with_truth(booked, opening);
  }
  const QString fmt = QStringLiteral("dd-MM-yyyy");
  for (const auto& [from, to] : page_ranges(booked.size(), pages)) {
    Page page;
    // Bank name and account details stand on the first page alone; later pages begin straight with
    // rows, higher up.
    if (from == 0) {
      left(page, QStringLiteral("MARROW URBAN CO-OPERATIVE BANK LTD"), 28, 40, 13);
      left(page, QStringLiteral("Account No : 002110045678"), 28, 62);
      left(page, QStringLiteral("Statement Date : 17-12-2026"), 330, 62);
      left(page, QStringLiteral("Customer : SUNITA TRADERS"), 28, 76);
      left(page, QStringLiteral("Clear Balance : %1").arg(money(booked.back().balance)), 330, 76);
    }
    // The column titles were a picture: only the rows are text.
    double y = from == 0 ? 130 : 60;
    // The title sits 20 above the first row, at 110 on the first page and 40 on the others.
    if (one_sided) left(page, QStringLiteral("Balance"), 520, y - 20);
    for (std::size_t i = from; i < to; ++i) {
      const Booked& b = booked[i];
      left(page, b.date.toString(fmt), 28, y);
      // Two date columns with the same date, so a row starts with two equal dates and no title
      // tells them apart.
      left(page, b.date.toString(fmt), 84, y);
      left(page, b.narr, 140, y);
      // The empty side holds a dash, so both amount cells are filled in every row, unlike the
      // layouts that leave it blank.
      right(page, b.debit ? money(b.debit) : QStringLiteral("-"), 400, y);
      right(page, b.credit ? money(b.credit) : QStringLiteral("-"), 480, y);
      // With the side printed as its own word at 554, the figure ends at 550 instead of 566 to
      // make room for it.
      right(page, money(b.balance), one_sided ? 550 : 566, y);
      if (one_sided) left(page, QStringLiteral("Cr"), 554, y);
      y += STEP + GAP;
    }
    out.pages.push_back(std::move(page));
  }
  return out;
}

}  // namespace

GeneratedStatement untitled_columns_statement(unsigned seed, int pages, int lines) {
  return untitled_columns(seed, pages, lines, false);
}

GeneratedStatement one_sided_untitled_statement(unsigned seed, int pages, int lines) {
  return untitled_columns(seed, pages, lines, true);
}

namespace {

// Width of a text in DejaVu Sans of the given size, near enough to wrap cells as a renderer would.
double sans_width(const QString& text, double size) {
  double w = 0;
  // Separators are narrow, capitals wide, and the rest, blanks included, count as a digit. A date
  // such as 12/Jun/2025 comes to 2 * 0.33 + 0.70 + 8 * 0.636 = 6.448 times the size, so it
  // outgrows a width of 38 at sizes above about 5.9.
  for (const QChar c : text) w += (c == u',' || c == u'.' || c == u'/' ? 0.33 : c.isUpper() ? 0.70 : 0.636) * size;
  return w;
}

// The text cut where it no longer fits the cell's width: the first line and the rest.
std::pair<QString, QString> wrap_cell(const QString& text, double width) {
  // Shortens the text one character at a time until it fits, cutting inside words and figures. At
  // least one character stays on the first line even if it is too wide, and an empty text gives
  // two empty parts. The rest is not cut again, however long it is.
  qsizetype n = text.size();
  while (n > 1 && sans_width(text.left(n), FONT) > width) --n;
  return {text.left(n), text.mid(n)};
}

}  // namespace

// A table so tight that dates, remarks and figures may break in mid-text onto a second line.
// Amounts start at the left of their cells here, so the broken part lies directly below its
// beginning.
GeneratedStatement narrow_columns_statement(unsigned seed, int pages, int lines) {
  auto [rng, opening, booked, out] = draw(seed, RETAIL, lines, QDate(2025, 6, 2), 2, 190000000);
  // Cell lefts and text widths: serial, id, value, transaction and posted dates, ref, remarks, amounts.
  constexpr double SERIAL = 24, ID = 40, VALUE = 92, TXN = 136, POSTED = 180, REF = 224, REMARKS = 262;
  constexpr double DEBIT = 392, CREDIT = 446, BALANCE = 500;
  // Each width is less than the distance to the next column, so a cut cell does not touch its
  // neighbour: dates take 38 of 44, amounts 42 of 54, remarks 120 of 130.
  constexpr double DATE_W = 38, AMOUNT_W = 42, BALANCE_W = 48, REMARKS_W = 120;
  const QString fmt = QStringLiteral("dd/MMM/yyyy");
  for (const auto& [from, to] : page_ranges(booked.size(), pages)) {
    Page page;
    left(page, QStringLiteral("MARROW BANK"), 28, 40, 14);
    left(page, QStringLiteral("Account Statement  Account No : 000512004411"), 28, 58);
    const double hy = 100;
    left(page, QStringLiteral("Sr"), SERIAL, hy);
    left(page, QStringLiteral("No"), SERIAL, hy + STEP);
    left(page, QStringLiteral("Tran Id"), ID, hy);
    left(page, QStringLiteral("Value"), VALUE, hy);
    left(page, QStringLiteral("Date"), VALUE, hy + STEP);
    left(page, QStringLiteral("Txn"), TXN, hy);
    left(page, QStringLiteral("Date"), TXN, hy + STEP);
    left(page, QStringLiteral("Posted"), POSTED, hy);
    left(page, QStringLiteral("Date"), POSTED, hy + STEP);
    left(page, QStringLiteral("Cheque/"), REF, hy);
    left(page, QStringLiteral("Ref No"), REF, hy + STEP);
    left(page, QStringLiteral("Remarks"), REMARKS, hy);
    left(page, QStringLiteral("Withdrawal"), DEBIT, hy);
    left(page, QStringLiteral("Deposit"), CREDIT, hy);
    left(page, QStringLiteral("Balance"), BALANCE, hy);
    double y = 134;
    for (std::size_t i = from; i < to; ++i) {
      const Booked& b = booked[i];
      // Printed lines this row takes. put() raises it to 2 as soon as one cell wraps, and the step
      // to the next row depends on it.
      int used = 1;
      // Draws a cell at the row's y and what does not fit one STEP lower. It reads y by reference,
      // so all cells of a row must be put before y moves on.
      const auto put = [&](const QString& text, double x, double width) {
        const auto [first, rest] = wrap_cell(text, width);
        left(page, first, x, y);
        if (!rest.isEmpty()) {
          left(page, rest, x, y + STEP);
          used = 2;
        }
      };
      left(page, QString::number(i + 1), SERIAL, y);
      // Made-up ids that rise by 37 a row and so never repeat: S41230000, S41230037, S41230074.
      left(page, QStringLiteral("S%1").arg(41230000 + i * 37), ID, y);
      const QString date = b.date.toString(fmt);
      put(date, VALUE, DATE_W);
      put(date, TXN, DATE_W);
      put(date, POSTED, DATE_W);
      // The same cheque number that RETAIL's cheque narration carries; other rows leave the column
      // blank.
      if (b.narr.startsWith(QLatin1String("CHQ"))) left(page, QStringLiteral("004512"), REF, y);
      put(b.narr, REMARKS, REMARKS_W);
      if (b.debit) put(money(b.debit), DEBIT, AMOUNT_W);
      if (b.credit) put(money(b.credit), CREDIT, AMOUNT_W);
      put(money(b.balance), BALANCE, BALANCE_W);
      // A row with any wrapped cell takes 2 * STEP + GAP, one without takes STEP + GAP, so the
      // next row never overprints a second line.
      y += used * STEP + GAP;
    }
    out.pages.push_back(std::move(page));
  }
  return out;
}

GeneratedStatement browser_print_statement(unsigned seed, int pages, int lines) {
  auto [rng, opening, booked, out] = draw(seed, RETAIL, lines, QDate(2023, 3, 1));
  // Newest line first. From here on front() is the latest line and back() the earliest, which the
  // period and the closing balance below rely on.
  std::reverse(booked.begin(), booked.end());
  const QString fmt = QStringLiteral("dd MMM yyyy");
  // Kept in a variable because the page footer needs the number of pages as well as the page's own
  // index.
  const auto ranges = page_ranges(booked.size(), pages);
  for (std::size_t p = 0; p < ranges.size(); ++p) {
    Page page;
    // The browser's own header and footer, in smaller print at the very top and bottom: print
    // time, title, address and page count. They repeat on each page and lie outside the table.
    left(page, QStringLiteral("14/04/2023, 16:42"), 20, 20, 7);
    left(page, QStringLiteral("Marrow Bank NetBanking - Account Statement"), 240, 20, 7);
    left(page, QStringLiteral("https://netbanking.marrowbank.example/retail/accounts/statement.jsp"), 20, 830, 7);
    left(page, QStringLiteral("%1/%2").arg(p + 1).arg(ranges.size()), 556, 830, 7);
    // Height of the column titles: near the top on later pages, pushed down to 124 on the first by
    // the account block.
    double hy = 60;
    if (p == 0) {
      left(page, QStringLiteral("Account Statement"), 28, 50, 12);
      left(page, QStringLiteral("Account Number: XXXXXXXX4321"), 28, 70);
      left(page,
           QStringLiteral("Period: %1 - %2").arg(booked.back().date.toString(fmt), booked.front().date.toString(fmt)),
           28, 84);
      left(page, QStringLiteral("Closing Balance: INR %1").arg(money(booked.front().balance)), 28, 98);
      hy = 124;
    }
    left(page, QStringLiteral("Date"), 28, hy);
    left(page, QStringLiteral("Narration"), 96, hy);
    left(page, QStringLiteral("Withdrawals"), 330, hy);
    left(page, QStringLiteral("Deposits"), 420, hy);
    left(page, QStringLiteral("Closing"), 516, hy);
    left(page, QStringLiteral("Balance"), 516, hy + STEP);
    // The last title takes two lines, so the rows start below the second one.
    double y = hy + 2 * STEP + GAP + 4;
    for (std::size_t i = ranges[p].first; i < ranges[p].second; ++i) {
      const Booked& b = booked[i];
      left(page, b.date.toString(fmt), 28, y);
      left(page, b.narr, 96, y);
      if (b.debit) right(page, money(b.debit), 395, y);
      if (b.credit) right(page, money(b.credit), 475, y);
      right(page, money(b.balance), 566, y);
      y += STEP + GAP;
    }
    out.pages.push_back(std::move(page));
  }
  return out;
}

GeneratedStatement reprinted_row_statement(unsigned seed, int pages, int lines) {
  auto [rng, opening, booked, out] = draw(seed, RETAIL, lines, QDate(2024, 7, 1));
  const auto ranges = page_ranges(booked.size(), pages);
  for (std::size_t p = 0; p < ranges.size(); ++p) {
    Page page;
    left(page, QStringLiteral("MARROW BANK LTD"), 28, 40, 14);
    left(page, QStringLiteral("Statement of Transactions  Account No : 919010045612"), 28, 58);
    left(page, QStringLiteral("S.No"), 28, 118);
    left(page, QStringLiteral("Date"), 56, 118);
    left(page, QStringLiteral("Narration"), 120, 118);
    left(page, QStringLiteral("Withdrawal"), 340, 118);
    left(page, QStringLiteral("Deposit"), 430, 118);
    left(page, QStringLiteral("Balance"), 520, 118);
    double y = 138;
    // The row cut by the page break, printed again in full.
    const std::size_t from = p ? ranges[p].first - 1 : 0;
    for (std::size_t i = from; i < ranges[p].second; ++i) {
      const Booked& b = booked[i];
      left(page, QString::number(i + 1), 30, y);
      left(page, b.date.toString(QStringLiteral("dd/MM/yyyy")), 56, y);
      left(page, b.narr, 120, y);
      if (b.debit) right(page, money(b.debit), 395, y);
      if (b.credit) right(page, money(b.credit), 475, y);
      right(page, money(b.balance), 566, y);
      y += STEP + GAP;
    }
    out.pages.push_back(std::move(page));
  }
  return out;
}

// Withdrawals and deposits share one Amount column and differ by sign alone. The row numbers are
// printed in either case; serial_title decides whether their column has a title, and without one
// the numbers stand left of the first titled column.
GeneratedStatement serial_signed_statement(unsigned seed, int pages, int lines, bool serial_title) {
  auto [rng, opening, booked, out] = draw(seed, RETAIL, lines, QDate(2024, 7, 1));
  for (const auto& [from, to] : page_ranges(booked.size(), pages)) {
    Page page;
    left(page, QStringLiteral("MARROW BANK LTD"), 28, 40, 14);
    left(page, QStringLiteral("Account Statement  Account No : 919010045612"), 28, 58);
    if (serial_title) left(page, QStringLiteral("#"), 28, 118);
    left(page, QStringLiteral("Txn Date"), 56, 118);
    left(page, QStringLiteral("Description"), 150, 118);
    left(page, QStringLiteral("Amount"), 400, 118);
    left(page, QStringLiteral("Balance"), 520, 118);
    double y = 138;
    for (std::size_t i = from; i < to; ++i) {
      const Booked& b = booked[i];
      left(page, QString::number(i + 1), 30, y);
      left(page, b.date.toString(QStringLiteral("dd/MM/yyyy")), 56, y);
      left(page, b.narr, 150, y);
      // The minus is part of the text, so the right edge stays at 445 with or without it. Deposits
      // carry no plus sign.
      right(page, b.debit ? u'-' + money(b.debit) : money(b.credit), 445, y);
      right(page, money(b.balance), 566, y);
      y += STEP + GAP;
    }
    out.pages.push_back(std::move(page));
  }
  return out;
}

namespace {

// Titles for the columns linked_row() fills; the x positions of the two belong together and must
// be moved together.
void linked_heading(Page& page, double y) {
  left(page, QStringLiteral("Date"), 28, y);
  left(page, QStringLiteral("Narration"), 96, y);
  left(page, QStringLiteral("Withdrawal"), 340, y);
  left(page, QStringLiteral("Deposit"), 430, y);
  left(page, QStringLiteral("Balance"), 520, y);
}

// Draws one line at y and leaves moving y to the caller, since callers differ in what follows a
// row.
void linked_row(Page& page, const Booked& b, double y) {
  left(page, b.date.toString(QStringLiteral("dd/MM/yyyy")), 28, y);
  left(page, b.narr, 96, y);
  if (b.debit) right(page, money(b.debit), 395, y);
  if (b.credit) right(page, money(b.credit), 475, y);
  right(page, money(b.balance), 566, y);
}

}  // namespace

// The account's own pages are followed by one page for a loan, with the same columns but another
// account number and balances that do not continue the savings account's.
GeneratedStatement linked_account_statement(unsigned seed, int pages, int lines) {
  auto [rng, opening, booked, out] = draw(seed, RETAIL, lines, QDate(2024, 5, 1));
  for (const auto& [from, to] : page_ranges(booked.size(), pages)) {
    Page page;
    left(page, QStringLiteral("MARROW BANK LTD"), 28, 40, 14);
    left(page, QStringLiteral("Monthly e-Statement  May 2024"), 28, 58);
    left(page, QStringLiteral("Savings Account No : 50100234567891"), 28, 72);
    linked_heading(page, 118);
    double y = 138;
    // Printed once, above the first line, which moves that page's rows down by one.
    if (from == 0) {
      left(page, QStringLiteral("OPENING BALANCE"), 96, y);
      right(page, money(opening), 566, y);
      y += STEP + GAP;
    }
    for (std::size_t i = from; i < to; ++i, y += STEP + GAP) linked_row(page, booked[i], y);
    out.pages.push_back(std::move(page));
  }
  // The linked loan account: its own heading, opening balance and lines.
  const long long loan_opening = 45000000;
  // Takes its lines from the same rng after draw(), so they too follow from the seed. They are
  // drawn on the page and added nowhere else in the result. The opening given here must stay the
  // one printed below, or the balances would not follow from it.
  std::vector<Booked> loan = book(rng, RETAIL, 6, QDate(2024, 5, 5), loan_opening, 4);
  Page page;
  left(page, QStringLiteral("MARROW BANK LTD"), 28, 40, 14);
  left(page, QStringLiteral("Linked Loan Account Details"), 28, 72, 10);
  left(page, QStringLiteral("Loan Account No : 77001234567"), 28, 88);
  linked_heading(page, 118);
  double y = 138;
  left(page, QStringLiteral("OPENING BALANCE"), 96, y);
  right(page, money(loan_opening), 566, y);
  y += STEP + GAP;
  for (const Booked& b : loan) {
    linked_row(page, b, y);
    y += STEP + GAP;
  }
  out.pages.push_back(std::move(page));
  return out;
}

GeneratedStatement accounts_under_summary_statement(unsigned seed, int pages, int lines) {
  auto [rng, opening, booked, out] = draw(seed, RETAIL, lines, QDate(2024, 5, 1));
  const auto ranges = page_ranges(booked.size(), pages);
  for (std::size_t p = 0; p < ranges.size(); ++p) {
    Page page;
    left(page, QStringLiteral("MARROW BANK LTD"), 28, 40, 14);
    left(page, QStringLiteral("Statement of Account  Account No : 50100234567891"), 28, 58);
    linked_heading(page, 118);
    double y = 138;
    // The last page prints its lines in two sections, each closed by its
    // totals, the second under the table's heading again.
    const auto [from, to] = ranges[p];
    const bool last = p + 1 == ranges.size();
    const std::size_t half = last ? from + (to - from) / 2 : to;
    // Draws the lines from begin up to but not including end, then their totals, and leaves a
    // blank row after them. The sums start afresh on each call, so they cover one section and not
    // the statement. It moves the page's y, so calls must follow the order of print.
    const auto section = [&](std::size_t begin, std::size_t end) {
      long long debits = 0, credits = 0;
      for (std::size_t i = begin; i < end; ++i, y += STEP + GAP) {
        linked_row(page, booked[i], y);
        debits += booked[i].debit;
        credits += booked[i].credit;
      }
      left(page, QStringLiteral("Total"), 96, y);
      right(page, money(debits), 395, y);
      right(page, money(credits), 475, y);
      y += 2 * (STEP + GAP);
    };
    // Earlier pages are plain tables without totals. The page is moved away here, so the continue
    // must follow at once.
    if (!last) {
      for (std::size_t i = from; i < to; ++i, y += STEP + GAP) linked_row(page, booked[i], y);
      out.pages.push_back(std::move(page));
      continue;
    }
    section(from, half);
    // Printed where the first section left y, so the same titles appear in mid-page, between a
    // totals row and further lines.
    linked_heading(page, y);
    y += STEP + GAP;
    section(half, to);
    // The holder's other accounts follow in a table of their own, dated and
    // with balances.
    left(page, QStringLiteral("YOUR OTHER ACCOUNTS WITH US"), 200, y);
    y += STEP + GAP;
    left(page, QStringLiteral("Type"), 28, y);
    left(page, QStringLiteral("Scheme"), 120, y);
    left(page, QStringLiteral("Open Date"), 220, y);
    left(page, QStringLiteral("Amount"), 360, y);
    left(page, QStringLiteral("Balance"), 520, y);
    y += STEP + GAP;
    const std::pair<const char*, long long> deposits[] = {{"FD", 5000000}, {"RD", 1200000}};
    // The FD row reads TERM DEPOSIT 5000 for an amount of 5000000, with a balance a twentieth
    // higher, 5250000. Both figures end at 395 and 566, the edges linked_row() uses for
    // withdrawals and balances, so by position and by date these rows look like lines of the
    // statement.
    for (const auto& [type, amount] : deposits) {
      left(page, QString::fromLatin1(type), 28, y);
      left(page, QStringLiteral("TERM DEPOSIT %1").arg(amount / 1000), 120, y);
      left(page, QStringLiteral("12/03/2021"), 220, y);
      right(page, money(amount), 395, y);
      right(page, money(amount + amount / 20), 566, y);
      y += STEP + GAP;
    }
    out.pages.push_back(std::move(page));
  }
  return out;
}

// The figures stand between the dates and the text, so the narration ends the row instead of
// parting dates from amounts. Lines run newest first.
GeneratedStatement narration_last_statement(unsigned seed, int pages, int lines) {
  auto [rng, opening, booked, out] = draw(seed, RETAIL, lines, QDate(2024, 9, 2));
  std::reverse(booked.begin(), booked.end());
  const QString fmt = QStringLiteral("dd/MM/yyyy");
  for (const auto& [from, to] : page_ranges(booked.size(), pages)) {
    Page page;
    left(page, QStringLiteral("MARROW BANK LTD"), 28, 40, 14);
    left(page, QStringLiteral("Account Statement  Account No : 60123456789"), 28, 58);
    left(page, QStringLiteral("Txn Date"), 28, 118);
    left(page, QStringLiteral("Value Date"), 80, 118);
    left(page, QStringLiteral("Debit"), 160, 118);
    left(page, QStringLiteral("Credit"), 224, 118);
    left(page, QStringLiteral("Balance"), 300, 118);
    left(page, QStringLiteral("Narration"), 380, 118);
    double y = 138;
    for (std::size_t i = from; i < to; ++i) {
      const Booked& b = booked[i];
      left(page, b.date.toString(fmt), 28, y);
      left(page, b.date.toString(fmt), 80, y);
      if (b.debit) right(page, money(b.debit), 205, y);
      if (b.credit) right(page, money(b.credit), 275, y);
      // The mark is joined to the figure before aligning, so the whole cell ends at 368, clear of
      // the narration at 380.
      right(page, money(b.balance) + QStringLiteral(" Cr."), 368, y);
      left(page, b.narr, 380, y);
      y += STEP + GAP;
    }
    out.pages.push_back(std::move(page));
  }
  return out;
}

// Leaves the source's bytes as they are and appends an incremental update: one new object holding
// the encryption dictionary, a cross-reference section for it and a trailer pointing to both.
// Since the dictionary names the Identity filter for streams and strings, the content already in
// the file stays readable as it stands. Throws if the source cannot be read or has no classic
// trailer, or if the copy cannot be written.
void write_identity_encrypted_copy(const QString& src, const QString& dst) {
  QFile in(src);
  if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + src.toStdString());
  QByteArray pdf = in.readAll();
  // The writer's trailer: its size, root, info and where its cross-reference table starts.
  const QRegularExpression trailer(QStringLiteral(R"(trailer\s*<<(.*?)>>\s*startxref\s*(\d+))"),
                                   QRegularExpression::DotMatchesEverythingOption);
  QRegularExpressionMatch last;
  // A file that was updated before has several trailers, and the last one is in force. Latin-1
  // turns each byte into one character, so binary streams do not upset the search.
  for (auto it = trailer.globalMatch(QString::fromLatin1(pdf)); it.hasNext();) last = it.next();
  if (!last.hasMatch()) throw std::runtime_error("no trailer in " + src.toStdString());
  const QString dict = last.captured(1);
  // Gives the number or the whole reference after a key, such as 30 for /Size 30 or 12 0 R for
  // /Root 12 0 R, and an empty string when the key is missing.
  const auto entry = [&dict](const char* key) {
    const QRegularExpression re(QStringLiteral("/%1\\s+(\\d+(?:\\s+\\d+\\s+R)?)").arg(QLatin1String(key)));
    return re.match(dict).captured(1);
  };
  // /Size is one more than the highest object number, so it is also the first free number: with
  // /Size 30 the new object becomes 30 and the new trailer says 31.
  const int size = entry("Size").toInt();
  const QString root = entry("Root"), info = entry("Info");
  const QByteArray prev = last.captured(2).toLatin1();
  // Password entries of no password: a user password that fits none.
  const QByteArray o = QCryptographicHash::hash("owner", QCryptographicHash::Sha256).toHex();
  // A SHA-256 digest in hex is 64 digits, which gives the 32 bytes this revision of the standard
  // handler expects for /O and /U.
  const QByteArray u = QCryptographicHash::hash("user", QCryptographicHash::Sha256).toHex();
  // Taken from the source path, so the same path gives the same identifier on each run.
  const QByteArray id = QCryptographicHash::hash(src.toUtf8(), QCryptographicHash::Md5).toHex();
  // The new object must start on a line of its own. This has to happen before the offset is taken,
  // or the offset would be one byte short.
  if (!pdf.endsWith('\n')) pdf += '\n';
  const qsizetype offset = pdf.size();
  pdf += QByteArray::number(size) +
         " 0 obj\n<< /Filter /Standard /V 4 /R 4 /Length 128 /P -1852"
         " /CF << /StdCF << /CFM /AESV2 /AuthEvent /DocOpen /Length 16 >> >>"
         " /StmF /Identity /StrF /Identity /EFF /StdCF /O <" +
         o + "> /U <" + u + "> >>\nendobj\n";
  const qsizetype xref = pdf.size();
  // The section lists object 0 and the new one; the rest are found through /Prev. Entries are
  // exactly 20 bytes, so the offset is padded to ten digits (48213 becomes 0000048213) and the
  // blank before the line end must stay.
  pdf += "xref\n0 1\n0000000000 65535 f \n" + QByteArray::number(size) + " 1\n" +
         QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
  pdf += "trailer\n<< /Size " + QByteArray::number(size + 1) + " /Root " + root.toLatin1();
  // /Info is optional in a trailer and is carried over only if the source had it.
  if (!info.isEmpty()) pdf += " /Info " + info.toLatin1();
  // /Prev holds the source's own startxref, which links the old cross-reference table to this one;
  // without it the old objects could not be found.
  pdf += " /Prev " + prev + " /Encrypt " + QByteArray::number(size) + " 0 R /ID [<" + id + "> <" + id + ">] >>\n";
  pdf += "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  QFile out(dst);
  // A write that takes fewer bytes than given counts as a failure too, so a cut copy does not pass
  // for a whole one.
  if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size())
    throw std::runtime_error("cannot write " + dst.toStdString());
}

}  // namespace fixtures
