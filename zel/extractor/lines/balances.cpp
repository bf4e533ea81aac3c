#include "zel/extractor/lines/balances.h"

#include <QRegularExpression>
#include <algorithm>

#include "zel/checks/period_skips.h"
#include "zel/checks/swapped_lines.h"
#include "zel/checks/validate.h"
#include "zel/extractor/lines/owed_balance.h"
#include "zel/pycompat/pyre.h"

namespace zel::extractor {

using models::Statement;
using models::StatementTxn;

namespace {

const QString AMOUNT_MISSING = QStringLiteral("amount missing");
// What the summary warning of failing lines says, a check again replaces it.
const QString FAILURE_MARKER = QStringLiteral("failed the running-balance check");
const QString DIRECTION_UNKNOWN = QStringLiteral("direction unknown");

// The reading's note begins with the marker; more parts (such as what OCR was
// unsure of) may follow it.
bool noted(const StatementTxn& t, const QString& marker) {
  return t.note->startsWith(marker) && (t.note->size() == marker.size() || t.note->at(marker.size()) == u';');
}

// Two amounts agree when they differ by less than 0.02.
bool agree(const Decimal& a, const Decimal& b) {
  static const Decimal tolerance = *Decimal::parse(std::string_view("0.02"));
  return (a - b).abs() < tolerance;
}

// The note without separators left at either end.
QString trimmed_note(const QString& note) {
  qsizetype from = 0;
  qsizetype to = note.size();
  const auto separator = [&](qsizetype i) { return note.at(i) == QLatin1Char(';') || note.at(i) == QLatin1Char(' '); };
  while (from < to && separator(from)) ++from;
  while (to > from && separator(to - 1)) --to;
  return note.mid(from, to - from);
}

// Appends a note part.
void add_note(StatementTxn& t, const QString& part) { t.note = trimmed_note(t.note + part); }

// The note without the mismatch the check before added to it.
QString without_mismatch(const QString& note) {
  static const QRegularExpression mismatch = pyre::compile(QStringLiteral(R"(;?\s*balance mismatch \([^)]*\))"));
  return trimmed_note(pyre::sub(mismatch, QString(), note));
}

// The amounts differ only in their paise, or in at most two digit positions,
// or the printed one is the total with its leading digits lost (at a table
// rule or under a stamp) and at least three rupee digits kept.
bool look_alike(const Decimal& printed, const Decimal& total) {
  const QString a = printed.abs().fixed(2);
  const QString b = total.abs().fixed(2);
  if (a.section(QLatin1Char('.'), 0, 0) == b.section(QLatin1Char('.'), 0, 0)) return true;
  if (a.size() >= 6 && a.size() < b.size() && b.endsWith(a)) return true;
  if (a.size() != b.size()) return false;
  int differing = 0;
  for (qsizetype i = 0; i < a.size(); ++i) differing += a.at(i) != b.at(i);
  return differing <= 2;
}

// Print order cannot be told apart from its reverse: one date throughout and
// no amount that fits the balance changes better one way than the other.
bool order_unknown(const std::vector<std::shared_ptr<StatementTxn>>& txns) {
  if (txns.size() < 2 || txns.front()->date != txns.back()->date) return false;
  const std::vector<std::shared_ptr<StatementTxn>> reversed(txns.rbegin(), txns.rend());
  return chain_hits(txns) <= chain_hits(reversed);
}

bool amounts_missing(const std::vector<std::shared_ptr<StatementTxn>>& txns) {
  return std::any_of(txns.begin(), txns.end(), [](const auto& t) { return noted(*t, AMOUNT_MISSING); });
}

// The line's single amount was printed with a minus or in brackets.
bool printed_negative(const StatementTxn& t) {
  const std::optional<QString> amount = t.raw.text("amount");
  if (!amount) return false;
  const QString text = amount->trimmed();
  return text.startsWith(u'-') || text.startsWith(u'(');
}

// A single amount column that prints its withdrawals with a minus and its
// deposits bare: every line whose amount the change of the balance above it
// shows, a withdrawal and a deposit among them, agrees.
bool minus_marks_withdrawals(const std::vector<std::shared_ptr<StatementTxn>>& txns) {
  int withdrawals = 0, deposits = 0;
  for (std::size_t i = 1; i < txns.size(); ++i) {
    const StatementTxn& a = *txns[i - 1];
    const StatementTxn& b = *txns[i];
    if (!a.balance || !b.balance || !b.raw.contains("amount")) continue;
    const Decimal change = *b.balance - *a.balance;
    if (b.amount().is_zero() || !agree(change.abs(), b.amount())) continue;
    if (printed_negative(b) != change.is_negative()) return false;
    ++(change.is_negative() ? withdrawals : deposits);
  }
  return withdrawals > 0 && deposits > 0;
}

// Every date on or before the one printed above it, and the last before the first.
bool dates_newest_first(const std::vector<std::shared_ptr<StatementTxn>>& txns) {
  for (std::size_t i = 1; i < txns.size(); ++i)
    if (txns[i]->date > txns[i - 1]->date) return false;
  return txns.front()->date > txns.back()->date;
}

// The next line's printed balance follows on from t's by its own amount: a
// balance OCR was unsure of, read the same by a second line. (The balance
// before t must have checked out too for the change to be t's amount.) A
// next amount printed without its side, which the balances are yet to tell,
// follows on whichever side it turns out to be.
bool follows_on(const StatementTxn& t, const StatementTxn* next) {
  if (!next || !next->balance || noted(*next, AMOUNT_MISSING)) return false;
  if (agree(*t.balance + next->credit - next->debit, *next->balance)) return true;
  return noted(*next, DIRECTION_UNKNOWN) && agree(*t.balance - next->credit + next->debit, *next->balance);
}

// The rest of t's note (what OCR was unsure of) stays after what is said of the amount.
void take_amount_from_balance_change(StatementTxn& t, const Decimal& running, int& failed) {
  const Decimal diff = *t.balance - running;
  if (diff.sign() > 0) t.credit = diff;
  if (diff.sign() < 0) t.debit = -diff;
  t.balance_ok = !diff.is_zero();
  const QString rest = t.note->mid(AMOUNT_MISSING.size());
  if (diff.is_zero()) {
    t.note = QStringLiteral("amount not read and balance unchanged - check this row") + rest;
    ++failed;
  } else {
    t.note = QLatin1String(AMOUNT_TAKEN_NOTE) + rest;
  }
}

const QString BALANCE_MISREAD = QStringLiteral("; balance misread as %1 - the lines before and after agree on this value");

// Up to this many lines in a row may have their balances misread alike.
constexpr std::size_t MISREAD_RUN = 4;

// Lines from `from` on, read by OCR, whose printed balances all stand off the
// running total by the same amount and each look like it, up to a line that
// agrees with the running total again: the same digits lost from several
// balances at a rule or under a stamp. The lines before and after agree, so
// the printed balances are set to the running totals. A line taken in
// between, or a run that never meets a line agreeing again, stays as read.
bool repair_misread_run(std::vector<std::shared_ptr<StatementTxn>>& txns, std::size_t from, const Decimal& running) {
  const StatementTxn& first = *txns[from];
  const Decimal offset = *first.balance - (running + first.credit - first.debit);
  Decimal total = running;
  std::vector<std::pair<std::size_t, Decimal>> run;  // line, running total
  bool agrees_again = false;
  for (std::size_t j = from; j < txns.size() && !agrees_again; ++j) {
    const StatementTxn& t = *txns[j];
    if (t.source != QLatin1String("ocr") || noted(t, AMOUNT_MISSING) || noted(t, DIRECTION_UNKNOWN)) return false;
    total = total + t.credit - t.debit;
    if (!t.balance) continue;
    agrees_again = agree(total, *t.balance);
    if (agrees_again) continue;
    if (run.size() == MISREAD_RUN || !agree(*t.balance - total, offset) || !look_alike(*t.balance, total)) return false;
    run.emplace_back(j, total);
  }
  if (!agrees_again || run.size() < 2) return false;
  for (const auto& [j, value] : run) {
    StatementTxn& t = *txns[j];
    add_note(t, BALANCE_MISREAD.arg(t.balance->fixed(2, true)));
    t.balance = value;
  }
  return true;
}

// At most one digit put in, left out or changed between the two.
bool one_digit_apart(const QString& a, const QString& b) {
  if (std::abs(a.size() - b.size()) > 1) return false;
  const QString& longer = a.size() >= b.size() ? a : b;
  const QString& shorter = a.size() >= b.size() ? b : a;
  qsizetype i = 0;
  while (i < shorter.size() && shorter.at(i) == longer.at(i)) ++i;
  const qsizetype skip = longer.size() == shorter.size() ? 1 : 0;
  return shorter.mid(i + skip) == longer.mid(i + 1);
}

// A scanned amount with its decimal point lost: read as whole rupees whose
// digits are the balance change's, paise included, but for one digit
// ("5,721.55" read as 72155). Taken from the balance change only where the
// balance before checked out and the next line follows on from this one's.
bool repair_lost_point(StatementTxn& t, const Decimal& running, bool before_checked, const StatementTxn* next) {
  if (t.source != QLatin1String("ocr") || !before_checked || !follows_on(t, next)) return false;
  if (!t.debit.is_zero() && !t.credit.is_zero()) return false;
  const Decimal change = *t.balance - running;
  const Decimal read = t.debit.is_zero() ? t.credit : -t.debit;
  if (change.is_zero() || change.sign() != read.sign()) return false;
  const QString read_text = read.abs().fixed(2), change_text = change.abs().fixed(2);
  if (!read_text.endsWith(QLatin1String(".00")) || change_text.endsWith(QLatin1String(".00"))) return false;
  QString digits = change_text;
  digits.remove(u'.');
  if (digits.size() < 4 || !one_digit_apart(read_text.chopped(3), digits)) return false;
  add_note(t, QStringLiteral("; amount misread as %1 - the balances before and after agree on this value")
                  .arg(read.abs().fixed(2, true)));
  (change.sign() > 0 ? t.credit : t.debit) = change.abs();
  return true;
}

// Whole rupees read where a scan printed rupees and paise, the point lost
// ("114.58" read as 11458): the figure with its last two digits as paise.
std::optional<Decimal> point_put_back(const Decimal& read) {
  const QString printed = read.fixed(2);
  if (!printed.endsWith(QLatin1String(".00"))) return std::nullopt;
  QString digits = printed.chopped(3);
  if (digits.startsWith(u'-')) digits.remove(0, 1);
  if (digits.size() < 3) return std::nullopt;
  digits.insert(digits.size() - 2, u'.');
  const std::optional<Decimal> back = Decimal::parse(digits);
  if (!back) return std::nullopt;
  return read.sign() < 0 ? -*back : *back;
}

// A scanned balance with its decimal point lost: read as whole rupees whose
// digits are exactly the running total's, paise included ("114.58" read as
// 11458). The running total is taken only where the balance before checked
// out; three digits or more must agree, sign and all. Where the line's one
// amount lost its point as well ("470.00" read as 47000 beside it), both are
// put back only where the next line, when it prints its amount and balance,
// follows on from the balance so found.
bool repair_lost_balance_point(StatementTxn& t, const Decimal& running, bool before_checked,
                               const StatementTxn* next) {
  if (t.source != QLatin1String("ocr") || !before_checked) return false;
  const std::optional<Decimal> balance = point_put_back(*t.balance);
  if (!balance) return false;
  const QString misread = t.balance->fixed(2, true);
  if (running + t.credit - t.debit == *balance) {
    add_note(t, QStringLiteral("; balance misread as %1 - its digits are the running balance's, the decimal point "
                               "lost")
                    .arg(misread));
    t.balance = balance;
    return true;
  }
  if (t.debit.is_zero() == t.credit.is_zero()) return false;
  Decimal& amount = t.debit.is_zero() ? t.credit : t.debit;
  const std::optional<Decimal> moved = point_put_back(amount);
  if (!moved || running + (&amount == &t.credit ? *moved : -*moved) != *balance) return false;
  StatementTxn mended = t;
  mended.balance = balance;
  if (next && next->balance && !noted(*next, AMOUNT_MISSING) && !follows_on(mended, next)) return false;
  add_note(t, QStringLiteral("; balance misread as %1 and amount as %2 - their digits are the running balance's and "
                             "its change, the decimal points lost")
                  .arg(misread, amount.fixed(2, true)));
  amount = *moved;
  t.balance = balance;
  return true;
}

QString opening_set_aside(const Decimal& opening) {
  return QStringLiteral("Printed opening balance %1 does not agree with the first row; using the balance implied by "
                        "the first row instead.")
      .arg(opening.fixed(2, true));
}

// Whether the printed opening fits the first line on either side; sets it
// aside with a warning when it does not. A scanned first line whose balance
// (and amount) lost its decimal point fits once the point is put back.
std::optional<Decimal> settle_printed_opening(Statement& st) {
  std::optional<Decimal> opening = st.opening_balance;
  StatementTxn& first = *st.txns.front();
  if (!opening || !first.balance || first.note->contains(AMOUNT_MISSING)) return opening;
  const bool fits = agree(*opening + first.credit - first.debit, *first.balance) ||
                    agree(*opening - first.credit + first.debit, *first.balance);
  const StatementTxn* next = st.txns.size() > 1 ? st.txns[1].get() : nullptr;
  if (fits || repair_lost_balance_point(first, *opening, true, next)) return opening;
  st.warnings.append(opening_set_aside(*opening));
  st.printed_opening = opening;
  return std::nullopt;
}

void check_line(StatementTxn& t, const Decimal& running, const StatementTxn* next, int& failed) {
  const Decimal exp = running + t.credit - t.debit;
  if (agree(exp, *t.balance)) {
    t.balance_ok = true;
  } else if (agree(running + t.debit - t.credit, *t.balance)) {
    std::swap(t.debit, t.credit);
    t.balance_ok = true;
    if (t.note == DIRECTION_UNKNOWN)
      t.note = QStringLiteral("direction from balance");
    else
      add_note(t, QStringLiteral("; Dr/Cr corrected by balance"));
  } else if (_ocr_balance_slip(t, exp, next)) {
    add_note(t, BALANCE_MISREAD.arg(t.balance->fixed(2, true)));
    t.balance = exp;
    t.balance_ok = true;
  } else {
    t.balance_ok = false;
    add_note(
        t, QStringLiteral("; balance mismatch (balance implies %1)").arg((*t.balance - running).fixed(2, true, true)));
    ++failed;
  }
}

}  // namespace

int chain_hits(const std::vector<std::shared_ptr<StatementTxn>>& lines) {
  int hits = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const StatementTxn& a = *lines[i - 1];
    const StatementTxn& b = *lines[i];
    if (a.balance && b.balance && agree((*b.balance - *a.balance).abs(), b.amount())) ++hits;
  }
  return hits;
}

