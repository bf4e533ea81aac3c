/*
 * Prints tables whose rows are hard to tell apart or to complete: dates left out, a page number
 * over a balance, paise dropped, a narration cut by a page break. Each generator draws booked
 * lines, splits them into page ranges and places them at fixed column edges. Where text is printed
 * under a row, a later loop adds it to the truth by the same rule, so the drawing and that loop
 * must change together.
 */
#include "tests/support/row_layouts.h"

#include "tests/support/layout_drawing.h"

#include <random>

namespace fixtures {

using namespace drawing;

namespace {

const LineKinds PAYMENTS = {
    {QStringLiteral("UPI/DR/PETROL PUMP"), QStringLiteral("ATM-CASH WDL PUNE"), QStringLiteral("IMPS/P2A/RENT"),
     QStringLiteral("POS 4512 BIG BAZAAR")},
    {QStringLiteral("NEFT-SUNITA TRADERS"), QStringLiteral("UPI/CR/RAMESH KUMAR"),
     QStringLiteral("CHQ DEP 004512 CLG")},
    [](std::mt19937& rng) { return std::uniform_int_distribution<long long>(5000, 9999999)(rng); }};

// Whole rupees, now and then a refund of paise only.
const LineKinds WHOLE_RUPEES = {
    {QStringLiteral("WDL TFR UPI PETROL PUMP"), QStringLiteral("POS ATM PURCH SURAT"),
     QStringLiteral("WDL TFR UPI RENT")},
    {QStringLiteral("DEP UPI REFUND"), QStringLiteral("DEP SALARY")},
    [](std::mt19937& rng) {
      // One draw in ten gives 10 to 90 paise in tens and one in ten any 1 to 99 paise; five give
      // 10 to 99 whole rupees and three give 100 to 2000.
      const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
      if (kind == 0) return 10 * std::uniform_int_distribution<long long>(1, 9)(rng);
      if (kind == 1) return std::uniform_int_distribution<long long>(1, 99)(rng);
      return 100 * std::uniform_int_distribution<long long>(kind < 7 ? 10 : 100, kind < 7 ? 99 : 2000)(rng);
    }};

// "140", ".83", ".9", "12.50": what the print shows of an amount in paise.
QString co_op_amount(long long paise) {
  // Whole rupees leave here without a point or separators, so 14000 gives "140" and the steps
  // below see only amounts with paise.
  if (paise % 100 == 0) return QString::number(paise / 100);
  QString text = money(paise);
  text.remove(u',');
  // Takes off the zero before the point: 90 paise goes from "0.90" to ".90", and the next step
  // makes it ".9".
  if (paise < 100) text.remove(0, 1);
  if (text.endsWith(u'0')) text.chop(1);
  return text;
}

QString co_op_balance(long long paise) {
  QString text = money(paise);
  text.remove(u',');
  // Unlike an amount, a balance keeps its ".00": 1234500 gives "12345.00", while 1234550 loses one
  // zero and gives "12345.5".
  if (text.endsWith(u'0') && !text.endsWith(QLatin1String(".00"))) text.chop(1);
  return text;
}

}  // namespace

GeneratedStatement balance_forward_statement(unsigned seed, int pages, int lines) {
  auto [rng, opening, booked, out] = draw(seed, PAYMENTS, lines, QDate(2024, 4, 1));
  constexpr double DATE = 36, VALUE = 92, NARRATION = 150, DEPOSIT = 400, WITHDRAWAL = 493, BALANCE = 563;
  const QString fmt = QStringLiteral("dd MMM yy");
  long long carried = opening;
  for (const auto& [from, to] : page_ranges(booked.size(), pages)) {
    Page page;
    left(page, QStringLiteral("MARROW BANK N.A."), 28, 40, 14);
    left(page, QStringLiteral("Account No : 5123409876   Currency : INR"), 28, 62);
    // "Value" stands 4 points above the other titles' baseline and its "Date" 5 points below it,
    // so this title straddles the row of single-line ones.
    left(page, QStringLiteral("Value"), VALUE + 2, 104);
    left(page, QStringLiteral("Date"), DATE + 3, 108);
    left(page, QStringLiteral("Description"), NARRATION + 2, 108);
    left(page, QStringLiteral("Cheque"), 295, 108);
    left(page, QStringLiteral("Deposit"), DEPOSIT - 34, 108);
    left(page, QStringLiteral("Withdrawal"), WITHDRAWAL - 54, 108);
    left(page, QStringLiteral("Balance"), BALANCE - 45, 108);
    left(page, QStringLiteral("Date"), VALUE + 4, 113);
    double y = 126;
    // The "BALANCE FORWARD" row takes the date of the page's first line, which therefore prints
    // none of its own. Reading it here needs at least one line in the range.
    QDate shown = booked[from].date;
    left(page, shown.toString(fmt), DATE, y);
    left(page, shown.toString(fmt), VALUE, y);
    left(page, QStringLiteral("BALANCE FORWARD"), NARRATION, y);
    right(page, money(carried), BALANCE, y);
    y += STEP;
    for (std::size_t i = from; i < to; ++i) {
      const Booked& b = booked[i];
      // Dates are printed only where the day changes, so a row without one belongs to the last
      // date above it on the page.
      if (b.date != shown) {
        left(page, b.date.toString(fmt), DATE, y);
        left(page, b.date.toString(fmt), VALUE, y);
      }
      shown = b.date;
      left(page, b.narr, NARRATION, y);
      if (b.credit) right(page, money(b.credit), DEPOSIT, y);
      if (b.debit) right(page, money(b.debit), WITHDRAWAL, y);
      right(page, money(b.balance), BALANCE, y);
      left(page, QStringLiteral("REF ") + QString::number(100000 + int(i) * 37), NARRATION, y + STEP);
      left(page, QStringLiteral("MARROW BRANCH"), NARRATION, y + 2 * STEP);
      y += 3 * STEP + GAP;
      carried = b.balance;
    }
    out.pages.push_back(std::move(page));
  }
  // Joins the two text lines under each narration with single blanks, using the same formula as
  // the drawing.
  for (std::size_t i = 0; i < booked.size(); ++i)
    out.truth[i].narration += QStringLiteral(" REF %1 MARROW BRANCH").arg(100000 + int(i) * 37);
  return out;
}

GeneratedStatement page_number_over_balance_statement(unsigned seed, int pages, int lines) {
  auto [rng, opening, booked, out] = draw(seed, PAYMENTS, lines, QDate(2024, 7, 1));
  constexpr double DATE = 20, NARRATION = 76, DEBIT = 345, CREDIT = 412, BALANCE = 592;
  const auto ranges = page_ranges(booked.size(), pages);
  for (std::size_t p = 0; p < ranges.size(); ++p) {
    Page page;
    // Later pages have no titles, so their rows begin at the very top.
    double y = 20;
    if (p == 0) {
      left(page, QStringLiteral("MARROW BANK LTD"), 28, 40, 14);
      left(page, QStringLiteral("Account No : 002101556677"), 28, 58);
      left(page, QStringLiteral("Date"), DATE, 100);
      left(page, QStringLiteral("Particulars"), NARRATION, 100);
      left(page, QStringLiteral("Withdrawals"), DEBIT - 48, 100);
      left(page, QStringLiteral("Deposits"), CREDIT - 36, 100);
      left(page, QStringLiteral("Balance"), BALANCE - 40, 100);
      y = 120;
    }
    // Stands 2.5 points above the first row's baseline and starts at x 540, inside the balance
    // column: at 117.5 over a row at 120 on the first page, at 17.5 over one at 20 on the others.
    left(page, QStringLiteral("Page %1 of %2").arg(p + 1).arg(ranges.size()), BALANCE - 52, y - 2.5);
    for (std::size_t i = ranges[p].first; i < ranges[p].second; ++i) {
      const Booked& b = booked[i];
      left(page, b.date.toString(QStringLiteral("dd-MM-yyyy")), DATE, y);
      left(page, b.narr, NARRATION, y);
      // Both sides are drawn without a test for zero, so the unused one shows a zero amount
      // instead of an empty cell.
      right(page, money(b.debit), DEBIT, y);
      right(page, money(b.credit), CREDIT, y);
      // The edge moves 8 points right to make room for the side mark after the digits.
      right(page, money(b.balance) + QStringLiteral(" Cr"), BALANCE + 8, y);
      y += STEP + GAP;
    }
    out.pages.push_back(std::move(page));
  }
  return out;
}

GeneratedStatement whole_rupee_statement(unsigned seed, int pages, int lines) {
  auto [rng, opening, booked, out] = draw(seed, WHOLE_RUPEES, lines, QDate(2021, 4, 7), 2, 30000000);
  constexpr double DATE = 50, NARRATION = 116, DEBIT = 402, CREDIT = 481, BALANCE = 560;
  const QString fmt = QStringLiteral("dd-MMM-yyyy");
  for (const auto& [from, to] : page_ranges(booked.size(), pages)) {
    Page page;
    left(page, QStringLiteral("MARROW PEOPLES CO-OP BANK LTD"), 82, 60, 12);
    left(page, QStringLiteral("Statement for account number 00000304011122 Between 01-04-2021 and 30-09-2021"), 82, 80);
    left(page, QStringLiteral("Date"), DATE + 12, 110);
    left(page, QStringLiteral("Particulars"), 190, 110);
    left(page, QStringLiteral("Withdrawals"), DEBIT - 66, 110);
    left(page, QStringLiteral("Deposits"), CREDIT - 47, 110);
    left(page, QStringLiteral("Balance"), BALANCE - 43, 110);
    double y = 130;
    for (std::size_t i = from; i < to; ++i) {
      const Booked& b = booked[i];
      left(page, b.date.toString(fmt).toUpper(), DATE, y);
      left(page, b.narr, NARRATION, y);
      if (b.debit) right(page, co_op_amount(b.debit), DEBIT, y);
      if (b.credit) right(page, co_op_amount(b.credit), CREDIT, y);
      right(page, co_op_balance(b.balance), BALANCE, y);
      const bool wraps = i % 3 == 0;
      // The step down happens inside the call, so only a wrapping row takes the extra text line.
      if (wraps) left(page, QStringLiteral("TRF 00936900%1").arg(10000 + int(i)), NARRATION, y += STEP);
      y += STEP + GAP;
    }
    out.pages.push_back(std::move(page));
  }
  for (std::size_t i = 0; i < booked.size(); i += 3)
    out.truth[i].narration += QStringLiteral(" TRF 00936900%1").arg(10000 + int(i));
  return out;
}

GeneratedStatement reprinted_tail_statement(unsigned seed, int pages, int lines) {
  // The line before the first is booked too: the first page reprints its tail.
  auto [rng, opening, all, out] = draw(seed, PAYMENTS, lines + 1, QDate(2022, 1, 12));
  const std::vector<Booked> booked(all.begin() + 1, all.end());
  // Replaces the truth that came with the draw, which counted the extra line; the balance after
  // that line is now the opening one.
  out = with_truth(booked, all.front().balance);
  constexpr double DATE = 28, VALUE = 86, NARRATION = 150, DEBIT = 420, CREDIT = 488, BALANCE = 575;
  const QString fmt = QStringLiteral("dd-MMM-yyyy");
  // Built from the first four characters of the narration: "NEFT-SUNITA TRADERS" gives
  // "REF/NEFT/2063".
  const auto tail_of = [](const Booked& b) {
    return QStringLiteral("REF/") + b.narr.left(4) + QStringLiteral("/2063");
  };
  // Draws dates and amount but no balance, so it serves full rows and the reprinted ones alike.
  const auto amounts = [&](Page& page, const Booked& b, double y) {
    left(page, b.date.toString(fmt), DATE, y);
    left(page, b.date.toString(fmt), VALUE, y);
    if (b.debit) right(page, money(b.debit), DEBIT, y);
    if (b.credit) right(page, money(b.credit), CREDIT, y);
  };
  const auto ranges = page_ranges(booked.size(), pages);
  for (std::size_t p = 0; p < ranges.size(); ++p) {
    Page page;
    left(page, QStringLiteral("MARROW COMMERCIAL CO-OP BANK LTD"), 176, 30, 12);
    left(page, QStringLiteral("Account Statement  Period 01-04-2021 - 31-03-2022"), 28, 60);
    left(page, QStringLiteral("Tran Date"), DATE, 100);
    left(page, QStringLiteral("Value Date"), VALUE, 100);
    left(page, QStringLiteral("Particulars"), NARRATION + 60, 100);
    left(page, QStringLiteral("Debit Amt."), DEBIT - 46, 100);
    left(page, QStringLiteral("Credit Amt."), CREDIT - 48, 100);
    left(page, QStringLiteral("Balance"), BALANCE - 36, 100);
    double y = 122;
    const std::size_t from = ranges[p].first;
    // The line just before this page's first: the extra drawn line on the first page, the previous
    // page's last line on the others.
    const Booked& cut = p == 0 ? all.front() : booked[from - 1];
    left(page, QStringLiteral("Balance B/F"), NARRATION, y);
    right(page, money(cut.balance), BALANCE, y);
    y += STEP + GAP;
    // The cut line's amount appears again without a balance, and the balance brought forward above
    // it already includes it.
    amounts(page, cut, y);
    left(page, tail_of(cut), NARRATION, y);
    y += STEP + GAP;
    for (std::size_t i = from; i < ranges[p].second; ++i) {
      const Booked& b = booked[i];
      amounts(page, b, y);
      left(page, b.narr, NARRATION, y);
      right(page, money(b.balance), BALANCE, y);
      // The last row of every page but the final one is printed without its tail, which shows up
      // on the next page under "Balance B/F".
      const bool cut_here = i + 1 == ranges[p].second && p + 1 < ranges.size();
      if (!cut_here) left(page, tail_of(b), NARRATION, y += STEP);
      y += STEP + GAP;
    }
    out.pages.push_back(std::move(page));
  }
  for (std::size_t p = 0; p < ranges.size(); ++p)
    for (std::size_t i = ranges[p].first; i < ranges[p].second; ++i)
      if (i + 1 != ranges[p].second || p + 1 == ranges.size())
        out.truth[i].narration += QLatin1Char(' ') + tail_of(booked[i]);
  return out;
}

}  // namespace fixtures
