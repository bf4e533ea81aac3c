/*
 * Draws a statement whose lines run from newest to oldest, with a value date beside, above or
 * below each transaction date. Lines are booked oldest first and stay so in the truth; only the
 * drawing loop counts backwards through them. Narrations and value dates are settled from the same
 * rng before any page is drawn, so the page split does not affect them.
 */
#include "tests/support/newest_first_layouts.h"

#include "tests/support/layout_drawing.h"

#include <random>

namespace fixtures {

using namespace drawing;

namespace {

const LineKinds SAVINGS = {
    {QStringLiteral("UPI/DR/PETROL PUMP"), QStringLiteral("ATM-CASH WDL PUNE"), QStringLiteral("NEFT-RENT MAY"),
     QStringLiteral("POS 4512 BIG BAZAAR")},
    {QStringLiteral("NEFT-SUNITA TRADERS"), QStringLiteral("UPI/CR/RAMESH KUMAR"), QStringLiteral("CHQ DEP 004512")},
    [](std::mt19937& rng) { return std::uniform_int_distribution<long long>(5000, 9999999)(rng); }};

}  // namespace

GeneratedStatement newest_first_statement(unsigned seed, int pages, int lines, ValueDate value_date, bool carried,
                                          bool web_payments, int max_step) {
  auto [rng, opening, booked, out] = draw(seed, SAVINGS, lines, QDate(2024, 1, 3), max_step);
  const QStringList sites = {QStringLiteral("INET/PAY/https://shop.example.in/"),
                             QStringLiteral("INET/PAY/http://www.tickets.example/")};
  // Without `web_payments` the loop ends at once and draws nothing from the rng. The new narration
  // goes into both the booked line and its truth, so the page and the expected reading agree.
  for (std::size_t i = 0; web_payments && i < booked.size(); ++i)
    if (booked[i].debit && std::uniform_int_distribution<int>(0, 2)(rng) == 0)
      out.truth[i].narration = booked[i].narr = sites[std::uniform_int_distribution<qsizetype>(0, 1)(rng)];
  const QString fmt = QStringLiteral("dd/MM/yyyy");
  const bool stacked = value_date == ValueDate::Above || value_date == ValueDate::Below;
  const double txn = value_date == ValueDate::Before ? 90 : 28, value = value_date == ValueDate::After ? 90 : 28;
  // From the top of a row to its text line of amounts, and to its value date's.
  const double amounts_dy = value_date == ValueDate::Above ? STEP : 0;
  const double value_dy = value_date == ValueDate::Below ? STEP : 0;
  std::vector<QDate> value_dates;
  for (const Booked& b : booked) {
    // The offset is drawn even when it goes unused. One line in four keeps its own date and an
    // offset of 0 does the same, so the dates differ on 3/4 * 6/7 of lines, about 64 in 100.
    const int off = std::uniform_int_distribution<int>(-3, 3)(rng);
    value_dates.push_back(std::uniform_int_distribution<int>(0, 3)(rng) == 0 ? b.date : b.date.addDays(off));
  }
  const auto ranges = page_ranges(booked.size(), pages);
  for (std::size_t p = 0; p < ranges.size(); ++p) {
    Page page;
    left(page, QStringLiteral("MARROW BANK LTD"), 28, 40, 14);
    left(page, QStringLiteral("Account No : 60012345678   Statement from 01/01/2024 to 30/06/2024"), 28, 58);
    // Stacked in one cell, the titles stand in the order of the cell's dates.
    left(page, QStringLiteral("Txn Date"), txn, value_date == ValueDate::Above ? 114 : 104);
    left(page, QStringLiteral("Value Date"), value, value_date == ValueDate::Below ? 114 : 104);
    left(page, QStringLiteral("Description"), 152, 104);
    left(page, QStringLiteral("Debit"), 370, 104);
    left(page, QStringLiteral("Credit"), 446, 104);
    left(page, QStringLiteral("Balance"), 530, 104);
    double y = stacked ? 134 : 124;
    if (p == 0) {
      left(page, QStringLiteral("Closing Balance"), 152, y);
      right(page, money(booked.back().balance), 566, y);
      y += STEP + GAP;
    }
    // Page p holds the p-th stretch counted from the newest line.
    const std::size_t newest = booked.size() - ranges[p].first, oldest = booked.size() - ranges[p].second;
    if (carried && p > 0) {
      left(page, QStringLiteral("Balance B/F"), 152, y);
      right(page, money(booked[newest - 1].balance), 566, y);
      y += STEP + GAP;
    }
    // Starts null on each page, so a page's first line prints its date even when the page before
    // ended on the same day.
    QDate shown;
    // The index is lowered before the body runs, so it goes from `newest - 1` down to `oldest` and
    // stops without wrapping below zero.
    for (std::size_t i = newest; i-- > oldest;) {
      const Booked& b = booked[i];
      // A cell that pairs the two dates prints both on every line.
      const double at = y + amounts_dy;
      if (b.date != shown || stacked) left(page, b.date.toString(fmt), txn, at);
      shown = b.date;
      left(page, value_dates[i].toString(fmt), value, y + value_dy);
      left(page, b.narr, 152, at);
      if (b.debit) right(page, money(b.debit), 395, at);
      if (b.credit) right(page, money(b.credit), 475, at);
      right(page, money(b.balance), 566, at);
      y += (stacked ? 2 : 1) * STEP + GAP;
    }
    if (carried && p + 1 < ranges.size()) {
      left(page, QStringLiteral("Balance C/F"), 152, y);
      right(page, money(booked[oldest - 1].balance), 566, y);
    }
    if (p + 1 == ranges.size()) {
      left(page, QStringLiteral("Opening Balance"), 152, y);
      right(page, money(opening), 566, y);
    }
    left(page, QStringLiteral("Page %1 of %2").arg(p + 1).arg(ranges.size()), 270, 800);
    out.pages.push_back(std::move(page));
  }
  return out;
}

}  // namespace fixtures
