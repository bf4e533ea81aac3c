#include "tests/support/dated_layouts.h"

#include "tests/support/layout_drawing.h"

#include <random>

namespace fixtures {

using namespace drawing;

namespace {

const LineKinds LINES = {
    {QStringLiteral("UPI/DR/PETROL PUMP"), QStringLiteral("ATM-CASH WDL PUNE"), QStringLiteral("IMPS/P2A/RENT"),
     QStringLiteral("POS 4512 BIG BAZAAR")},
    {QStringLiteral("NEFT-SUNITA TRADERS"), QStringLiteral("UPI/CR/RAMESH KUMAR"),
     QStringLiteral("CHQ DEP 004512 CLG")},
    [](std::mt19937& rng) { return std::uniform_int_distribution<long long>(5000, 9999999)(rng); }};

}  // namespace

GeneratedStatement month_first_statement(unsigned seed, int pages, int lines) {
  auto [rng, opening, booked, out] = draw(seed, LINES, lines, QDate(2022, 12, 20), 3);
  const QString period = QStringLiteral("Statement Period : 01 Dec 2022 To %1")
                             .arg(booked.back().date.addDays(3).toString(QStringLiteral("dd MMM yyyy")));
  const QString day = QStringLiteral("MMM dd");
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
      const int later = std::uniform_int_distribution<int>(0, 4)(rng) == 0 ? 1 + int(i % 2) : 0;
      left(page, t.date.addDays(later).toString(day), 28, y + STEP);
      y += 2 * STEP + GAP;
    }
    out.pages.push_back(std::move(page));
  }
  return out;
}

GeneratedStatement wrapped_year_statement(unsigned seed, int pages, int lines) {
  auto [rng, opening, booked, out] = draw(seed, LINES, lines, QDate(2025, 3, 2), 3);
  const QString period = QStringLiteral("Statement From : 01-03-2025 To : %1")
                             .arg(booked.back().date.addDays(2).toString(QStringLiteral("dd-MM-yyyy")));
  for (const auto& [from, to] : page_ranges(booked.size(), pages)) {
    Page page;
    left(page, QStringLiteral("MARROW CO-OPERATIVE BANK"), 28, 40, 14);
    left(page, QStringLiteral("Account No : 0041200098765"), 28, 62);
    left(page, period, 28, 76);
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

}  // namespace fixtures
