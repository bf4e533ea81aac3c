/*
 * Draws bank statement pages whose column titles are hard to find or to match with their rows:
 * worded unusually, printed twice, split over distant lines, set below a block of account details,
 * or missing from the first page. Each statement function takes its booked lines from draw, cuts
 * them into page ranges and places the text at fixed coordinates, with y growing down the page.
 * Only pages are added to the result draw hands back, so the rows must be printed from the same
 * booked lines.
 */
#include "tests/support/table_finding_layouts.h"

#include "tests/support/layout_drawing.h"

namespace fixtures {

using namespace drawing;

namespace {

// Narrations for withdrawals, then for deposits, then the amount, picked evenly from 1500 to
// 4500000 with both ends included. The layouts using this set print each narration on one text
// line, so every row is one step high.
const LineKinds CARD = {
    {QStringLiteral("POS/4412/FUEL STATION 23"), QStringLiteral("UPI/DR/4411/GROCER MART"),
     QStringLiteral("ECOM/8812/BOOKS ONLINE")},
    {QStringLiteral("NEFT/CR/ASHA ENTERPRISES"), QStringLiteral("UPI/CR/9921/REFUND GROCER MART")},
    [](std::mt19937& rng) { return std::uniform_int_distribution<long long>(1500, 4500000)(rng); }};

// Card spends and refunds whose narrations run over one to four text lines.
const LineKinds CARD_SPENDS = {
    {QStringLiteral("POS/4412/FUEL STATION 23 \\FUEL/06:12"),
     QStringLiteral("TO INTL. POS MRK/4412/FUEL STATION 23 MARKUP CHARGE"),
     QStringLiteral("CHRG/ECOM-POS/DECLINE FEE/02-03-2025 771234"), QStringLiteral("ECOM/8812/BOOKS")},
    {QStringLiteral("ForexMarkupRefund/7Hq2LmXa"), QStringLiteral("UPI IN/550912/ASHA ENTERPRISES/PAYMENT FOR MARCH")},
    [](std::mt19937& rng) { return std::uniform_int_distribution<long long>(1500, 4500000)(rng); }};

// The narration's words shared out over `lines` text lines, as evenly as their count allows.
QStringList wrapped(const QString& narration, int lines) {
  const QStringList words = narration.split(QLatin1Char(' '));
  // Never more lines than words, so no line comes out empty: a one-word narration stays on one
  // line whatever is asked.
  const qsizetype n = std::min<qsizetype>(lines, words.size());
  QStringList out;
  // Line k takes the words from k * size / n up to (k + 1) * size / n. Multiplying before dividing
  // spreads the remainder without losing a word: five words over three lines start at 0, 1 and 3
  // and give one, two and two words.
  for (qsizetype k = 0; k < n; ++k)
    out << words.mid(k * words.size() / n, (k + 1) * words.size() / n - k * words.size() / n).join(QLatin1Char(' '));
  return out;
}

// Bold as some prints fake it: the text drawn again a fraction of a point to its right.
void bold(Page& page, const QString& text, double x, double y, double size = FONT) {
  // Both copies stay in the page's text, so a reader meets every such word twice at almost the
  // same place.
  left(page, text, x, y, size);
  left(page, text, x + 0.38, y, size);
}

// Date, narration, two amount columns and the balance under the given
// titles; deposit_first puts the deposits in the first amount column.
GeneratedStatement titled_table(unsigned seed, int pages, int lines, const QStringList& titles, bool deposit_first,
                                bool marked_balances) {
  auto [rng, opening, booked, out] = draw(seed, CARD, lines, QDate(2024, 9, 2), 2);
  // Left edges of the five columns, matched to the titles by position, so a caller may pass at
  // most five titles and must give them in the order the columns are drawn.
  const double xs[] = {28, 100, 340, 430, 510};
  for (const auto& [from, to] : page_ranges(booked.size(), pages)) {
    Page page;
    left(page, QStringLiteral("MARROW BANK"), 28, 40, 13);
    left(page, QStringLiteral("Statement of Account 0077123400 from 02/09/2024 to 30/11/2024"), 28, 60);
    for (qsizetype k = 0; k < titles.size(); ++k) left(page, titles[k], xs[k], 100);
    double y = 120;
    for (std::size_t i = from; i < to; ++i) {
      const Booked& b = booked[i];
      left(page, b.date.toString(QStringLiteral("dd/MM/yyyy")), 28, y);
      left(page, b.narr, 100, y);
      // The arguments are the right edges of withdrawal, deposit and balance. With deposit_first
      // the first two swap, so deposits end at 395 under the third title and withdrawals at 475
      // under the fourth. Marked balances end at 550 instead of 566 to leave room for the side
      // printed at 554.
      amounts(page, b, deposit_first ? 475 : 395, deposit_first ? 395 : 475, marked_balances ? 550 : 566, y);
      if (marked_balances) left(page, QStringLiteral("Cr"), 554, y);
      y += STEP + GAP;
    }
    out.pages.push_back(std::move(page));
  }
  return out;
}

}  // namespace

// Both amount titles use uncommon words and the deposits come first, so a reader that assumes
// withdrawals on the left gets the sides wrong. The running balance can settle which column is
// which.
GeneratedStatement unnamed_amount_titles_statement(unsigned seed, int pages, int lines) {
  return titled_table(seed, pages, lines,
                      {QStringLiteral("Date"), QStringLiteral("Details"), QStringLiteral("Received"),
                       QStringLiteral("Spent"), QStringLiteral("Balance")},
                      true, false);
}

// Here the amount titles are usual and only the balance column goes by another name, with a side
// after each of its figures.
GeneratedStatement unnamed_balance_title_statement(unsigned seed, int pages, int lines) {
  return titled_table(seed, pages, lines,
                      {QStringLiteral("Date"), QStringLiteral("Particulars"), QStringLiteral("Withdrawals"),
                       QStringLiteral("Deposits"), QStringLiteral("Running Total")},
                      false, true);
}

GeneratedStatement overprinted_titles_statement(unsigned seed, int pages, int lines) {
  auto [rng, opening, booked, out] = draw(seed, CARD_SPENDS, lines, QDate(2025, 3, 3), 1);
  // Needs at least one booked line, as do the closing balance and the period, which ends a day
  // after the last line.
  const QDate last = booked.back().date;
  const QString period = QStringLiteral("1 Mar 2025 to %1").arg(last.addDays(1).toString(QStringLiteral("d MMM yyyy")));
  // Summed over the whole statement before any page is drawn, because the summary on the first
  // page shows totals that include the rows of later pages.
  long long spent = 0, in = 0;
  for (const Booked& b : booked) spent += b.debit, in += b.credit;
  for (const auto& [from, to] : page_ranges(booked.size(), pages)) {
    Page page;
    bold(page, QStringLiteral("Account Statement"), 28, 36, 10);
    left(page, period, 140, 36);
    if (from == 0) {
      left(page, QStringLiteral("Opening Balance"), 28, 90);
      left(page, QStringLiteral("+"), 120, 90);
      left(page, QStringLiteral("Money In"), 140, 90);
      left(page, QStringLiteral("-"), 230, 90);
      left(page, QStringLiteral("Spent"), 250, 90);
      left(page, QStringLiteral("="), 380, 90);
      left(page, QStringLiteral("Closing Balance"), 400, 90);
      left(page, money(opening), 28, 104, 11);
      left(page, money(in), 140, 104, 11);
      left(page, money(spent), 250, 104, 11);
      left(page, money(booked.back().balance), 400, 104, 11);
    }
    // The summary fills the first page down to 104, so its titles stand lower than on the pages
    // after it.
    const double titles = from == 0 ? 140 : 70;
    bold(page, QStringLiteral("Date"), 28, titles, 10);
    bold(page, QStringLiteral("Transaction Details"), 80, titles, 10);
    bold(page, QStringLiteral("Amount"), 420, titles, 10);
    bold(page, QStringLiteral("Balance"), 520, titles, 10);
    left(page, QStringLiteral("Day/Night"), 28, titles + 12, 6);
    left(page, QStringLiteral("Comment  Place  Method"), 80, titles + 12, 6);
    double y = titles + 36;
    // Starts out null on every page and so differs from any booked date: the first row of a page
    // always gets its date printed, even when the page before ended on the same day.
    QDate shown;
    for (std::size_t i = from; i < to; ++i) {
      const Booked& b = booked[i];
      // A date stands once above its day's rows, on a line of its own and without a year; the year
      // appears only in the period at the top of the page.
      if (b.date != shown) {
        left(page, b.date.toString(QStringLiteral("dd MMM")), 28, y);
        y += STEP + GAP;
        shown = b.date;
      }
      // The amounts stand halfway down the narration: on its middle line,
      // or between its two middle lines, on a text line of their own.
      const QStringList narration = wrapped(b.narr, 1 + int(i % 4));
      for (qsizetype k = 0; k < narration.size(); ++k) left(page, narration[k], 80, y + 12 * double(k));
      // Half the height of the narration, whose lines are 12 apart. Three lines give 12, level
      // with the second; two lines give 6, between the lines at 0 and 12.
      const double middle = 6 * double(narration.size() - 1);
      // One column holds both sides without a sign, so only the change in the balance tells a
      // withdrawal from a deposit.
      right(page, money(b.debit ? b.debit : b.credit), 470, y + middle);
      right(page, money(b.balance), 566, y + middle);
      y += 12 * double(narration.size() - 1) + STEP + 2 * GAP;
    }
    // The legend of the page's charts, far below the rows, across the columns.
    for (const auto& [word, x] : {std::pair(QStringLiteral("Morning - Night"), 40.0), {QStringLiteral("In"), 300.0},
                                  {QStringLiteral("Spent"), 430.0}, {QStringLiteral("Saved"), 530.0}})
      left(page, word, x, 780, 6);
    out.pages.push_back(std::move(page));
  }
  return out;
}

GeneratedStatement far_split_titles_statement(unsigned seed, int pages, int lines) {
  auto [rng, opening, booked, out] = draw(seed, CARD, lines, QDate(2024, 11, 4), 3);
  // The first title is broken in two: "Transaction" at 100 and "Date" at 124, while the other
  // titles stand only on the upper line. The gap is larger than the 20 from "Date" to the first
  // row, so spacing alone does not show that both belong to the heading.
  constexpr double TITLES = 100, BELOW = 24;
  // Lives outside the page loop so that each page's B/F row repeats the last balance of the page
  // before; the first page shows the opening balance.
  long long carried = opening;
  for (const auto& [from, to] : page_ranges(booked.size(), pages)) {
    Page page;
    left(page, QStringLiteral("MARROW SAHAKARI BANK LTD"), 28, 40, 13);
    left(page, QStringLiteral("Account No : 00412009876"), 28, 60);
    left(page, QStringLiteral("Transaction"), 28, TITLES);
    left(page, QStringLiteral("Remarks"), 110, TITLES);
    left(page, QStringLiteral("Withdrawal"), 330, TITLES);
    left(page, QStringLiteral("Deposit"), 420, TITLES);
    left(page, QStringLiteral("Balance"), 510, TITLES);
    left(page, QStringLiteral("Date"), 38, TITLES + BELOW);
    double y = TITLES + BELOW + 20;
    left(page, QStringLiteral("B/F"), 110, y);
    right(page, money(carried), 548, y);
    left(page, QStringLiteral("Cr"), 552, y);
    y += STEP + GAP;
    for (std::size_t i = from; i < to; ++i) {
      const Booked& b = booked[i];
      left(page, b.date.toString(QStringLiteral("dd.MM.yyyy")), 28, y);
      left(page, b.narr, 110, y);
      amounts(page, b, 385, 465, 548, y);
      left(page, QStringLiteral("Cr"), 552, y);
      y += STEP + GAP;
      carried = b.balance;
    }
    out.pages.push_back(std::move(page));
  }
  return out;
}

GeneratedStatement account_block_statement(unsigned seed, int pages, int lines) {
  auto [rng, opening, booked, out] = draw(seed, CARD, lines, QDate(2022, 4, 2), 2);
  const QString fmt = QStringLiteral("dd-MMM-yyyy");
  long long carried = opening;
  for (const auto& [from, to] : page_ranges(booked.size(), pages)) {
    Page page;
    left(page, QStringLiteral("The Marrow Commercial Co.op. Bank Ltd."), 170, 30, 11);
    left(page, QStringLiteral("STATION ROAD, AHMEDABAD 380001"), 230, 45);
    left(page, QStringLiteral("Account Statement"), 24, 70);
    left(page, QStringLiteral("SUNITA TRADERS"), 24, 92);
    left(page, QStringLiteral("Branch"), 295, 92);
    left(page, QStringLiteral("Sanction Limit"), 420, 92);
    left(page, QStringLiteral("ROI"), 555, 92);
    left(page, QStringLiteral("STATION ROAD"), 295, 106);
    // These figures end close to the right edges of the credit column (488) and the balance column
    // (575) further down, so the block of account details looks like table rows above the real
    // titles.
    right(page, QStringLiteral("100000.00"), 484, 106);
    right(page, QStringLiteral("0.00"), 574, 106);
    left(page, QStringLiteral("Account Number"), 295, 122);
    left(page, QStringLiteral("Drawing Power"), 505, 122);
    left(page, QStringLiteral("00412345678"), 295, 136);
    right(page, QStringLiteral("250000.00"), 574, 136);
    left(page, QStringLiteral("01-04-2022 - 30-06-2022"), 430, 152);
    constexpr double TITLES = 180;
    left(page, QStringLiteral("Tran Date"), 28, TITLES);
    left(page, QStringLiteral("Value Date"), 84, TITLES);
    left(page, QStringLiteral("Particulars"), 150, TITLES);
    left(page, QStringLiteral("Debit Amt."), 372, TITLES);
    left(page, QStringLiteral("Credit Amt."), 438, TITLES);
    left(page, QStringLiteral("Balance"), 535, TITLES);
    double y = TITLES + 20;
    // This row has a balance but no date or amount. Its wording changes after the first page,
    // while the figure is carried over from the last row drawn.
    left(page, from == 0 ? QStringLiteral("Opening Balance") : QStringLiteral("Balance B/F"), 150, y);
    right(page, money(carried), 575, y);
    y += STEP + GAP;
    for (std::size_t i = from; i < to; ++i) {
      const Booked& b = booked[i];
      left(page, b.date.toString(fmt), 28, y);
      // The value date repeats the booking date, so each row starts with two equal dates and only
      // the titles tell them apart.
      left(page, b.date.toString(fmt), 84, y);
      left(page, b.narr, 150, y);
      amounts(page, b, 419, 488, 575, y);
      y += STEP + GAP;
      carried = b.balance;
    }
    out.pages.push_back(std::move(page));
  }
  return out;
}

GeneratedStatement titles_from_second_page_statement(unsigned seed, int pages, int lines) {
  auto [rng, opening, booked, out] = draw(seed, CARD, lines, QDate(2024, 6, 3), 2);
  // The summary leaves room for a few rows on the first page.
  constexpr std::size_t FIRST_PAGE_ROWS = 4;
  // Needs at least four booked lines: the first page takes rows 0 to 3 unconditionally, and the
  // subtraction below is unsigned and would wrap round with fewer.
  std::vector<std::pair<std::size_t, std::size_t>> ranges = {{0, FIRST_PAGE_ROWS}};
  // The remaining rows are split from zero and then shifted by four: 24 lines on two pages give 0
  // to 4 and 4 to 24. At least one further page is asked for even when pages is 1, since the
  // titles appear only there.
  for (const auto& [from, to] : page_ranges(booked.size() - FIRST_PAGE_ROWS, std::max(1, pages - 1)))
    ranges.emplace_back(from + FIRST_PAGE_ROWS, to + FIRST_PAGE_ROWS);
  for (const auto& [from, to] : ranges) {
    Page page;
    double y = 60;
    if (from == 0) {
      left(page, QStringLiteral("MARROW BANK LTD"), 28, 40, 13);
      left(page, QStringLiteral("Account Summary"), 28, 70, 11);
      left(page, QStringLiteral("Account No : 30012345678"), 28, 90);
      left(page, QStringLiteral("Clear Balance : %1").arg(money(booked.back().balance)), 330, 90);
      left(page, QStringLiteral("Uncleared Amount : 0.00"), 28, 104);
      left(page, QStringLiteral("Drawing Power : 0.00"), 330, 104);
      // The first rows start far below the summary with no titles above them. They use the same
      // column edges as the later pages, so the titles found there also explain these rows.
      y = 500;
    } else {
      left(page, QStringLiteral("Date"), 28, y);
      left(page, QStringLiteral("Narration"), 100, y);
      left(page, QStringLiteral("Withdrawal"), 340, y);
      left(page, QStringLiteral("Deposit"), 430, y);
      left(page, QStringLiteral("Balance"), 530, y);
      y += 20;
    }
    for (std::size_t i = from; i < to; ++i) {
      const Booked& b = booked[i];
      left(page, b.date.toString(QStringLiteral("dd/MM/yyyy")), 28, y);
      left(page, b.narr, 100, y);
      amounts(page, b, 395, 475, 566, y);
      y += STEP + GAP;
    }
    out.pages.push_back(std::move(page));
  }
  return out;
}

}  // namespace fixtures
