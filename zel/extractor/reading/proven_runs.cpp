#include "zel/extractor/reading/proven_runs.h"

#include <algorithm>
#include <optional>

#include "zel/checks/validate.h"
#include "zel/extractor/lines/balances.h"

namespace zel::extractor {

namespace {

using models::Statement;
using models::StatementTxn;
using Lines = std::vector<std::shared_ptr<StatementTxn>>;

const QString TAKEN_REMARK = QStringLiteral("; read from another clean-up attempt (checks with the balances)");
const QString RESULT_WARNING =
    QStringLiteral(" scanned line(s) read from another clean-up attempt and now check out with the balances.");

// A round takes what the balances of the round before prove; each round
// leaves fewer failing lines, so few are ever needed.
constexpr int MOST_ROUNDS = 8;

// False when the line's amount was not read, or its side not told.
bool amount_read(const StatementTxn& t) {
  for (const char* marker : {validate::AMOUNT_NOT_READ, validate::AMOUNT_NOT_READ_LOWER, "amount missing",
                             validate::DIRECTION_UNKNOWN})
    if (t.note.contains(QLatin1String(marker))) return false;
  return true;
}

double middle(const models::Box& box) { return (box.top + box.bottom) / 2; }

// The boxes of a poor scan's lines overlap their neighbours': two readings
// stand in one place when the middle of each lies inside the other.
bool same_place(const StatementTxn& a, const StatementTxn& b) {
  if (a.page != b.page || !a.bbox || !b.bbox) return false;
  const auto inside = [](const models::Box& box, const models::Box& in) {
    return in.top <= middle(box) && middle(box) <= in.bottom;
  };
  return inside(*a.bbox, *b.bbox) && inside(*b.bbox, *a.bbox);
}

// Two readings of one printed line: on the same page, in the same place, with
// the same date and amounts.
bool read_alike(const StatementTxn& a, const StatementTxn& b) {
  return same_place(a, b) && a.date == b.date && a.debit == b.debit && a.credit == b.credit;
}

// a stands above b on the page, or on a page before it.
bool above(const StatementTxn& a, const StatementTxn& b) {
  if (a.page != b.page) return a.page < b.page;
  return a.bbox && b.bbox && middle(*a.bbox) < middle(*b.bbox);
}

bool same_line(const StatementTxn& a, const StatementTxn& b) { return read_alike(a, b) && a.balance == b.balance; }

// The same figures read for every line, wherever they stand.
bool same_run(const Lines& a, const Lines& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x->page == y->page && x->date == y->date && x->debit == y->debit && x->credit == y->credit &&
           x->balance == y->balance;
  });
}

// Whether a kept line is one the runs end at: it checks out, and its balance
// rests on a balance read above it. The first line checks out against an
// opening that may have been taken from it, so it stands only when the line
// below it checks out too.
bool stands(const Lines& lines, std::size_t i) {
  if (!_proven(*lines[i])) return false;
  return i > 0 || lines.size() == 1 || _proven(*lines[1]);
}

std::optional<std::size_t> find_line(const Lines& lines, const StatementTxn& t, std::size_t from = 0) {
  for (std::size_t i = from; i < lines.size(); ++i)
    if (same_line(*lines[i], t)) return i;
  return std::nullopt;
}

// The lines run through from `before` check out line by line and lead to
// `after`'s balance; a line without a balance is proven by the line below it.
bool checks_out(Decimal before, const Lines& run, const StatementTxn& after) {
  for (std::size_t i = 0; i < run.size(); ++i) {
    const StatementTxn& t = *run[i];
    if (!amount_read(t)) return false;
    before = before + t.credit - t.debit;
    if (t.balance) {
      if (*t.balance != before) return false;
    } else if (i + 1 < run.size() && !run[i + 1]->balance) {
      return false;
    }
  }
  return amount_read(after) && after.balance && before + after.credit - after.debit == *after.balance;
}

// A run of kept lines, [from, to), that fails the check, with the line that
// stands after it at `to`.
struct Run {
  std::size_t from = 0;
  std::size_t to = 0;
};

std::vector<Run> failing_runs(const Lines& lines) {
  std::vector<Run> runs;
  std::size_t from = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!stands(lines, i)) continue;
    const bool fails = std::any_of(lines.begin() + std::ptrdiff_t(from), lines.begin() + std::ptrdiff_t(i),
                                   [](const auto& t) { return !_proven(*t); });
    if (fails) runs.push_back(Run{from, i});
    from = i + 1;
  }
  return runs;
}

