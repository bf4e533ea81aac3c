/*
 * Compares the last line's amounts with the column sums of the lines above it and, when they
 * agree, moves them into the printed totals and removes the line. Every test comes before the
 * first change, so a refused line leaves everything untouched.
 */
#include "zel/extractor/lines/totals_row.h"

namespace zel::extractor {

void _drop_totals_row(models::Statement& st, std::vector<std::shared_ptr<models::StatementTxn>>& txns) {
  constexpr int FEWEST_SUMMED = 2;
  if (txns.size() < 3) return;
  const models::StatementTxn& last = *txns.back();
  const models::StatementTxn& above = *txns[txns.size() - 2];
  if (last.debit.is_zero() && last.credit.is_zero()) return;
  if (last.balance && (!above.balance || *last.balance != *above.balance)) return;
  Decimal debits, credits;
  int debit_lines = 0, credit_lines = 0;
  for (std::size_t i = 0; i + 1 < txns.size(); ++i) {
    debits += txns[i]->debit;
    credits += txns[i]->credit;
    debit_lines += !txns[i]->debit.is_zero();
    credit_lines += !txns[i]->credit.is_zero();
  }
  // A column with a single amount is refused, since its sum would only repeat that amount;
  // withdrawals of 100 and 50 need 150 here.
  const auto sums = [](const Decimal& printed, const Decimal& sum, int lines) {
    return printed == sum && (lines == 0 || lines >= FEWEST_SUMMED);
  };
  if (!sums(last.debit, debits, debit_lines) || !sums(last.credit, credits, credit_lines)) return;
  // Totals the statement already holds are kept.
  if (!st.printed.debits) st.printed.debits = last.debit;
  if (!st.printed.credits) st.printed.credits = last.credit;
  txns.pop_back();
}

}  // namespace zel::extractor
