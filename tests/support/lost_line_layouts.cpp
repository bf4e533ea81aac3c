/*
 * Draws bank statements in four layouts and returns their pages together with the lines a reader
 * must get back from them. Each generator books seeded lines oldest first, splits them with
 * `page_ranges`, and walks a baseline `y` down the page while placing text at fixed column
 * positions. Truth comes from the same booked lines, so where a layout prints a narration
 * differently, by wrapping it or putting a code before it, the generator rewrites the truth to
 * match once the pages are drawn.
 */
#include "tests/support/lost_line_layouts.h"

#include "tests/support/layout_drawing.h"

#include <random>

namespace fixtures {

using namespace drawing;

namespace {

// A current account's lines: suppliers, cheques, tax and clearing.
const LineKinds CORPORATE = {
    {QStringLiteral("NEFT-KAVERI AGENCIES-INV 2231"), QStringLiteral("CHQ PAID 004512"),
     QStringLiteral("RTGS-ACME TEXTILES"), QStringLiteral("GST PAYMENT CHALLAN")},
    {QStringLiteral("NEFT-SUNITA TRADERS"), QStringLiteral("CLG CHQ DEP 118803"),
     QStringLiteral("CASH DEPOSIT BRANCH")},
    [](std::mt19937& rng) { return std::uniform_int_distribution<long long>(5000, 25000000)(rng); }};

// The transaction type code of corporate prints.
QString type_code(const Booked& b) {
  // A line has either a debit or a credit, so a nonzero credit marks a deposit. Only clearing and
  // cheque narrations have codes of their own: CASH DEPOSIT BRANCH and GST PAYMENT CHALLAN both
  // give TRF.
  if (b.credit) return b.narr.startsWith(QLatin1String("CLG")) ? QStringLiteral("CLG") : QStringLiteral("TRF");
  return b.narr.startsWith(QLatin1String("CHQ")) ? QStringLiteral("CHQ") : QStringLiteral("TRF");
}

}  // namespace

GeneratedStatement amounts_below_date_statement(unsigned seed, int pages, int lines) {
  auto [rng, opening, booked, out] = draw(seed, CORPORATE, lines, QDate(2024, 7, 1));
  constexpr double DATE = 28, TYPE = 84, NARRATION = 130, DEBIT = 395, CREDIT = 470, BALANCE = 566;
  const auto ranges = page_ranges(booked.size(), pages);
  for (std::size_t p = 0; p < ranges.size(); ++p) {
    Page page;
    left(page, QStringLiteral("MARROW BANK LTD - CORPORATE BANKING"), 28, 40, 13);
    left(page, QStringLiteral("Account No : 918020044556677   Currency : INR"), 28, 58);
    left(page, QStringLiteral("Period : 01-07-2024 to 30-09-2024"), 28, 72);
    const double hy = 100;
    left(page, QStringLiteral("Tran Date"), DATE, hy);
    left(page, QStringLiteral("Type"), TYPE, hy);
    left(page, QStringLiteral("Particulars"), NARRATION, hy);
    left(page, QStringLiteral("Debit"), DEBIT - 24, hy);
    left(page, QStringLiteral("Credit"), CREDIT - 28, hy);
    left(page, QStringLiteral("Balance"), BALANCE - 34, hy);
    // A row takes 27 points, or 37 when its narration wraps, and nothing checks for the page's
    // end. The default 12 rows a page reach at most 124 + 12 * 37 = 568, well above the page
    // number at 800; more lines need more pages.
    double y = 124;
    for (std::size_t i = ranges[p].first; i < ranges[p].second; ++i) {
      const Booked& b = booked[i];
      left(page, b.date.toString(QStringLiteral("dd-MM-yyyy")), DATE, y);
      left(page, type_code(b), TYPE, y);
      y += STEP;
      // The narration and the amounts one text line below the date.
      const bool wraps = b.narr.size() > 20;
      left(page, wraps ? b.narr.left(20) : b.narr, NARRATION, y);
      if (b.debit) right(page, money(b.debit), DEBIT, y);
      if (b.credit) right(page, money(b.credit), CREDIT, y);
      right(page, money(b.balance) + QStringLiteral(" Cr"), BALANCE, y);
      // Moves `y` itself, so the next row starts below the wrapped half. It comes after the
      // amounts, which must stay beside the first half. NEFT-KAVERI AGENCIES-INV 2231 is cut after
      // 20 characters into NEFT-KAVERI AGENCIES and -INV 2231, and its truth becomes NEFT-KAVERI
      // AGENCIES -INV 2231.
      if (wraps) left(page, b.narr.mid(20), NARRATION, y += STEP);
      y += STEP + GAP;
    }
    left(page, QStringLiteral("Page %1 of %2").arg(p + 1).arg(ranges.size()), 270, 800);
    out.pages.push_back(std::move(page));
  }
  // A narration cut in two prints its halves joined by a blank.
  for (TrueLine& t : out.truth)
    if (t.narration.size() > 20) t.narration = t.narration.left(20) + QLatin1Char(' ') + t.narration.mid(20);
  return out;
}

GeneratedStatement post_and_value_dates_statement(unsigned seed, int pages, int lines) {
  auto [rng, opening, booked, out] = draw(seed, CORPORATE, lines, QDate(2024, 4, 1));
  constexpr double POST = 27, VALUE = 82, NARRATION = 138, REF = 306, DEBIT = 425, CREDIT = 496, BALANCE = 570;
  // In paise: 10000000 is 1,00,000.00 rupees.
  constexpr long long LAKH = 10000000;
  const QString fmt = QStringLiteral("dd-MM-yyyy");
  const auto ranges = page_ranges(booked.size(), pages);
  for (std::size_t p = 0; p < ranges.size(); ++p) {
    Page page;
    left(page, QStringLiteral("MARROW BANK OF INDIA"), 374, 30, 13);
    left(page, QStringLiteral("Account No : 38001122334"), 313, 60);
    left(page, QStringLiteral("Statement From : 01-04-2024 To 30-06-2024"), 313, 74);
    const double hy = 110;
    left(page, QStringLiteral("Value Date"), VALUE - 4, hy);
    left(page, QStringLiteral("Cheque"), REF - 4, hy);
    left(page, QStringLiteral("Post Date"), POST - 2, hy + 6);
    left(page, QStringLiteral("Description"), NARRATION + 42, hy + 6);
    left(page, QStringLiteral("Debit"), DEBIT - 42, hy + 6);
    left(page, QStringLiteral("Credit"), CREDIT - 44, hy + 6);
    left(page, QStringLiteral("Balance"), BALANCE - 50, hy + 6);
    left(page, QStringLiteral("No/Reference"), REF - 18, hy + 12);
    double y = 146;
    for (std::size_t i = ranges[p].first; i < ranges[p].second; ++i) {
      const Booked& b = booked[i];
      const bool clearing = b.narr.startsWith(QLatin1String("CLG"));
      const QString balance = money(b.balance);
      // Decides where the digits go: 1,00,000.00 stands beside the post date with a lone CR one
      // text line lower, while 99,999.99 is printed as 99,999.99CR on that lower line. The digits
      // must therefore be placed before `y` moves on.
      const bool balance_wraps = b.balance >= LAKH;
      left(page, b.date.toString(fmt), POST, y);
      left(page, type_code(b), NARRATION, y);
      if (balance_wraps) right(page, balance, BALANCE, y);
      y += STEP;
      left(page, (clearing ? b.date.addDays(-1) : b.date).toString(fmt), VALUE, y);
      const bool wraps = b.narr.size() > 20;
      left(page, wraps ? b.narr.left(20) : b.narr, NARRATION, y);
      // The cheque narration ends in its six-digit number, so CHQ PAID 004512 puts 004512 in the
      // reference column.
      if (b.narr.startsWith(QLatin1String("CHQ"))) left(page, b.narr.right(6), REF, y);
      if (b.debit) right(page, money(b.debit), DEBIT, y);
      if (b.credit) right(page, money(b.credit), CREDIT, y);
      right(page, balance_wraps ? QStringLiteral("CR") : balance + QStringLiteral("CR"), BALANCE, y);
      if (wraps) left(page, b.narr.mid(20), NARRATION, y += STEP);
      y += STEP + 2 * GAP;
    }
    left(page, QStringLiteral("Page no. %1").arg(p + 1), 270, 800);
    out.pages.push_back(std::move(page));
  }
  // `with_truth` made one true line for each booked line, so one index serves both. The type code
  // is printed in the narration column and so begins the expected narration: TRF NEFT-KAVERI
  // AGENCIES -INV 2231. The length is tested before the code is added, because the page cuts the
  // bare narration at 20 characters.
  for (std::size_t i = 0; i < booked.size(); ++i) {
    TrueLine& t = out.truth[i];
    const QString narration = t.narration.size() > 20 ? t.narration.left(20) + QLatin1Char(' ') + t.narration.mid(20)
                                                       : t.narration;
    t.narration = type_code(booked[i]) + QLatin1Char(' ') + narration;
  }
  return out;
}

GeneratedStatement summary_above_untitled_statement(unsigned seed, int pages, int lines, int unprinted) {
  std::mt19937 rng(seed);
  const long long opening = std::uniform_int_distribution<long long>(10000000, 90000000)(rng);
  // Books the unprinted lines in the same run as the printed ones, so the printed balances already
  // include them. `lines + unprinted` must be at least 1, since the closing figure is read from
  // the last line.
  const std::vector<Booked> all = book(rng, CORPORATE, lines + unprinted, QDate(2024, 5, 2), opening);
  // Truth keeps the opening from before the unprinted lines. With `unprinted` above 0, the first
  // printed balance therefore does not follow from that opening and the first printed amount
  // alone.
  const std::vector<Booked> booked(all.begin() + unprinted, all.end());
  GeneratedStatement out = with_truth(booked, opening);
  long long debits = 0, credits = 0;
  // The totals run over the unprinted lines as well, so in both summaries the opening plus the
  // credits minus the debits equals the closing balance, even when the printed lines alone do not
  // add up to it.
  for (const Booked& b : all) debits += b.debit, credits += b.credit;
  const QString closing = money(all.back().balance);
  const QString fmt = QStringLiteral("dd-MM-yyyy");
  const auto ranges = page_ranges(booked.size(), pages);
  for (std::size_t p = 0; p < ranges.size(); ++p) {
    Page page;
    // Pages after the first carry no heading, account number or titles, so their rows begin right
    // here.
    double y = 60;
    if (p == 0) {
      left(page, QStringLiteral("MARROW SAHAKARI BANK LTD"), 28, 40, 13);
      left(page, QStringLiteral("Account No : 004411200317   Customer : KAVERI AGENCIES"), 28, 58);
      left(page, QStringLiteral("Account Summary"), 28, 78);
      left(page, QStringLiteral("Total Debits"), 28, 92);
      left(page, QStringLiteral("Total Credits"), 150, 92);
      left(page, QStringLiteral("Available Balance"), 280, 92);
      left(page, QStringLiteral("Uncleared Funds"), 430, 92);
      right(page, money(debits), 90, 104);
      right(page, money(credits), 210, 104);
      right(page, closing, 350, 104);
      right(page, QStringLiteral("0.00"), 490, 104);
      left(page, QStringLiteral("Sanction Limit"), 28, 118);
      right(page, QStringLiteral("0.00"), 200, 118);
      left(page, QStringLiteral("Drawing Power"), 300, 118);
      right(page, QStringLiteral("0.00"), 566, 118);
      y = 150;  // the column titles, a picture, stand above
    }
    for (std::size_t i = ranges[p].first; i < ranges[p].second; ++i) {
      const Booked& b = booked[i];
      left(page, b.date.toString(fmt), 28, y);
      left(page, b.narr, 90, y);
      // The side without an amount gets a dash at the column's right edge, so both amount columns
      // hold text on every row.
      right(page, b.debit ? money(b.debit) : QStringLiteral("-"), 400, y);
      right(page, b.credit ? money(b.credit) : QStringLiteral("-"), 480, y);
      right(page, money(b.balance), 566, y);
      y += STEP + GAP;
    }
    // The closing summary follows directly under the last row, so its height depends on how many
    // rows the last page holds.
    if (p + 1 == ranges.size()) {
      left(page, QStringLiteral("Statement Summary"), 28, y += 8);
      y += STEP + 4;
      left(page, QStringLiteral("Brought Forward"), 28, y);
      left(page, QStringLiteral("Debits"), 190, y);
      left(page, QStringLiteral("Credits"), 330, y);
      left(page, QStringLiteral("Closing Balance"), 480, y);
      y += STEP + 2;
      right(page, money(opening), 100, y);
      right(page, money(debits), 240, y);
      right(page, money(credits), 380, y);
      right(page, closing, 566, y);
    }
    out.pages.push_back(std::move(page));
  }
  return out;
}

GeneratedStatement balance_under_footer_statement(unsigned seed, int pages, int lines) {
  auto [rng, opening, booked, out] = draw(seed, CORPORATE, lines, QDate(2024, 9, 2));
  constexpr double DATE = 28, NARRATION = 90, DEBIT = 395, CREDIT = 470, BALANCE = 566, FOOT = 790;
  const auto ranges = page_ranges(booked.size(), pages);
  for (std::size_t p = 0; p < ranges.size(); ++p) {
    Page page;
    left(page, QStringLiteral("MARROW BANK LTD"), 28, 40, 14);
    left(page, QStringLiteral("Account No : 50100998877661"), 28, 58);
    const double hy = 100;
    left(page, QStringLiteral("Date"), DATE, hy);
    left(page, QStringLiteral("Narration"), NARRATION, hy);
    left(page, QStringLiteral("Withdrawal"), DEBIT - 46, hy);
    left(page, QStringLiteral("Deposit"), CREDIT - 34, hy);
    left(page, QStringLiteral("Balance"), BALANCE - 36, hy);
    const bool last_page = p + 1 == ranges.size();
    double y = 124;
    for (std::size_t i = ranges[p].first; i < ranges[p].second; ++i) {
      const Booked& b = booked[i];
      // Picks the final row of a page that has another after it. The last page's final row keeps
      // its balance beside it, so the file shows both forms.
      const bool under_footer = !last_page && i + 1 == ranges[p].second;
      // Puts the row at 790 - 10 - 4 = 776, 14 points above the footer. `y` must change before the
      // date is drawn so that the whole row moves, and the page's earlier rows must end above that
      // height.
      if (under_footer) y = FOOT - STEP - 4;  // the page's last line sits just above its footer
      left(page, b.date.toString(QStringLiteral("dd/MM/yyyy")), DATE, y);
      left(page, b.narr, NARRATION, y);
      if (b.debit) right(page, money(b.debit), DEBIT, y);
      if (b.credit) right(page, money(b.credit), CREDIT, y);
      // The displaced balance lands at 790 + 10 + 4 = 804, with the footer text between it and its
      // own date, narration and amount.
      right(page, money(b.balance), BALANCE, under_footer ? FOOT + STEP + 4 : y);
      y += STEP + GAP;
    }
    left(page, QStringLiteral("This is a computer generated statement"), 28, FOOT);
    out.pages.push_back(std::move(page));
  }
  return out;
}

}  // namespace fixtures