// An attempt's line dated otherwise than the kept line in its place: one of
// the two dates is misread, and the balances cannot tell which.
bool dates_differ(const Lines& found, const Lines& now) {
  return std::any_of(found.begin(), found.end(), [&](const auto& t) {
    return std::any_of(now.begin(), now.end(), [&](const auto& k) {
      return same_place(*k, *t) && k->date != t->date;
    });
  });
}

// What an attempt offers for a run: its lines there, and its opening where
// the run is the statement's start.
struct Offer {
  Lines lines;
  std::optional<Decimal> opening;
};

std::optional<Offer> offer(const Statement& kept, const Run& run, const Statement& other) {
  const Lines& mine = kept.txns;
  const Lines& theirs = other.txns;
  std::size_t first = 0;
  Decimal before;
  if (run.from > 0) {
    const std::optional<std::size_t> upper = find_line(theirs, *mine[run.from - 1]);
    if (!upper) return std::nullopt;
    first = *upper + 1;
    before = *mine[run.from - 1]->balance;
  } else {
    if (theirs.empty() || !other.opening_balance || !read_alike(*theirs.front(), *mine.front())) return std::nullopt;
    before = *other.opening_balance;
  }
  const std::optional<std::size_t> below = find_line(theirs, *mine[run.to], first);
  if (!below || *below == first) return std::nullopt;
  Offer found{Lines(theirs.begin() + std::ptrdiff_t(first), theirs.begin() + std::ptrdiff_t(*below)),
              run.from == 0 ? other.opening_balance : std::nullopt};
  const Lines now(mine.begin() + std::ptrdiff_t(run.from), mine.begin() + std::ptrdiff_t(run.to));
  // The lines must stand in order between the two kept lines the run lies between.
  bool in_place = true;
  const StatementTxn* last = run.from > 0 ? mine[run.from - 1].get() : nullptr;
  for (const auto& t : found.lines) {
    in_place = in_place && (!last || above(*last, *t));
    last = t.get();
  }
  in_place = in_place && above(*last, *mine[run.to]);
  if (!in_place || same_run(found.lines, now) || dates_differ(found.lines, now) ||
      !checks_out(before, found.lines, *mine[run.to]))
    return std::nullopt;
  return found;
}

// The one run the attempts offer, or none where they offer different ones.
std::optional<Offer> agreed_offer(const Statement& kept, const Run& run,
                                  const std::vector<const Statement*>& others) {
  std::optional<Offer> agreed;
  for (const Statement* other : others) {
    std::optional<Offer> found = offer(kept, run, *other);
    if (!found) continue;
    if (agreed && (!same_run(agreed->lines, found->lines) || agreed->opening != found->opening)) return std::nullopt;
    if (!agreed) agreed = std::move(found);
  }
  return agreed;
}

// One round over the kept lines; whether it took any.
bool take_round(Statement& kept, const std::vector<const Statement*>& others) {
  const std::vector<Run> runs = failing_runs(kept.txns);
  bool taken = false;
  // From the last run up, so that the runs above keep their places.
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    const std::optional<Offer> found = agreed_offer(kept, *run, others);
    if (!found) continue;
    Lines lines;
    for (const auto& t : found->lines) {
      auto copy = std::make_shared<StatementTxn>(*t);
      copy->note = copy->note.isEmpty() ? TAKEN_REMARK.mid(2) : copy->note + TAKEN_REMARK;
      lines.push_back(std::move(copy));
    }
    kept.txns.erase(kept.txns.begin() + std::ptrdiff_t(run->from), kept.txns.begin() + std::ptrdiff_t(run->to));
    kept.txns.insert(kept.txns.begin() + std::ptrdiff_t(run->from), lines.begin(), lines.end());
    if (found->opening) kept.opening_balance = found->opening;
    taken = true;
  }
  if (!taken) return false;
  for (std::size_t i = 0; i < kept.txns.size(); ++i) kept.txns[i]->idx = int(i) + 1;
  _check_balances_again(kept);
  return true;
}

}  // namespace

bool _proven(const StatementTxn& t) {
  return t.balance_ok == true && !t.note.contains(QLatin1String(validate::AMOUNT_NOT_READ));
}

int _take_proven_runs(Statement& kept, const std::vector<const Statement*>& others) {
  for (int round = 0; round < MOST_ROUNDS; ++round)
    if (!take_round(kept, others)) break;
  // A line taken in one round may be taken again, better read, in the next.
  const int taken = int(std::count_if(kept.txns.begin(), kept.txns.end(),
                                      [](const auto& t) { return t->note.contains(TAKEN_REMARK.mid(2)); }));
  if (taken > 0) kept.warnings << QString::number(taken) + RESULT_WARNING;
  return taken;
}

}  // namespace zel::extractor
