/*
 * Puts into words how the bank balance in the books compares with the one they should show: as a
 * tooltip, as the reason two accounts on one ledger cannot agree, and as a one-line summary. The
 * tooltip and the summary both subtract the expected balance from the books and use the same
 * limit, so equal figures get the same verdict. The functions keep no state and return text for
 * the caller to show.
 */
#include "app/statement_page/difference_tip.h"

#include "app/rows/money.h"
#include "app/theme/theme.h"

namespace app::statement_page {

namespace {

// The limit is exclusive: a difference of 0.009 still agrees, one of exactly 0.01 does not.
const zel::Decimal CENT = zel::Decimal::from_text(u"0.01");
const QString FULL_VIEW =
    QStringLiteral(" The whole bank reconciliation shows in a taller window and in the statement's details.");

}  // namespace

QString difference_tip(const std::optional<zel::Decimal>& books, const std::optional<zel::Decimal>& expected,
                       const std::optional<QDate>& end) {
  // The leading space belongs to the date, so the sentences read right with it or without it.
  const QString at = end && end->isValid() ? QStringLiteral(" (%1)").arg(end->toString(QStringLiteral("dd-MM-yyyy")))
                                           : QString();
  if (!books || !expected)
    return QStringLiteral("How far Tally's books are from the statement at the statement's end - shown after "
                          "matching with Tally.") +
           FULL_VIEW;
  const zel::Decimal diff = *books - *expected;
  if (diff.abs() < CENT)
    return QStringLiteral("Tally's books and the statement agree at the statement's end%1.").arg(at) + FULL_VIEW;
  return QStringLiteral("Tally's books and the statement differ by %1 at the statement's end%2: the books show %3, "
                        "and by the statement, with the lines still to post and the entries the bank has not shown "
                        "yet, they should show %4.")
             .arg(rows::rupees(diff.abs()), at, rows::rupees(*books), rows::rupees(*expected)) +
         FULL_VIEW;
}

// Both names go into a single arg call: with chained calls a "%2" inside the ledger's name would
// be replaced by the file name.
QString shared_ledger_words(const QString& ledger, const QString& other_file) {
  return QStringLiteral("The bank ledger '%1' also holds lines Korvane posted for these dates from another statement "
                        "(%2): two bank accounts share this ledger, so its balance counts both and cannot agree with "
                        "this statement alone. Give each bank account its own ledger in Tally.")
      .arg(ledger, other_file);
}

QString reconciliation_line(const std::optional<zel::Decimal>& bank_closing, const std::optional<zel::Decimal>& books,
                            const std::optional<zel::Decimal>& expected, const QString& why_not_tallied) {
  const QString dash = QStringLiteral("\u2013");
  const auto amount = [&](const std::optional<zel::Decimal>& value) { return value ? rows::rupees(*value) : dash; };
  QString line = QStringLiteral("<b>Bank reconciliation:</b> bank closing balance %1 &nbsp;\u00b7&nbsp; books should "
                                "show %2 &nbsp;\u00b7&nbsp; books show in Tally %3 &nbsp;\u00b7&nbsp; ")
                     .arg(amount(bank_closing), amount(expected), amount(books));
  // A missing bank closing only leaves a dash above; the difference needs the other two balances.
  if (!books || !expected) return line + QStringLiteral("difference shown after matching with Tally");
  const zel::Decimal diff = *books - *expected;
  const bool tallied = diff.abs() < CENT;
  // The sign is kept here, unlike in the tooltip: books of 900 against 1,000 expected give minus
  // 100.
  line += QStringLiteral("<b style='color:%1'>difference %2 (%3)</b>")
              .arg(tallied ? theme::CREDIT : theme::DEBIT, rows::rupees(diff),
                   tallied ? QStringLiteral("tallied") : QStringLiteral("not tallied"));
  // The line is markup, so the reason is expected as plain text and escaped here; escaping it
  // beforehand would show the entities.
  if (!tallied && !why_not_tallied.isEmpty()) line += QStringLiteral("<br>") + why_not_tallied.toHtmlEscaped();
  return line;
}

}  // namespace app::statement_page
