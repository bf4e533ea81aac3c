/*
 * Draws bank statements, page by page, whose dates are awkward to read: without a year, cut over
 * two rows, in two columns, or beside several periods. Each layout first calls draw() with its
 * seed, which gives the booked lines, the statement to fill and a generator that some layouts go
 * on using for small date shifts. The booked lines are then split into page ranges, and each range
 * is placed as text under repeated column titles and moved into the statement's pages. The
 * statement also carries the expected lines in truth, by the same index as the booked ones, so a
 * layout that changes a printed narration changes truth with it. The helpers in the second unnamed
 * namespace serve only the layouts below them.
 */
#include "tests/support/dated_layouts.h"

#include "tests/support/layout_drawing.h"

#include <random>

namespace fixtures {

using namespace drawing;

namespace {

// Shared by all the layouts here, so a change to a narration or to the amount range changes every
// statement drawn. The amounts start at 5000, well clear of zero, which the layouts take to mean a
// debit or credit cell left blank.
const LineKinds LINES = {
    {QStringLiteral("UPI/DR/PETROL PUMP"), QStringLiteral("ATM-CASH WDL PUNE"), QStringLiteral("IMPS/P2A/RENT"),
     QStringLiteral("POS 4512 BIG BAZAAR")},
    {QStringLiteral("NEFT-SUNITA TRADERS"), QStringLiteral("UPI/CR/RAMESH KUMAR"),
     QStringLiteral("CHQ DEP 004512 CLG")},
    [](std::mt19937& rng) { return std::uniform_int_distribution<long long>(5000, 9999999)(rng); }};

// Month-first dates without a year under the period printed after `label`.
GeneratedStatement month_first_dates(const QString& label, unsigned seed, int pages, int lines) {
  // The generator comes back from draw() already advanced, and the date shifts below continue from
  // it, so one seed gives one statement. Adding or removing a draw changes what every later line
  // gets.
  auto [rng, opening, booked, out] = draw(seed, LINES, lines, QDate(2022, 12, 20), 3);
  // The last booked line decides the period's end, so there must be at least one line. Three days
  // are enough to cover the second dates below, which run at most two days past the booked one.
  const QString last = booked.back().date.addDays(3).toString(QStringLiteral("dd MMM yyyy"));
  // This is the only text on the page with a year. If the last line is booked on 5 January 2023,
  // it reads "01 Dec 2022 To 08 Jan 2023", and a row's "Dec 28" belongs to 2022 while "Jan 03"
  // belongs to 2023.
  const QString period = label + QStringLiteral(" 01 Dec 2022 To %1").arg(last);
  const QString day = QStringLiteral("MMM dd");
  // The ranges are half open and index the whole statement, so patterns that depend on i carry on
  // from one page to the next instead of starting again.
  for (const auto& [from, to] : page_ranges(booked.size(), pages)) {
    Page page;
    left(page, QStringLiteral("MARROW BANK N.A."), 28, 40, 14);
    left(page, QStringLiteral("Account No : 5123409876   Currency : INR"), 28, 62);
    left(page, period, 28, 76);
    left(page, QStringLiteral("Date"), 28, 110);
    left(page, QStringLiteral("Description"), 80, 110);
    left(page, QStringLiteral("Deposit"), 360, 110);
    left(page, QStringLiteral("Withdrawal"), 425, 110);
    left(page, QStringLiteral("Balance"), 530, 110);
    double y = 130;
    for (std::size_t i = from; i < to; ++i) {
      const Booked& t = booked[i];
      left(page, t.date.toString(day), 28, y);
      left(page, t.narr, 80, y);
      if (t.credit) right(page, money(t.credit), 400, y);
      if (t.debit) right(page, money(t.debit), 478, y);
      right(page, money(t.balance), 566, y);
      // About one line in five gets a second date later than its first: one day later at an even
      // index, two days at an odd one. The other lines repeat the same date.
      const int later = std::uniform_int_distribution<int>(0, 4)(rng) == 0 ? 1 + int(i % 2) : 0;
      left(page, t.date.addDays(later).toString(day), 28, y + STEP);
      // Each line takes two rows, the second holding only the second date, so the next line starts
      // two steps and a gap further down.
      y += 2 * STEP + GAP;
    }
    out.pages.push_back(std::move(page));
  }
  return out;
}

}  // namespace

GeneratedStatement month_first_statement(unsigned seed, int pages, int lines) {
  return month_first_dates(QStringLiteral("Statement Period :"), seed, pages, lines);
}

// The label speaks of a single date, but a whole period follows it, as in "STATEMENT DATE : 01 Dec
// 2022 To 08 Jan 2023".
GeneratedStatement statement_date_period_statement(unsigned seed, int pages, int lines) {
  return month_first_dates(QStringLiteral("STATEMENT DATE :"), seed, pages, lines);
}

// Both date columns show the booked date with its year broken over two rows, and some narrations
// also run on to the second row. A second row can therefore hold the rest of two dates and a
// reference, all belonging to the line above.
GeneratedStatement wrapped_year_statement(unsigned seed, int pages, int lines) {
  auto [rng, opening, booked, out] = draw(seed, LINES, lines, QDate(2025, 3, 2), 3);
  const QString period = QStringLiteral("Statement From : 01-03-2025 To : %1")
                             .arg(booked.back().date.addDays(2).toString(QStringLiteral("dd-MM-yyyy")));
  for (const auto& [from, to] : page_ranges(booked.size(), pages)) {
    Page page;
    left(page, QStringLiteral("MARROW CO-OPERATIVE BANK"), 28, 40, 14);
    left(page, QStringLiteral("Account No : 0041200098765"), 28, 62);
    left(page, period, 28, 76);
    // The two date titles are stacked at 104 and 114, while the single-row titles stand between
    // them at 110, so the heading has three different heights.
    left(page, QStringLiteral("Txn"), 28, 104);
    left(page, QStringLiteral("Date"), 28, 114);
    left(page, QStringLiteral("Value"), 70, 104);
    left(page, QStringLiteral("Date"), 70, 114);
    left(page, QStringLiteral("Narration"), 120, 110);
    left(page, QStringLiteral("Withdrawal"), 350, 110);
    left(page, QStringLiteral("Deposit"), 435, 110);
    left(page, QStringLiteral("Balance"), 530, 110);
    double y = 134;
    for (std::size_t i = from; i < to; ++i) {
      const Booked& t = booked[i];
      // The cell's width cuts a date after its month or inside its year, as the digits' widths fall.
      const QString year = t.date.toString(QStringLiteral("yyyy"));
      // For 5 March 2025 an even line prints "05-03-20" above "25", and an odd line prints
      // "05-03-" above "2025". The value date beside it is always cut inside the year, as "05 Mar
      // 20" above "25".
      const bool in_year = i % 2 == 0;
      const QString head = t.date.toString(QStringLiteral("dd-MM-")) + (in_year ? year.left(2) : QString());
      left(page, head, 28, y);
      left(page, in_year ? year.mid(2) : year, 28, y + STEP);
      left(page, t.date.toString(QStringLiteral("dd MMM ")) + year.left(2), 70, y);
      left(page, year.mid(2), 70, y + STEP);
      left(page, t.narr, 120, y);
      if (i % 3 == 0) {
        const QString ref = QStringLiteral("REF %1").arg(740000 + i * 13);
        left(page, ref, 120, y + STEP);
        // The reference is printed under the narration as its continuation, so the expected
        // narration must gain it too, joined by one blank. Line index 3 gets "REF 740039".
        out.truth[i].narration += QLatin1Char(' ') + ref;
      }
      if (t.debit) right(page, money(t.debit), 395, y);
      if (t.credit) right(page, money(t.credit), 470, y);
      right(page, money(t.balance), 566, y);
      y += 2 * STEP + GAP;
    }
    out.pages.push_back(std::move(page));
  }
  return out;
}

// The value date stands left of the transaction date, and both titles end in "Date" on their
// second row. Only the words above tell which column holds the booked date.
GeneratedStatement two_date_columns_statement(unsigned seed, int pages, int lines) {
  auto [rng, opening, booked, out] = draw(seed, LINES, lines, QDate(2024, 7, 2), 3);
  const QString fmt = QStringLiteral("dd-MM-yyyy");
  constexpr double VALUE = 28, TXN = 82;
  for (const auto& [from, to] : page_ranges(booked.size(), pages)) {
    Page page;
    left(page, QStringLiteral("MARROW BANK LTD"), 28, 40, 14);
    left(page, QStringLiteral("Account No : 60012345678"), 28, 62);
    left(page, QStringLiteral("Value"), VALUE, 104);
    left(page, QStringLiteral("Date"), VALUE, 114);
    left(page, QStringLiteral("Transaction"), TXN, 104);
    left(page, QStringLiteral("Date"), TXN, 114);
    left(page, QStringLiteral("Particulars"), 140, 110);
    left(page, QStringLiteral("Withdrawals"), 340, 110);
    left(page, QStringLiteral("Deposits"), 430, 110);
    left(page, QStringLiteral("Balance"), 530, 110);
    double y = 134;
    for (std::size_t i = from; i < to; ++i) {
      const Booked& t = booked[i];
      // About one line in four has its value date a day before the booking: a line booked on
      // 05-07-2024 then shows 04-07-2024 in the first column. Taking the wrong column shows up
      // only on these lines.
      const int earlier = std::uniform_int_distribution<int>(0, 3)(rng) == 0 ? 1 : 0;
      left(page, t.date.addDays(-earlier).toString(fmt), VALUE, y);
      left(page, t.date.toString(fmt), TXN, y);
      left(page, t.narr, 140, y);
      if (t.debit) right(page, money(t.debit), 395, y);
      if (t.credit) right(page, money(t.credit), 475, y);
      right(page, money(t.balance), 566, y);
      y += STEP + GAP;
    }
    out.pages.push_back(std::move(page));
  }
  return out;
}

namespace {

// A text in the monospaced font, whose width each character sets.
void mono(Page& page, const QString& text, double x, double y) { page.texts.push_back({text, x, y, FONT, true}); }

// Counts UTF-16 units, which is exact for the plain Latin titles measured here. The squeezed
// layout derives its column positions from it, so it has to agree with how the monospaced font is
// drawn.
double mono_width(const QString& text) { return double(text.size()) * MONO_ADVANCE * FONT; }

// The table of the layouts below: date (x), narration, withdrawal, deposit, balance.
void table_row(Page& page, const Booked& t, double narration_x, double y) {
  // The date is left to the caller, since its font, format and number of rows differ between
  // layouts. A zero debit or credit prints nothing, but the balance is always printed.
  left(page, t.narr, narration_x, y);
  if (t.debit) right(page, money(t.debit), 395, y);
  if (t.credit) right(page, money(t.credit), 475, y);
  right(page, money(t.balance), 566, y);
}

// These positions go with the amount positions in table_row(); move both together, or the figures
// no longer stand under their titles.
void amount_titles(Page& page, double y) {
  left(page, QStringLiteral("Withdrawals"), 340, y);
  left(page, QStringLiteral("Deposits"), 430, y);
  left(page, QStringLiteral("Balance"), 530, y);
}

}  // namespace

// Prints two periods, one above the other, that disagree, while the first narration holds a third
// pair of dates from the quarter before.
GeneratedStatement two_periods_statement(unsigned seed, int pages, int lines) {
  auto [rng, opening, booked, out] = draw(seed, LINES, lines, QDate(2024, 4, 3), 4);
  const QString fmt = QStringLiteral("dd/MM/yyyy");
  const QDate printed_on = booked.back().date.addDays(2);
  // Interest for the quarter before the statement, credited on its first line.
  const QString interest = QStringLiteral("INT.PD for the period 01-01-2024 to 31-03-2024");
  // Set before any page is drawn, and in both places, so that the printed narration and the
  // expected one stay the same.
  booked.front().narr = interest;
  out.truth.front().narration = interest;
  // This period covers only the last twelve days up to the last line, while the one below starts
  // on 01/04/2024. With a last line on 30/04/2024 it runs from 18/04/2024, so a line booked on
  // 10/04/2024 is outside it but inside the other.
  const QString narrow = QStringLiteral("Your Account Statement as on %1 Statement Period from %2 to %3")
                             .arg(printed_on.toString(fmt), booked.back().date.addDays(-12).toString(fmt),
                                  booked.back().date.toString(fmt));
  const QString whole = QStringLiteral("Statement of transactions in Current Account 0642020000 in INR for the period "
                                       "01/04/2024 - %1")
                            .arg(printed_on.toString(fmt));
  for (const auto& [from, to] : page_ranges(booked.size(), pages)) {
    Page page;
    left(page, QStringLiteral("MARROW BANK OF COMMERCE"), 28, 40, 14);
    left(page, narrow, 28, 62);
    left(page, whole, 28, 76);
    left(page, QStringLiteral("Date"), 28, 110);
    left(page, QStringLiteral("Narration"), 100, 110);
    amount_titles(page, 110);
    double y = 130;
    for (std::size_t i = from; i < to; ++i) {
      left(page, booked[i].date.toString(fmt), 28, y);
      table_row(page, booked[i], 100, y);
      y += STEP + GAP;
    }
    out.pages.push_back(std::move(page));
  }
  return out;
}

// The period writes its months in full, and the same text goes on with the account's opening date,
// 5th May 2018, which is no part of the period.
GeneratedStatement named_month_period_statement(unsigned seed, int pages, int lines) {
  auto [rng, opening, booked, out] = draw(seed, LINES, lines, QDate(2024, 4, 1), 3);
  const QString interest = QStringLiteral("Interest for the period 01-03-2024 to 31-03-2024");
  booked.back().narr = interest;
  out.truth.back().narration = interest;
  const QString full = QStringLiteral("d MMMM yyyy");
  // The period ends the day before the last booked line. With that line on 20 April 2024 it ends
  // on "19 April 2024", so the last row's date lies just outside and must still be kept.
  const QString period = QStringLiteral("Account statement for: 1 April 2024 to %1 OPENED ON: 5th May 2018")
                             .arg(booked.back().date.addDays(-1).toString(full));
  for (const auto& [from, to] : page_ranges(booked.size(), pages)) {
    Page page;
    left(page, QStringLiteral("MARROW PAYMENTS BANK"), 28, 40, 14);
    left(page, period, 28, 62);
    left(page, QStringLiteral("Account No : 918800012345"), 28, 76);
    left(page, QStringLiteral("Date"), 28, 110);
    left(page, QStringLiteral("Transaction Details"), 100, 110);
    amount_titles(page, 110);
    double y = 130;
    for (std::size_t i = from; i < to; ++i) {
      left(page, booked[i].date.toString(QStringLiteral("d MMM yyyy")), 28, y);
      table_row(page, booked[i], 100, y);
      y += STEP + GAP;
    }
    out.pages.push_back(std::move(page));
  }
  return out;
}

GeneratedStatement wrapped_title_statement(unsigned seed, int pages, int lines) {
  auto [rng, opening, booked, out] = draw(seed, LINES, lines, QDate(2023, 12, 2), 3);
  const QString fmt = QStringLiteral("dd/MM/yyyy");
  constexpr double TXN = 28, VALUE = 84, TITLES = 104;
  for (const auto& [from, to] : page_ranges(booked.size(), pages)) {
    Page page;
    left(page, QStringLiteral("MARROW BANK LIMITED"), 28, 40, 14);
    left(page, QStringLiteral("Transaction details for your ACCOUNT No.0639919000 (Currency: INR)"), 28, 62);
    left(page, QStringLiteral("Transaction"), TXN, TITLES);
    left(page, QStringLiteral("Value Date"), VALUE, TITLES);
    left(page, QStringLiteral("Description"), 140, TITLES);
    amount_titles(page, TITLES);
    // The rest of the "Transaction" title is set in by 12 and stands a full table row lower, at
    // the same spacing as the lines themselves, so distance alone does not show that it belongs to
    // the heading. The first booked line follows one row further down.
    left(page, QStringLiteral("Date"), TXN + 12, TITLES + STEP + GAP);
    double y = TITLES + 2 * (STEP + GAP);
    for (std::size_t i = from; i < to; ++i) {
      const Booked& t = booked[i];
      // Here the booked date comes first and the value date second, the reverse of
      // two_date_columns_statement().
      const int earlier = std::uniform_int_distribution<int>(0, 3)(rng) == 0 ? 1 : 0;
      left(page, t.date.toString(fmt), TXN, y);
      left(page, t.date.addDays(-earlier).toString(fmt), VALUE, y);
      table_row(page, t, 140, y);
      y += STEP + GAP;
    }
    out.pages.push_back(std::move(page));
  }
  return out;
}

GeneratedStatement squeezed_titles_statement(unsigned seed, int pages, int lines) {
  auto [rng, opening, booked, out] = draw(seed, LINES, lines, QDate(2025, 6, 2), 3);
  // Each title starts a little more than a blank's width after the one before.
  constexpr double TITLE_GAP = 4.2, VALUE = 20, TOP = 104;
  const QString transaction = QStringLiteral("Transaction");
  // Each column is as wide as the word "Transaction", eleven characters. A date such as
  // "02/Jun/2025" is also eleven, so it fills its column and leaves only TITLE_GAP before the
  // posted date.
  const double txn = VALUE + mono_width(transaction) + TITLE_GAP;
  const double posted = txn + mono_width(transaction) + TITLE_GAP;
  const double cheque = posted + mono_width(transaction) + TITLE_GAP;
  const double narration = cheque + mono_width(QStringLiteral("Cheque no /")) + 12;
  for (const auto& [from, to] : page_ranges(booked.size(), pages)) {
    Page page;
    left(page, QStringLiteral("MARROW BANK LTD."), 28, 40, 14);
    // Fixed text: unlike the periods of the other layouts, it does not follow the booked lines.
    left(page, QStringLiteral("Transaction Period: From 01/06/2025 To 17/11/2025"), 28, 62);
    mono(page, QStringLiteral("Value"), VALUE, TOP);
    mono(page, transaction, txn, TOP);
    mono(page, transaction, posted, TOP);
    mono(page, QStringLiteral("Cheque no /"), cheque, TOP);
    mono(page, QStringLiteral("Remarks"), narration, TOP);
    mono(page, QStringLiteral("Withdrawals"), 375, TOP);
    mono(page, QStringLiteral("Deposits"), 450, TOP);
    mono(page, QStringLiteral("Balance"), 530, TOP);
    mono(page, QStringLiteral("Date"), VALUE, TOP + 8);
    mono(page, QStringLiteral("Date"), txn, TOP + 8);
    mono(page, QStringLiteral("Posted Date"), posted, TOP + 8);
    mono(page, QStringLiteral("Ref No"), cheque, TOP + 8);
    double y = TOP + 30;
    for (std::size_t i = from; i < to; ++i) {
      const Booked& t = booked[i];
      const int earlier = std::uniform_int_distribution<int>(0, 3)(rng) == 0 ? 1 : 0;
      const QString value = t.date.addDays(-earlier).toString(QStringLiteral("dd/MMM/yyyy"));
      // The first nine characters keep half the year: "02/Jun/2025" becomes "02/Jun/20" above
      // "25". The same two rows hold a whole date, and a posted date above its time.
      mono(page, value.left(9), VALUE, y);
      mono(page, value.mid(9), VALUE, y + 8);
      mono(page, t.date.toString(QStringLiteral("dd/MMM/yyyy")), txn, y);
      mono(page, t.date.toString(QStringLiteral("dd/MM/yyyy")), posted, y);
      // The minutes run from 10 to 59 and then start over, so they always have two digits and the
      // time keeps its width.
      mono(page, QStringLiteral("10:%1:07 AM").arg(10 + i % 50), posted, y + 8);
      left(page, t.narr, narration, y);
      if (t.debit) right(page, money(t.debit), 430, y);
      if (t.credit) right(page, money(t.credit), 500, y);
      right(page, money(t.balance), 566, y);
      y += 2 * 8 + GAP;
    }
    out.pages.push_back(std::move(page));
  }
  return out;
}

GeneratedStatement year_cut_statement(unsigned seed, int pages, int lines) {
  auto [rng, opening, booked, out] = draw(seed, LINES, lines, QDate(2025, 6, 2), 3);
  for (const auto& [from, to] : page_ranges(booked.size(), pages)) {
    Page page;
    left(page, QStringLiteral("MARROW BANK LTD."), 28, 40, 14);
    left(page, QStringLiteral("Account No : 695005600"), 28, 62);
    left(page, QStringLiteral("Date"), 28, 110);
    left(page, QStringLiteral("Remarks"), 100, 110);
    amount_titles(page, 110);
    double y = 130;
    for (std::size_t i = from; i < to; ++i) {
      const Booked& t = booked[i];
      const QString date = t.date.toString(QStringLiteral("dd/MMM/yyyy"));
      // Even lines lose one digit of the year and odd lines two: "02/Jun/202" above "5", then
      // "02/Jun/20" above "25". No period is printed from which the year could be taken instead.
      const qsizetype cut = i % 2 == 0 ? 10 : 9;
      mono(page, date.left(cut), 28, y);
      mono(page, date.mid(cut), 28, y + STEP);
      table_row(page, t, 100, y);
      y += 2 * STEP + GAP;
    }
    out.pages.push_back(std::move(page));
  }
  return out;
}

GeneratedStatement short_last_page_statement(unsigned seed, int pages, int lines) {
  auto [rng, opening, booked, out] = draw(seed, LINES, lines, QDate(2024, 6, 1), 2);
  const QString fmt = QStringLiteral("dd/MM/yyyy");
  // The last two lines are held back for a page of their own. With 20 lines and 4 pages, 18 are
  // spread over three pages and indexes 18 and 19 go on the fourth. The size is unsigned, so at
  // least two booked lines are needed for the subtraction, and even pages = 1 gives a separate
  // last page.
  std::vector<std::pair<std::size_t, std::size_t>> ranges = page_ranges(booked.size() - 2, std::max(1, pages - 1));
  ranges.emplace_back(booked.size() - 2, booked.size());
  // The "Date" title starts at 100 but the dates at 52, so the title stands well to the right of
  // where its values begin.
  constexpr double SERIAL = 28, DATE = 52, DATE_TITLE = 100, NARRATION = 160;
  for (const auto& [from, to] : ranges) {
    Page page;
    left(page, QStringLiteral("Sl. No."), SERIAL, 50);
    left(page, QStringLiteral("Date"), DATE_TITLE, 50);
    left(page, QStringLiteral("Description"), NARRATION, 50);
    amount_titles(page, 50);
    double y = 70;
    for (std::size_t i = from; i < to; ++i) {
      left(page, QString::number(i + 1), SERIAL, y);
      left(page, booked[i].date.toString(fmt), DATE, y);
      table_row(page, booked[i], NARRATION, y);
      y += STEP + GAP;
    }
    // Only the range added last reaches the end of the booked lines, so the balances are printed
    // once, below the last page's short table. They carry dates and amounts like a table row but
    // are not booked lines.
    if (to == booked.size()) {
      left(page, QStringLiteral("Opening balance as on %1 INR %2").arg(booked.front().date.toString(fmt),
                                                                        money(opening)),
           SERIAL, y + 60);
      left(page, QStringLiteral("Closing balance as on %1 INR %2").arg(booked.back().date.toString(fmt),
                                                                        money(booked.back().balance)),
           SERIAL, y + 78);
    }
    out.pages.push_back(std::move(page));
  }
  return out;
}

}  // namespace fixtures
