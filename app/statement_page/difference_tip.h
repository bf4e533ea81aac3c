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

// Why the difference cannot close while another bank account's lines stand
// on the same bank ledger: `ledger`, and `other_file`, the statement of the
// other account seen on it.
QString shared_ledger_words(const QString& ledger, const QString& other_file);

// The bank reconciliation on one line, for the statement's details: the
// bank's closing balance, what the books should show and show, and the
// difference with its verdict (rich text); a difference that does not tally
// is followed by `why_not_tallied`, where it is known.
QString reconciliation_line(const std::optional<zel::Decimal>& bank_closing, const std::optional<zel::Decimal>& books,
                            const std::optional<zel::Decimal>& expected, const QString& why_not_tallied = {});

}  // namespace app::statement_page
