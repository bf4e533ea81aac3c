#include "zel/checks/printed_check.h"

#include <algorithm>

#include "zel/checks/validate.h"

namespace zel::validate {

using models::Statement;
using models::StatementTxn;

namespace {

bool is_read(const StatementTxn& t) { return t.origin != QLatin1String("gap"); }

// The printed cell began with a minus: "-800.00" in the withdrawal column is
// a reversal, read as a deposit of 800.00.
bool printed_negative(const StatementTxn& t, const char* cell) {
  const std::optional<QString> text = t.raw.text(cell);
  return text && text->trimmed().startsWith(QLatin1Char('-'));
}

struct Sums {
  Decimal debits, credits;
  int debit_lines = 0, credit_lines = 0;
  // Reversals printed as negative amounts in the other side's column.
  Decimal negative_withdrawals, negative_deposits;
  int negative_withdrawal_lines = 0, negative_deposit_lines = 0;
};

Sums sums_of(const Statement& st) {
  Sums s;
  for (const auto& t : st.txns) {
    if (!is_read(*t)) continue;
    s.debits += t->debit;
    s.credits += t->credit;
    if (t->debit.sign() > 0) ++s.debit_lines;
    if (t->credit.sign() > 0) ++s.credit_lines;
    if (t->credit.sign() > 0 && printed_negative(*t, "debit")) {
      s.negative_withdrawals += t->credit;
      ++s.negative_withdrawal_lines;
    }
    if (t->debit.sign() > 0 && printed_negative(*t, "credit")) {
      s.negative_deposits += t->debit;
      ++s.negative_deposit_lines;
    }
  }
  return s;
}

bool agree(const Decimal& a, const Decimal& b) { return (a - b).abs() < TOL; }

// The balance before the first line read, worked back from the first printed balance.
std::optional<Decimal> balance_before_first(const Statement& st) {
  Decimal moved;
  for (const auto& t : st.txns) {
    if (!is_read(*t)) continue;
    moved += t->credit - t->debit;
    if (t->balance) return *t->balance - moved;
  }
  return std::nullopt;
}

// The running balance after the last line read; from the opening balance
// where no line prints one.
std::optional<Decimal> last_balance(const Statement& st) {
  std::optional<Decimal> running = st.opening_balance;
  for (const auto& t : st.txns) {
    if (!is_read(*t)) continue;
    if (t->balance)
      running = t->balance;
    else if (running)
      running = *running + t->credit - t->debit;
  }
  return running;
}

const QString REVERSALS_NOTE = QStringLiteral(
    "%1 reversal(s) printed as negative amounts (%2) are read on the side they move the balance to; compared as "
    "printed");

// A total compared as the statement prints it: a reversal printed as a
// negative amount lowers the printed total of its column, and the other
// column, where the reading puts it, does not hold it.
FigureComparison total(const QString& figure, const Decimal& printed, const Decimal& read, const Sums& s) {
  FigureComparison c{figure, money(printed), money(read), agree(printed, read), {}};
  const Decimal reversals = s.negative_withdrawals + s.negative_deposits;
  const int lines = s.negative_withdrawal_lines + s.negative_deposit_lines;
  if (!c.agrees && lines > 0 && agree(printed, read - reversals)) {
    c.read = money(read - reversals);
    c.agrees = true;
    c.note = REVERSALS_NOTE.arg(lines).arg(money(reversals));
  }
  return c;
}

// A count as printed: a reversal counts in the column it is printed in.
FigureComparison count_check(const QString& figure, int printed, int read, int printed_here, int read_here,
                       const Sums& s) {
  FigureComparison c{figure, QString::number(printed), QString::number(read), printed == read, {}};
  const int as_printed = read - read_here + printed_here;
  if (!c.agrees && as_printed != read && printed == as_printed) {
    c.read = QString::number(as_printed);
    c.agrees = true;
    c.note = REVERSALS_NOTE.arg(s.negative_withdrawal_lines + s.negative_deposit_lines)
                 .arg(money(s.negative_withdrawals + s.negative_deposits));
  }
  return c;
}

}  // namespace

std::vector<FigureComparison> compare_printed(const Statement& st) {
  std::vector<FigureComparison> out;
  const models::PrintedFigures& p = st.printed;
  if (std::none_of(st.txns.begin(), st.txns.end(), [](const auto& t) { return is_read(*t); })) return out;
  const Sums s = sums_of(st);
  if (const auto before_first = balance_before_first(st); p.opening && before_first)
    out.push_back({QStringLiteral("opening"), money(*p.opening), money(*before_first), agree(*p.opening, *before_first), {}});
  if (p.closing) {
    if (const auto last = last_balance(st))
      out.push_back({QStringLiteral("closing"), money(*p.closing), money(*last), agree(*p.closing, *last), {}});
  }
  if (p.debits) out.push_back(total(QStringLiteral("withdrawals"), *p.debits, s.debits, s));
  if (p.credits) out.push_back(total(QStringLiteral("deposits"), *p.credits, s.credits, s));
  if (p.debit_count)
    out.push_back(count_check(QStringLiteral("withdrawal count"), *p.debit_count, s.debit_lines, s.negative_withdrawal_lines,
                        s.negative_deposit_lines, s));
  if (p.credit_count)
    out.push_back(count_check(QStringLiteral("deposit count"), *p.credit_count, s.credit_lines, s.negative_deposit_lines,
                        s.negative_withdrawal_lines, s));
  return out;
}

QString disagreement(const FigureComparison& c, const Statement& st) {
  const auto checked = [](const auto& t) { return is_read(*t) && t->balance; };
  const bool balances_check =
      std::any_of(st.txns.begin(), st.txns.end(), checked) &&
      std::all_of(st.txns.begin(), st.txns.end(),
                  [&checked](const auto& t) { return !checked(t) || t->balance_ok.value_or(false); });
  if (balances_check)
    return QStringLiteral(
               "Printed %1 %2 differs from the %3 the lines read give, though every running balance checks - check "
               "this figure against the PDF")
        .arg(c.figure, c.printed, c.read);
  return QStringLiteral("Printed %1 %2, but the lines read give %3 - lines may be missing or misread")
      .arg(c.figure, c.printed, c.read);
}

}  // namespace zel::validate
