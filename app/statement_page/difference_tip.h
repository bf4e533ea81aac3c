#pragma once
#include <QDate>
#include <QString>
#include <optional>

#include "zel/decimal/decimal.h"

// What the compact "Difference" figure of a short window stands for, said
// where the figure is: the reconciliation block it replaces shows only in a
// taller window.
namespace app::statement_page {

// `books`: what Tally's books show; `expected`: what they should show by the
// statement, counting the lines still to post and the book entries the bank
// has not shown yet; `end`: the date of the statement's last line. Without
// the two balances the figure waits for the matching.
QString difference_tip(const std::optional<zel::Decimal>& books, const std::optional<zel::Decimal>& expected,
                       const std::optional<QDate>& end);

// The bank reconciliation on one line, for the statement's details: the
// bank's closing balance, what the books should show and show, and the
// difference with its verdict (rich text).
QString reconciliation_line(const std::optional<zel::Decimal>& bank_closing, const std::optional<zel::Decimal>& books,
                            const std::optional<zel::Decimal>& expected);

}  // namespace app::statement_page
