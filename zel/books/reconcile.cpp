// Statement-to-books matching: candidates from a (direction, amount) index,
// a score per pair, and a stable greedy one-to-one assignment.
#include "zel/books/reconcile.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "zel/books/line_marks.h"
#include "zel/books/reconcile_internal.h"
#include "zel/statement/parse_utils.h"

namespace zel::reconcile {
namespace {

using models::BookEntry;
using models::Match;
using models::StatementTxn;

// reconcile() looks for the word Korvane in this text to accept a pair as certain. Without that
// word, an own voucher with rival candidates would drop to PROBABLE.
const QString CREATED_HERE = QStringLiteral("created by Korvane earlier");

// What the score needs of a line or an entry, worked out once per record.
struct Facts {
  std::set<QString> refs;
  std::set<QString> words;
};

// The line's reference is added whole, trimmed and in upper case, besides what extract_refs finds.
// entry_facts treats the instrument number the same way; the two must stay alike, since references
// are compared by exact text.
Facts line_facts(const StatementTxn& t) {
  Facts facts{parse_utils::extract_refs(t.narration + u' ' + t.ref), parse_utils::norm_words(t.narration)};
  if (!t.ref.isEmpty()) facts.refs.insert(t.ref.trimmed().toUpper());
  return facts;
}

Facts entry_facts(const BookEntry& e) {
  Facts facts{parse_utils::extract_refs(e.narration + u' ' + e.instrument_no + u' ' + e.party),
              parse_utils::norm_words(e.party + u' ' + e.narration)};
  if (!e.instrument_no.isEmpty()) facts.refs.insert(e.instrument_no.trimmed().toUpper());
  return facts;
}

QString joined_start(const std::vector<QString>& items, const QString& separator) {
  QStringList list(items.begin(), items.end());
  return list.join(separator).left(30);
}

// `own`: the entry is the voucher Korvane posted for this line.
std::pair<int, QString> score_of(const StatementTxn& t, bool own, const std::set<QString>& t_refs,
                                 const std::set<QString>& t_words, const BookEntry& e, const Facts& ef) {
  // Returns before the date penalty, so an own voucher keeps 200 however far apart the dates are.
  // Any other pair reaches at most 140, even with the banker's date bonus, so own vouchers are
  // assigned first.
  if (own) return {200, CREATED_HERE};
  // The base of 50 stands for the equal direction and amount, which the function does not check
  // itself. A shared reference, two shared words and a gap of 3 days give 50 + 40 + 14 - 6 = 98.
  int points = 50;
  QStringList parts;

  std::vector<QString> common_refs;
  // References shorter than six characters are ignored as evidence. Several shared ones still add
  // 40 only once.
  for (const QString& ref : t_refs)
    if (ref.size() >= 6 && ef.refs.count(ref)) common_refs.push_back(ref);
  if (!common_refs.empty()) {
    points += 40;
    parts.append(QStringLiteral("ref ") + joined_start(common_refs, QStringLiteral(",")));
  }

  std::vector<QString> common_words;
  // set_intersection needs both ranges sorted, which std::set guarantees.
  std::set_intersection(t_words.begin(), t_words.end(), ef.words.begin(), ef.words.end(),
                        std::back_inserter(common_words));
  if (!common_words.empty()) {
    // One shared word adds 7, two add 14, and three or more add 20.
    points += std::min<int>(20, 7 * static_cast<int>(common_words.size()));
    parts.append(QStringLiteral("name ") + joined_start(common_words, QStringLiteral(" ")));
  }

  const qint64 gap = std::llabs(t.date.daysTo(e.date));
  points -= static_cast<int>(2 * gap);
  parts.append(gap == 0 ? QStringLiteral("same date") : QString::number(gap) + QStringLiteral("d apart"));
  return {points, parts.join(QStringLiteral("; "))};
}

// `line` and `entry` are positions in the statement's lines and in the entries list, not pointers.
struct Pair {
  int score;
  std::size_t line;
  std::size_t entry;
  QString reason;
  bool ref_hit;
};

// What an entry's narration says of who made it: Korvane or not, and when
// Korvane, the lines of the statement (by position) it was posted for.
struct VoucherMark {
  bool marked = false;
  std::set<std::size_t> lines;
};

// The result runs parallel to `entries`. read_marks answers with line pointers, which are turned
// into positions so that the pairing loop can test them by index.
std::vector<VoucherMark> marks_of(const models::Statement& st, const std::vector<std::shared_ptr<BookEntry>>& entries) {
  std::vector<VoucherMark> marks(entries.size());
  const line_marks::Owners owners = line_marks::owners(st);
  QHash<const StatementTxn*, std::size_t> position;
  for (std::size_t i = 0; i < st.txns.size(); ++i) position.insert(st.txns[i].get(), i);
  for (std::size_t j = 0; j < entries.size(); ++j) {
    const line_marks::MarkReading read = line_marks::read_marks(owners, *entries[j]);
    marks[j].marked = read.made_here;
    for (const StatementTxn* line : read.lines) marks[j].lines.insert(position.value(line));
  }
  return marks;
}

// A line that the reader or the checks left in doubt is not posted blindly.
std::optional<QString> doubt_reason(const StatementTxn& t) {
  const bool amount_not_read = t.note->contains(u"AMOUNT NOT READ");
  // Only a balance check that came out false raises doubt; a line whose balance was not checked
  // has no value here and passes.
  const bool in_doubt = (t.balance_ok.has_value() && !*t.balance_ok) || amount_not_read ||
                        t.note->contains(u"DATE NOT READ") || t.status == u"review";
  if (!in_doubt) return std::nullopt;
  if (amount_not_read)
    return QStringLiteral("amount was not readable - taken from balance change; verify, then set Post? = Y");
  if (!t.issues->isEmpty()) return t.issues->front();
  return QStringLiteral("balance check failed - verify amount before posting");
}

// Rows of the lines that the books do not hold and that no doubt stops. A
// rule that turns out faulty is left out for every line, so the pass starts
// again whenever one is found.
void rule_step(std::vector<Match>& rows, const std::vector<std::size_t>& pending, const ReconConfig& cfg,
               RuleFaults& faults) {
  // A fault found at the fifth line may already have shaped the first four rows, so each pass
  // rewrites all pending rows. The loop ends after a pass that adds no fault; as each rule is
  // recorded once, there is at most one pass more than there are rules.
  for (;;) {
    const std::size_t known = faults.skipped.size();
    for (std::size_t i : pending) apply_rule(rows[i], choose_rule(*rows[i].txn, cfg, &faults), cfg);
    if (faults.skipped.size() == known) return;
  }
}

}  // namespace

std::vector<Match*> ReconResult::by_status(const QString& status) {
  std::vector<Match*> rows;
  for (Match& m : matches)
    if (m.status == status) rows.push_back(&m);
  return rows;
}

std::vector<const Match*> ReconResult::by_status(const QString& status) const {
  std::vector<const Match*> rows;
  for (const Match& m : matches)
    if (m.status == status) rows.push_back(&m);
  return rows;
}

QString line_tag(const StatementTxn& t) { return QStringLiteral("[ZEL:") + t.key() + u']'; }

// Scores a single pair without its statement. Ownership is judged by the tag of the line's own
// key, while reconcile() uses the marks read for the whole statement, which also cover twins and
// corrected lines. The bonus for a banker's date is not included.
std::pair<int, QString> score(const StatementTxn& t, const BookEntry& e, const std::set<QString>& t_refs) {
  return score_of(t, e.narration.contains(line_tag(t)), t_refs, parse_utils::norm_words(t.narration), e,
                  entry_facts(e));
}

ReconResult reconcile(const models::Statement& st, const std::vector<std::shared_ptr<BookEntry>>& entries,
                      const ReconConfig& cfg) {
  const auto& txns = st.txns;

  std::vector<Facts> t_facts;
  t_facts.reserve(txns.size());
  for (const auto& t : txns) t_facts.push_back(line_facts(*t));
  // Twin lines carry different markers, so each finds its own voucher.
  const std::vector<VoucherMark> marks = marks_of(st, entries);

  // Amounts compare by value: 100.00 and 100 are one key.
  std::unordered_map<QString, std::unordered_map<Decimal, std::vector<std::size_t>>> by_amount;
  // Holds positions in entry order, so a line is compared only with entries of its own direction
  // and amount.
  for (std::size_t j = 0; j < entries.size(); ++j) by_amount[entries[j]->direction][entries[j]->amount].push_back(j);

  // Filled on first use, since many entries may never share an amount with a line.
  std::vector<std::optional<Facts>> e_facts(entries.size());
  std::vector<Pair> pairs;
  // Counts the candidates that pass every filter below, for lines and for entries; the status step
  // uses them to tell a sole candidate from a choice among several.
  std::vector<int> cand_t(txns.size(), 0);
  std::vector<int> cand_e(entries.size(), 0);

  for (std::size_t i = 0; i < txns.size(); ++i) {
    const StatementTxn& t = *txns[i];
    if (t.origin == u"gap") continue;
    const auto side = by_amount.find(t.direction());
    if (side == by_amount.end()) continue;
    const auto same = side->second.find(t.amount());
    if (same == side->second.end()) continue;
    for (std::size_t j : same->second) {
      const BookEntry& e = *entries[j];
      const VoucherMark& mark = marks[j];
      // A mark that names lines of this statement owns only those lines. A mark that names none
      // can still own the line if read_otherwise recognises its key; an unmarked entry is never
      // own.
      const bool own = mark.marked && (mark.lines.empty() ? line_marks::read_otherwise(t, e) : mark.lines.count(i) > 0);
      // Korvane's voucher stands for the line it was posted for, never for
      // another line of the same date and amount.
      if (mark.marked && !own) continue;
      if (e.bankers_date) {
        // A banker's date replaces the configured window: a line of the 10th accepts one from the
        // 7th to the 13th.
        if (std::llabs(t.date.daysTo(*e.bankers_date)) > 3) continue;
      } else {
        const qint64 delta = t.date.daysTo(e.date);
        // A positive delta means the entry is dated after the line. With the defaults of 15 and 5,
        // a line of the 20th accepts entries from the 5th to the 25th; an own voucher is let in
        // from outside the window too.
        const bool in_window = -cfg.days_before <= delta && delta <= cfg.days_after;
        if (!in_window && !own) continue;
      }
      if (!e_facts[j]) e_facts[j] = entry_facts(e);
      auto [points, reason] = score_of(t, own, t_facts[i].refs, t_facts[i].words, e, *e_facts[j]);
      if (e.bankers_date) points += 30;
      const bool ref_hit = reason.contains(u"ref ") || reason.contains(u"Korvane");
      pairs.push_back({points, i, j, std::move(reason), ref_hit});
      ++cand_t[i];
      ++cand_e[j];
    }
  }

  // Pairs were built in line order, then entry order, and a stable sort keeps that order among
  // equal scores, so the result is the same on each run.
  std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.score > b.score; });

  ReconResult result;
  // Row i belongs to line i throughout. The pair loop fills the rows it assigns and the loop after
  // it fills the rest.
  result.matches.resize(txns.size());
  std::vector<bool> used_t(txns.size(), false);
  std::vector<bool> used_e(entries.size(), false);
  for (const Pair& p : pairs) {
    // An assignment is never undone: a line that loses its best entry to a stronger pair can still
    // take a lower one further down.
    if (used_t[p.line] || used_e[p.entry]) continue;
    used_t[p.line] = used_e[p.entry] = true;
    Match& row = result.matches[p.line];
    row.txn = txns[p.line];
    row.entry = entries[p.entry];
    row.score = p.score;
    row.reason = p.reason;
    // The counts date from before any assignment. Two lines and two entries of 500 in the same
    // window, without references, all count 2, so both pairs are PROBABLE unless the settings
    // accept them; taking one pair does not make the other certain.
    if (row.entry->bankers_date) {
      row.status = ALREADY_RECONCILED;
    } else if (p.ref_hit || (cand_t[p.line] == 1 && cand_e[p.entry] == 1)) {
      row.status = MATCHED;
    } else if (cfg.accept_probable) {
      row.status = MATCHED;
      row.reason += QStringLiteral("; accepted (probable)");
    } else {
      row.status = PROBABLE;
    }
  }

  // Lines without an entry: gaps and doubtful lines go straight to review, and only the remaining
  // ones reach the posting rules.
  std::vector<std::size_t> pending;
  for (std::size_t i = 0; i < txns.size(); ++i) {
    if (used_t[i]) continue;
    Match& row = result.matches[i];
    row.txn = txns[i];
    const StatementTxn& t = *txns[i];
    if (t.origin == u"gap") {
      row.status = REVIEW;
      row.post = false;
      row.reason = QStringLiteral("missing line - add its details from the PDF");
    } else if (const auto doubt = doubt_reason(t)) {
      row.status = REVIEW;
      row.reason = *doubt;
    } else {
      pending.push_back(i);
    }
  }
  RuleFaults faults;
  rule_step(result.matches, pending, cfg, faults);
  result.problems = faults.problems;

  std::optional<QDate> lo;
  std::optional<QDate> hi = st.period_to;
  // The first and last lines stand for the earliest and latest dates, so the lines must be in date
  // order. The upper limit is the later of the period end and the last line; with neither, no
  // uncleared entries are listed.
  if (!txns.empty()) {
    lo = txns.front()->date;
    if (!hi || *hi < txns.back()->date) hi = txns.back()->date;
  }
  if (hi) {
    // With the default of 15 days the lower limit is 60 days before the first line, so a first
    // line of 1 June reaches back to 2 April. A statement without lines has no lower limit.
    const std::optional<QDate> earliest =
        lo ? std::optional<QDate>(lo->addDays(-4LL * cfg.days_before)) : std::nullopt;
    for (std::size_t j = 0; j < entries.size(); ++j) {
      const BookEntry& e = *entries[j];
      if (used_e[j] || e.bankers_date || e.date > *hi) continue;
      if (earliest && e.date < *earliest) continue;
      result.uncleared.push_back(entries[j]);
    }
    std::stable_sort(result.uncleared.begin(), result.uncleared.end(),
                     [](const auto& a, const auto& b) { return a->date < b->date; });
  }

  // Must follow the rule step, because it reads the final statuses. Starting from a closing
  // balance of 10,000, an uncleared receipt of 2,000 and payment of 500 give 11,500; a new or
  // review line crediting 300 is not in the books yet, so 11,200 is expected. Probable matches
  // count as already in the books.
  if (st.closing_balance) {
    Decimal expected = *st.closing_balance;
    for (const auto& e : result.uncleared) {
      if (e->direction == u"in") expected += e->amount;
      else if (e->direction == u"out") expected -= e->amount;
    }
    for (const Match& row : result.matches) {
      if (row.status != NEW_VOUCHER && row.status != REVIEW) continue;
      expected -= row.txn->credit;
      expected += row.txn->debit;
    }
    result.book_balance_expected = expected;
  }
  return result;
}

}  // namespace zel::reconcile
