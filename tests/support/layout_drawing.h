#pragma once
// The drawing shared by the statements generated in the layouts of real bank
// prints: the seeded lines they are made of, with running balances, and the
// text placed on their pages.
#include <QDate>
#include <QString>
#include <QStringList>
#include <random>
#include <utility>
#include <vector>

#include "tests/support/statement_layouts.h"

namespace fixtures::drawing {

constexpr double FONT = 8;
constexpr double MONO_ADVANCE = 0.602;  // DejaVu Sans Mono advance per point of size
constexpr double STEP = 10;             // from one text line of a row to the next
constexpr double GAP = 7;               // between rows

// One statement line as booked, its amounts in paise.
struct Booked {
  QDate date;
  QString narr;
  long long debit = 0, credit = 0, balance = 0;
};

// What a bank's lines are drawn from: its narrations and its spread of amounts in paise.
struct LineKinds {
  QStringList debits;
  QStringList credits;
  long long (*amount)(std::mt19937& rng);
};

// n lines from start, oldest first, at most max_step days apart, with a running balance from opening.
std::vector<Booked> book(std::mt19937& rng, const LineKinds& kinds, int n, QDate start, long long opening,
                         int max_step = 2);

// What a reading of the lines must give back.
GeneratedStatement with_truth(const std::vector<Booked>& lines, long long opening);

// A generated statement's seeded lines, oldest first, and what a reading of it
// must give back; the generator draws on from the same rng.
struct Drawn {
  std::mt19937 rng;
  long long opening = 0;
  std::vector<Booked> booked;
  GeneratedStatement out;
};

Drawn draw(unsigned seed, const LineKinds& kinds, int lines, QDate start, int max_step = 2,
           long long most_opening = 90000000);

void left(Page& page, const QString& text, double x, double y, double size = FONT);

// Right-aligned at right_edge in the monospaced font, as amounts are printed.
void right(Page& page, const QString& text, double right_edge, double y);

// A line's amount right-aligned at its column's right edge (the withdrawal's
// or the deposit's), and its balance at the balance column's.
void amounts(Page& page, const Booked& b, double debit_right, double credit_right, double balance_right, double y);

// Rows shared out over pages as evenly as the count allows: each page's first and past-the-end row.
std::vector<std::pair<std::size_t, std::size_t>> page_ranges(std::size_t rows, int pages);

}  // namespace fixtures::drawing
