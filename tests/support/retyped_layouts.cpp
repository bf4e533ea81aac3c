/*
 * Draws statements from a list of booked lines with running balances and fills the expected truth
 * from the same list, so print and truth agree. Two generators share central_print and differ in
 * where the titles stand and in a callback that places each line's amounts. The other two share
 * credit_account_lines and compose text in character columns before it gets a place on the page.
 * Amounts are whole paise throughout, and the seed decides the drawn lines.
 */
#include "tests/support/retyped_layouts.h"

#include "tests/support/layout_drawing.h"

#include <QLocale>
#include <random>

namespace fixtures {

using namespace drawing;

namespace {

// Every narration here has at least three words, since central_print breaks it after the second; a
// shorter one would leave the second text line empty and end the truth with a blank.
const LineKinds TRANSFERS = {
    {QStringLiteral("TO TRF. GST PAYMENT"), QStringLiteral("NEFT KAVERI AGENCIES"),
     QStringLiteral("CSH(CHQ) SELF 113165"), QStringLiteral("QTR MIN BAL CHR")},
    {QStringLiteral("BY TRF. RTGS ACME"), QStringLiteral("BY CLG SUNITA TRADERS"), QStringLiteral("BY TRF. INTEREST")},
    [](std::mt19937& rng) { return std::uniform_int_distribution<long long>(10000, 500000000)(rng); }};

constexpr double VALUE = 36, POST = 90, DETAILS = 144, REF = 269;

// Where the amount columns' titles start.
struct AmountTitles {
  double debit, credit, balance;
};

// The side is fixed and joined to the number without a blank, so this suits balances at or above
// zero only.
QString with_side(long long balance) { return money(balance) + QStringLiteral("Cr"); }

// The Central-style print: two-line titles, a "BROUGHT FORWARD" row on every
// page (its balance ending at brought_forward), and each line's dates, the
// start of its narration and a "-" for its cheque; `amounts(page, line, y)`
// draws the line's amounts from its date line's baseline y and gives the
// baseline of the text line where its narration ends.
template <typename Amounts>
GeneratedStatement central_print(unsigned seed, int pages, int lines, QDate start, const AmountTitles& at,
                                 double brought_forward, Amounts&& amounts) {
  auto [rng, opening, booked, out] = draw(seed, TRANSFERS, lines, start);
  // Lives outside the page loop: the first page brings forward the opening balance, each later one
  // the balance of the last line printed before it.
  long long carried = opening;
  for (const auto& [from, to] : page_ranges(booked.size(), pages)) {
    Page page;
    left(page, QStringLiteral("STATEMENT OF ACCOUNT"), 45, 60, 11);
    left(page, QStringLiteral("Account No. : 3861001122"), 400, 80);
    left(page, QStringLiteral("Value"), VALUE + 9, 110);
    left(page, QStringLiteral("Post"), POST + 5, 110);
    left(page, QStringLiteral("Details"), DETAILS + 27, 110);
    left(page, QStringLiteral("Chq.No."), REF - 8, 110);
    left(page, QStringLiteral("Debit"), at.debit, 110);
    left(page, QStringLiteral("Credit"), at.credit, 110);
    left(page, QStringLiteral("Balance"), at.balance, 110);
    // The second halves of the two-line titles stand 11 points lower at the same x as "Value" and
    // "Post", so position alone pairs them.
    left(page, QStringLiteral("Date"), VALUE + 9, 121);
    left(page, QStringLiteral("Date"), POST + 5, 121);
    double y = 140;
    left(page, QStringLiteral("BROUGHT FORWARD :"), DETAILS, y);
    right(page, with_side(carried), brought_forward, y);
    y += STEP;
    for (std::size_t i = from; i < to; ++i) {
      const Booked& b = booked[i];
      const QString date = b.date.toString(QStringLiteral("dd/MM/yy"));
      left(page, date, VALUE, y);
      left(page, date, POST, y);
      // The first two words stand on the date line and the rest on the baseline the callback
      // returns: "NEFT KAVERI AGENCIES" prints "NEFT KAVERI" here and "AGENCIES" further down, 5
      // points to the right.
      left(page, b.narr.section(u' ', 0, 1), DETAILS, y);
      left(page, QStringLiteral("-"), REF, y);
      const double narration_end = amounts(page, b, y);
      left(page, b.narr.section(u' ', 2), DETAILS + 5, narration_end);
      // The row's height follows from the callback: two text lines when it returns one STEP below
      // the date line, three when it returns two.
      y = narration_end + STEP;
      carried = b.balance;
    }
    out.pages.push_back(std::move(page));
  }
  // The truth joins the two printed parts with one blank and leaves out the "-" and "." marks
  // drawn beside them.
  for (std::size_t i = 0; i < booked.size(); ++i)
    out.truth[i].narration = booked[i].narr.section(u' ', 0, 1) + QLatin1Char(' ') + booked[i].narr.section(u' ', 2);
  return out;
}

// A cash-credit account's lines from 1 April 2024, kept within its limit:
// balances below zero are what the holder owes.
std::pair<long long, std::vector<Booked>> credit_account_lines(unsigned seed, int lines) {
  std::mt19937 rng(seed);
  // In paise, so the limit is 500,000 rupees and the opening balance lies within 250,000 rupees of
  // zero on either side.
  const long long limit = 50000000;
  const long long opening = std::uniform_int_distribution<long long>(-limit / 2, limit / 2)(rng);
  long long balance = opening;
  const QStringList withdrawals = {QStringLiteral("TO CLG CHQ 004512"), QStringLiteral("TO TRF GST CHALLAN"),
                                   QStringLiteral("CASH WDL SELF")};
  const QStringList deposits = {QStringLiteral("BY CASH DEPOSIT"), QStringLiteral("BY TRF KAVERI AGENCIES"),
                                QStringLiteral("BY CLG SUNITA TRADERS")};
  std::vector<Booked> booked;
  QDate date(2024, 4, 1);
  for (int n = 0; n < lines; ++n) {
    // A step of zero days is possible, so several lines can share a date, but dates never go
    // backwards.
    date = date.addDays(std::uniform_int_distribution<int>(0, 2)(rng));
    const long long amount = std::uniform_int_distribution<long long>(10000, 20000000)(rng);
    // A withdrawal that would pass the limit becomes a deposit of the same amount: at -45000000 an
    // amount of 6000000 would give -51000000, so it is booked as a credit and the balance rises to
    // -39000000. The coin is tossed only when the withdrawal would fit.
    const bool deposit = balance - amount < -limit || std::uniform_int_distribution<int>(0, 1)(rng) == 0;
    const QStringList& names = deposit ? deposits : withdrawals;
    Booked b{date, names[std::uniform_int_distribution<qsizetype>(0, names.size() - 1)(rng)]};
    (deposit ? b.credit : b.debit) = amount;
    // Updates the running balance and stores it in the row in one step, so each row holds the
    // balance after its own amount.
    b.balance = balance += deposit ? amount : -amount;
    booked.push_back(b);
  }
  return {opening, booked};
}

// The text placed at `end` characters into a fixed-width line.
void set_at(QString& line, const QString& text, int end) { line = line.leftJustified(end - int(text.size()), u' ') + text; }

}  // namespace

GeneratedStatement shifted_amounts_statement(unsigned seed, int pages, int lines) {
  const AmountTitles at{300, 370, 440};
  return central_print(seed, pages, lines, QDate(2022, 4, 5), at, at.balance + 65,
                       [&at](Page& page, const Booked& b, double y) {
                         if (b.debit) right(page, money(b.debit), at.debit + 30, y);
                         // 27 stands for the title's width: the title runs from 370 to about 397
                         // and the amount ends at 437, just 3 points before the "Balance" title
                         // starts.
                         if (b.credit) right(page, money(b.credit), at.credit + 27 + 40, y);
                         // Ends at 440 + 35 + 70 = 545, while the brought-forward balance ends at
                         // 505, so the balances of one page do not share a right edge.
                         right(page, with_side(b.balance), at.balance + 35 + 70, y);
                         y += STEP;
                         // The dots share the baseline returned below, so they stand in the date
                         // columns beside the rest of the narration.
                         left(page, QStringLiteral("."), VALUE + 34, y);
                         left(page, QStringLiteral("."), POST + 34, y);
                         return y;
                       });
}

GeneratedStatement wrapped_balance_statement(unsigned seed, int pages, int lines) {
  const AmountTitles at{351, 417, 489};
  return central_print(seed, pages, lines, QDate(2023, 1, 6), at, at.balance + 49,
                       [&at](Page& page, const Booked& b, double y) {
                         if (b.debit) right(page, money(b.debit), at.debit + 41, y);
                         // Ends at 417 + 74 = 491, 2 points past the start of the "Balance" title
                         // at 489.
                         if (b.credit) right(page, money(b.credit), at.credit + 74, y);
                         // The step is taken inside the call: the balance goes one text line under
                         // the dates, and the narration's end one line below that, which makes
                         // three text lines a row.
                         left(page, with_side(b.balance), VALUE, y += STEP);
                         return y + STEP;
                       });
}

GeneratedStatement fixed_width_report_statement(unsigned seed, int pages, int lines) {
  const auto [opening, booked] = credit_account_lines(seed, lines);
  GeneratedStatement out = with_truth(booked, opening);

  // Columns in characters, as the report printed them: amounts end at these.
  constexpr int WITHDRAWAL = 62, DEPOSIT = 78, BALANCE = 96;
  // The sign moves into the side: -1234567 prints as "12,345.67 Dr", and zero counts as "Cr".
  const auto balance_text = [](long long paise) {
    return money(std::llabs(paise)) + (paise < 0 ? QStringLiteral(" Dr") : QStringLiteral(" Cr"));
  };
  const auto ranges = page_ranges(booked.size(), pages);
  for (std::size_t p = 0; p < ranges.size(); ++p) {
    Page page;
    double y = 60;
    // Each report line is drawn as one string from the left margin, so only its blanks hold the
    // columns apart.
    const auto print = [&page, &y](const QString& line) {
      left(page, line, 28, y);
      y += STEP;
    };
    print(QStringLiteral("MARROW BANK LTD      BRANCH : KORAMANGALA      ACCOUNT STATEMENT"));
    print(QStringLiteral("A/C NO : 0412003300912   CC ACCOUNT"));
    y += STEP;
    QString heading = QStringLiteral("DATE       PARTICULARS");
    set_at(heading, QStringLiteral("WITHDRAWAL"), WITHDRAWAL);
    set_at(heading, QStringLiteral("DEPOSIT"), DEPOSIT);
    set_at(heading, QStringLiteral("BALANCE"), BALANCE);
    print(heading);
    print(QStringLiteral("-").repeated(BALANCE + 3));
    // The opening balance takes two text lines like any row, under the date of the first booked
    // line, and is printed on the first page only.
    if (p == 0) {
      print(booked.front().date.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(" OPENING BALANCE"));
      QString carried;
      set_at(carried, balance_text(opening), BALANCE + 3);
      print(carried);
      y += GAP;
    }
    for (std::size_t i = ranges[p].first; i < ranges[p].second; ++i) {
      const Booked& b = booked[i];
      print(b.date.toString(QStringLiteral("dd-MM-yyyy")) + QLatin1Char(' ') + b.narr);
      QString amounts;
      // Cells must be set from left to right, because set_at only pads and appends. "1,500.00"
      // gets 54 blanks before it and ends at character 62; if the withdrawal is absent, the next
      // cell's padding covers its place.
      if (b.debit) set_at(amounts, money(b.debit), WITHDRAWAL);
      if (b.credit) set_at(amounts, money(b.credit), DEPOSIT);
      // The three extra characters are the blank and the side, so the digits themselves end at 96,
      // under the end of the title.
      set_at(amounts, balance_text(b.balance), BALANCE + 3);
      print(amounts);
      y += GAP;
    }
    out.pages.push_back(std::move(page));
  }
  return out;
}

GeneratedStatement wrapped_report_statement(unsigned seed, int pages, int lines) {
  const auto [opening, booked] = credit_account_lines(seed, lines);
  GeneratedStatement out = with_truth(booked, opening);

  // The report's lines, in characters: amounts end at these columns, past the
  // 80 characters the word processor keeps on a text line.
  constexpr int WRAP = 80, WITHDRAWAL = 104, DEPOSIT = 120, BALANCE = 140;
  const QLocale c = QLocale::c();
  const auto date_text = [&c](const QDate& d) { return c.toString(d, QStringLiteral("dd-MMM-yyyy")); };
  const auto balance_text = [](long long paise) {
    return money(std::llabs(paise)) + (paise < 0 ? QStringLiteral("Dr") : QStringLiteral("Cr"));
  };
  const QString period = QStringLiteral("Statement of account for the period of %1 to %2")
                             .arg(booked.front().date.toString(QStringLiteral("dd-MM-yyyy")),
                                  booked.back().date.toString(QStringLiteral("dd-MM-yyyy")));
  // The line breaks at the blanks before the amounts, which the break takes.
  const auto wrap = [](QStringList& set, const QString& line) {
    // A row's date and narration stay in the first part and its amounts start the second, stripped
    // of their leading blanks. The line of 140 dashes becomes 80 and 60, and a line of up to 80
    // characters stays whole.
    set << line.left(WRAP).trimmed();
    if (line.size() > WRAP) set << line.mid(WRAP).trimmed();
  };
  const auto heading = [&](std::size_t page) {
    QStringList set;
    wrap(set, QStringLiteral("MARROW BANK LTD      BRANCH : KORAMANGALA           Page No: %1").arg(page + 1));
    wrap(set, QStringLiteral("A/C NO : 0412003300912   CASH CREDIT"));
    wrap(set, QStringLiteral("-").repeated(BALANCE));
    wrap(set, period);
    return set;
  };
  // The text lines a page of the word processor holds: ten rows under the
  // report's heading and the date line of one more, whose amounts go overleaf.
  const qsizetype page_lines = heading(0).size() + 2 * 10 + 1;
  const auto ranges = page_ranges(booked.size(), pages);
  for (std::size_t p = 0; p < ranges.size(); ++p) {
    // The report's page as the word processor set it, its own heading first.
    QStringList set = heading(p);
    const auto wrapped = [&set, &wrap](const QString& line) { wrap(set, line); };
    if (p == 0) {
      // Wraps onto two text lines as a row does, so on the first page it counts as one of the ten
      // and the break still falls after a date line.
      QString brought = date_text(booked.front().date) + QStringLiteral(" B/F");
      set_at(brought, balance_text(opening), BALANCE);
      wrapped(brought);
    }
    for (std::size_t i = ranges[p].first; i < ranges[p].second; ++i) {
      const Booked& b = booked[i];
      QString line = date_text(b.date) + QLatin1Char(' ') + b.narr;
      // After the wrap only the gap to the balance tells the side: before "12,345.67Cr", which
      // starts after character 129, a withdrawal ending at 104 leaves 25 blanks and a deposit
      // ending at 120 leaves 9.
      if (b.debit) set_at(line, money(b.debit), WITHDRAWAL);
      if (b.credit) set_at(line, money(b.credit), DEPOSIT);
      set_at(line, balance_text(b.balance), BALANCE);
      wrapped(line);
    }
    if (p + 1 == ranges.size()) {
      wrapped(QStringLiteral("Grand Total:"));
      long long withdrawn = 0, deposited = 0;
      // Sums all booked lines without the opening balance, so opening plus deposits less
      // withdrawals gives the balance printed beside them.
      for (const Booked& b : booked) withdrawn += b.debit, deposited += b.credit;
      QString totals;
      set_at(totals, money(withdrawn), WITHDRAWAL);
      set_at(totals, money(deposited), DEPOSIT);
      set_at(totals, balance_text(booked.back().balance), BALANCE);
      // Nothing stands before character 80 here, so the first part wraps to an empty text line
      // between the label and the sums.
      wrapped(totals);
    }
    // The report's page break is a form feed: the next one starts a page.
    for (qsizetype from = 0; from < set.size(); from += page_lines) {
      Page page;
      double y = 50;
      for (qsizetype k = from; k < std::min(set.size(), from + page_lines); ++k, y += STEP)
        page.texts.push_back({set[k], 40, y, FONT, true});
      out.pages.push_back(std::move(page));
    }
  }
  return out;
}

}  // namespace fixtures
