/*
 * Makes the seeded bank lines and places text for the statement generators. `draw` seeds an rng,
 * takes the opening from it first, has `book` draw the lines with their running balance from the
 * same rng, and passes them to `with_truth` for the expected reading. The text helpers append to a
 * page's texts, and `page_ranges` splits the rows over pages.
 */
#include "tests/support/layout_drawing.h"

#include <algorithm>

namespace fixtures::drawing {

namespace {

zel::Decimal side(long long paise) { return paise ? rupees(paise) : zel::Decimal(0); }

}  // namespace

std::vector<Booked> book(std::mt19937& rng, const LineKinds& kinds, int n, QDate start, long long opening,
                         int max_step) {
  std::vector<Booked> out;
  long long balance = opening;
  QDate date = start;
  for (int i = 0; i < n; ++i) {
    if (i) date = date.addDays(std::uniform_int_distribution<int>(0, max_step)(rng));
    const long long amt = kinds.amount(rng);
    // About one line in three is a deposit, and so is one whose amount exceeds the balance: with
    // 4000 paise in hand an amount of 5000 is credited, so a withdrawal never takes the balance
    // below zero.
    const bool deposit = std::uniform_int_distribution<int>(0, 2)(rng) == 0 || amt > balance;
    Booked b;
    b.date = date;
    const QStringList& names = deposit ? kinds.credits : kinds.debits;
    b.narr = names[std::uniform_int_distribution<qsizetype>(0, names.size() - 1)(rng)];
    (deposit ? b.credit : b.debit) = amt;
    balance += deposit ? amt : -amt;
    b.balance = balance;
    out.push_back(b);
  }
  return out;
}

GeneratedStatement with_truth(const std::vector<Booked>& lines, long long opening) {
  GeneratedStatement out;
  out.opening = rupees(opening);
  for (const Booked& b : lines)
    out.truth.push_back({b.date, b.narr, {}, side(b.debit), side(b.credit), rupees(b.balance)});
  return out;
}

Drawn draw(unsigned seed, const LineKinds& kinds, int lines, QDate start, int max_step, long long most_opening) {
  Drawn d{std::mt19937(seed)};
  d.opening = std::uniform_int_distribution<long long>(10000000, most_opening)(d.rng);
  d.booked = book(d.rng, kinds, lines, start, d.opening, max_step);
  d.out = with_truth(d.booked, d.opening);
  return d;
}

void left(Page& page, const QString& text, double x, double y, double size) {
  page.texts.push_back({text, x, y, size});
}

void right(Page& page, const QString& text, double right_edge, double y) {
  // Eight characters such as 1,234.50 are 8 * 0.602 * 8 = 38.528 points wide, so for an edge at
  // 395 they start at 356.472.
  page.texts.push_back({text, right_edge - double(text.size()) * MONO_ADVANCE * FONT, y, FONT, true});
}

void amounts(Page& page, const Booked& b, double debit_right, double credit_right, double balance_right, double y) {
  if (b.debit) right(page, money(b.debit), debit_right, y);
  if (b.credit) right(page, money(b.credit), credit_right, y);
  right(page, money(b.balance), balance_right, y);
}

std::vector<std::pair<std::size_t, std::size_t>> page_ranges(std::size_t rows, int pages) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  // Rounds up, so the last pages may be short or empty: 5 rows on 4 pages give 0-2, 2-4, 4-5 and
  // 5-5. `pages` must be at least 1.
  const std::size_t per = (rows + std::size_t(pages) - 1) / std::size_t(pages);
  for (int p = 0; p < pages; ++p)
    out.emplace_back(std::min(rows, std::size_t(p) * per), std::min(rows, std::size_t(p + 1) * per));
  return out;
}

}  // namespace fixtures::drawing