bool _ocr_balance_slip(const StatementTxn& t, const std::optional<Decimal>& exp, const StatementTxn* nxt) {
  if (t.source != QLatin1String("ocr")) return false;
  if (!nxt || !nxt->balance || !exp) return false;
  const bool next_agrees =
      agree(*exp + nxt->credit - nxt->debit, *nxt->balance) || agree(*exp - nxt->credit + nxt->debit, *nxt->balance);
  return next_agrees && t.balance && look_alike(*t.balance, *exp);
}

void _validate_balances(Statement& st) {
  auto& txns = st.txns;
  if (txns.empty()) return;
  if (std::none_of(txns.begin(), txns.end(), [](const auto& t) { return t->balance.has_value(); })) {
    // The lines move the opening the statement prints to its closing.
    if (st.opening_balance && !st.closing_balance)
      st.closing_balance = *st.opening_balance + st.total_credit() - st.total_debit();
    st.warnings.append(validate::totals_prove_lines(st)
                           ? QStringLiteral("Statement has no balance column - the lines were checked together: they "
                                            "move the printed opening balance to the printed closing balance.")
                           : QStringLiteral("Statement has no balance column - amounts could not be cross-checked."));
    return;
  }

  // Lines of one date, as a short print of a day or two may hold, leave the
  // order to the balances alone.
  if (txns.size() > 2 && txns.front()->date >= txns.back()->date) {
    const std::vector<std::shared_ptr<StatementTxn>> reversed(txns.rbegin(), txns.rend());
    const int back = chain_hits(reversed), forth = chain_hits(txns);
    // Without amounts the balances cannot show the order; the dates do.
    if (back > forth || (back == forth && amounts_missing(txns) && dates_newest_first(txns))) {
      txns = reversed;
      for (std::size_t i = 0; i < txns.size(); ++i) txns[i]->idx = static_cast<int>(i) + 1;
      st.warnings.append(QStringLiteral("Statement was in newest-first order; re-ordered oldest-first."));
    }
  }

  _read_owed_balance(st);
  std::optional<Decimal> running = settle_printed_opening(st);
  StatementTxn& first = *txns.front();
  // Without an opening to check it by, the first line's bare amount takes
  // its side from how the column signs the others.
  if (!running && noted(first, DIRECTION_UNKNOWN) && !printed_negative(first) && minus_marks_withdrawals(txns)) {
    std::swap(first.debit, first.credit);
    first.note = QStringLiteral("direction from the column's signs") + first.note->mid(DIRECTION_UNKNOWN.size());
  }
  if (!running && first.balance) {
    running = *first.balance - first.credit + first.debit;
    st.opening_balance = running;
  }

  // A balance change gives an amount's side only when the order is known.
  const bool side_unknown = order_unknown(txns);
  // Where the statement skips a stretch of time, its balance starts again.
  const std::set<const StatementTxn*> skipped = validate::skipped_to(txns, st.pages_unread);
  int failed = 0;
  int derived = 0;
  for (std::size_t i = 0; i < txns.size(); ++i) {
    StatementTxn& t = *txns[i];
    if (!t.balance) {
      if (running && !noted(t, DIRECTION_UNKNOWN) && !noted(t, AMOUNT_MISSING)) {
        running = *running + t.credit - t.debit;
        t.calc_balance = running;
      } else {
        running.reset();
      }
      continue;
    }
    if (!running || skipped.count(&t)) {
      running = t.balance;
      continue;
    }
    if (noted(t, AMOUNT_MISSING) && side_unknown) {
      t.note = QString::fromLatin1(validate::AMOUNT_SIDE_UNKNOWN) +
               QStringLiteral(" - the order of the lines cannot be told; check this row");
      t.balance_ok = false;
      ++failed;
    } else if (noted(t, AMOUNT_MISSING) &&
               (t.note == AMOUNT_MISSING || ((i == 0 || txns[i - 1]->balance_ok == true) &&
                                                 follows_on(t, i + 1 < txns.size() ? txns[i + 1].get() : nullptr)))) {
      take_amount_from_balance_change(t, *running, failed);
      derived += t.balance_ok == true;
    } else if (!agree(*running + t.credit - t.debit, *t.balance) && validate::printed_swapped(*running, txns, i)) {
      // Read as printed; the balance runs on from the first, booked last.
      add_note(t, QStringLiteral("; balance mismatch (printed in swapped order with the line below)"));
      add_note(*txns[i + 1], QStringLiteral("; balance mismatch (printed in swapped order with the line above)"));
      t.balance_ok = txns[i + 1]->balance_ok = false;
      failed += 2;
      ++i;
    } else {
      const StatementTxn* next = i + 1 < txns.size() ? txns[i + 1].get() : nullptr;
      const bool before_checked = i == 0 || txns[i - 1]->balance_ok == true;
      if (!agree(*running + t.credit - t.debit, *t.balance) && !repair_misread_run(txns, i, *running) &&
          !repair_lost_point(t, *running, before_checked, next))
        repair_lost_balance_point(t, *running, before_checked, next);
      check_line(t, *running, next, failed);
    }
    running = t.balance;
  }

  st.closing_balance = txns.back()->balance;
  if (derived > 0 && std::none_of(txns.begin(), txns.end(), [](const auto& t) {
        return t->balance_ok == true && !t->note->startsWith(QLatin1String("AMOUNT NOT READ"));
      }))
    st.warnings.append(QStringLiteral("No amount could be read - every amount was taken from the change in the "
                                      "balance. Check each line against the statement."));
  if (failed > 0)
    st.warnings.append(QStringLiteral("%1 row(s) failed the running-balance check - review them in the report "
                                      "(usually an OCR misread or a row split across pages).")
                           .arg(failed));
}

void _check_balances_again(Statement& st) {
  for (const auto& t : st.txns) {
    t->balance_ok = false;
    t->note = without_mismatch(t->note);
  }
  QStringList kept;
  for (const QString& w : st.warnings)
    if (!w.contains(FAILURE_MARKER)) kept << w;
  st.warnings = kept;
  _validate_balances(st);
  validate::validate(st);
}

void _take_printed_opening(Statement& st) {
  if (!st.printed_opening) return;
  st.warnings.removeOne(opening_set_aside(*st.printed_opening));
  st.opening_balance = st.printed_opening;
  st.printed_opening.reset();
}

bool _amount_read(const models::StatementTxn& t) {
  for (const char* marker : {validate::AMOUNT_NOT_READ, validate::AMOUNT_NOT_READ_LOWER, "amount missing",
                             validate::DIRECTION_UNKNOWN})
    if (t.note->contains(QLatin1String(marker))) return false;
  return true;
}

}  // namespace zel::extractor
