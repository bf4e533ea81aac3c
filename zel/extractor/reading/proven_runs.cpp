#include "zel/extractor/reading/proven_runs.h"

#include <algorithm>
#include <optional>

#include "zel/checks/validate.h"
#include "zel/extractor/lines/balances.h"
#include "zel/extractor/lines/skipped_rows.h"

namespace zel::extractor {

namespace {

using models::Statement;
using models::StatementTxn;
using Lines = std::vector<std::shared_ptr<StatementTxn>>;

const QString TAKEN_REMARK = QStringLiteral("; read from another clean-up attempt (checks with the balances)");
const QString RESULT_WARNING =
    QStringLiteral(" scanned line(s) read from another clean-up attempt and now check out with the balances.");
// A line taken from the PDF's own text under a page's picture, where the page
// was read by OCR in its place.
const QString LAYER_REMARK =
    QStringLiteral("; read from the PDF's own text under the page's picture (checks with the balances)");
const QString LAYER_WARNING = QStringLiteral(
    " scanned line(s) read from the PDF's own text under the page's picture, where OCR misread them, and now check "
    "out with the balances.");

// A round takes what the balances of the round before prove; each round
// leaves fewer failing lines, so few are ever needed.
constexpr int MOST_ROUNDS = 8;

// Two readings of one printed line: on the same page, in the same place, with
// the same date and amounts.
bool read_alike(const StatementTxn& a, const StatementTxn& b) {
  return _same_place(a, b) && a.date == b.date && a.debit == b.debit && a.credit == b.credit;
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

// Another reading's line standing for the kept line t: read the same, or read
// alike without a balance (loose then set). The kept balance is what the
// runs are proven from.
std::optional<std::size_t> find_standing_for(const Lines& lines, const StatementTxn& t, std::size_t from,
                                             bool& loose) {
  if (const std::optional<std::size_t> same = find_line(lines, t, from)) return same;
  for (std::size_t i = from; i < lines.size(); ++i)
    if (!lines[i]->balance && read_alike(*lines[i], t)) {
      loose = true;
      return i;
    }
  return std::nullopt;
}

// The lines run through from `before` check out line by line and lead to
// `after`'s balance; a line without a balance is proven by the line below it.
bool checks_out(Decimal before, const Lines& run, const StatementTxn& after) {
  for (std::size_t i = 0; i < run.size(); ++i) {
    const StatementTxn& t = *run[i];
    if (!_amount_read(t)) return false;
    before = before + t.credit - t.debit;
    if (t.balance) {
      if (*t.balance != before) return false;
    } else if (i + 1 < run.size() && !run[i + 1]->balance) {
      return false;
    }
  }
  return _amount_read(after) && after.balance && before + after.credit - after.debit == *after.balance;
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
      return _same_place(*k, *t) && k->date != t->date;
    });
  });
}

// What an attempt offers for a run: its lines there, its opening where the
// run is the statement's start, and where the statement's tail is offered,
// the end of the kept lines it stands in place of.
struct Offer {
  Lines lines;
  std::optional<Decimal> opening;
  std::optional<std::size_t> tail_to;
};

std::optional<Offer> offer(const Statement& kept, const Run& run, const Statement& other) {
  const Lines& mine = kept.txns;
  const Lines& theirs = other.txns;
  std::size_t first = 0;
  Decimal before;
  bool loose = false;
  if (run.from > 0) {
    const std::optional<std::size_t> upper = find_standing_for(theirs, *mine[run.from - 1], 0, loose);
    if (!upper) return std::nullopt;
    first = *upper + 1;
    before = *mine[run.from - 1]->balance;
  } else {
    if (theirs.empty() || !other.opening_balance || !read_alike(*theirs.front(), *mine.front())) return std::nullopt;
    before = *other.opening_balance;
  }
  const std::optional<std::size_t> below = find_standing_for(theirs, *mine[run.to], first, loose);
  if (!below || *below == first) return std::nullopt;
  Offer found{Lines(theirs.begin() + std::ptrdiff_t(first), theirs.begin() + std::ptrdiff_t(*below)),
              run.from == 0 ? other.opening_balance : std::nullopt};
  // Between lines the other reading read without their balances, each line
  // offered must prove itself by its own.
  if (loose && std::any_of(found.lines.begin(), found.lines.end(), [](const auto& t) { return !t->balance; }))
    return std::nullopt;
  const Lines now(mine.begin() + std::ptrdiff_t(run.from), mine.begin() + std::ptrdiff_t(run.to));
  // The lines must stand in order between the two kept lines the run lies between.
  bool in_place = true;
  const StatementTxn* last = run.from > 0 ? mine[run.from - 1].get() : nullptr;
  for (const auto& t : found.lines) {
    in_place = in_place && (!last || _stands_above(*last, *t));
    last = t.get();
  }
  in_place = in_place && _stands_above(*last, *mine[run.to]);
  if (!in_place || same_run(found.lines, now) || dates_differ(found.lines, now) ||
      !checks_out(before, found.lines, *mine[run.to]))
    return std::nullopt;
  return found;
}

// The kept line after which the statement's tail begins: the last that stands.
std::optional<std::size_t> last_standing(const Lines& lines) {
  for (std::size_t i = lines.size(); i-- > 0;)
    if (stands(lines, i)) return i;
  return std::nullopt;
}

// What an attempt offers for the statement's tail, the kept lines after the
// last that stands at `last`: its lines below the same line, as far as each
// checks out from the line above by an amount and a balance it read. No line
// below proves them, so each must prove itself. They stand in place of the
// kept lines down to the last one not below them.
std::optional<Offer> tail_offer(const Statement& kept, std::size_t last, const Statement& other) {
  const Lines& mine = kept.txns;
  const Lines& theirs = other.txns;
  bool loose = false;  // each line of the tail proves itself anyway
  const std::optional<std::size_t> upper = find_standing_for(theirs, *mine[last], 0, loose);
  if (!upper) return std::nullopt;
  Offer found;
  Decimal before = *mine[last]->balance;
  const StatementTxn* line_above = mine[last].get();
  for (std::size_t i = *upper + 1; i < theirs.size(); ++i) {
    const StatementTxn& t = *theirs[i];
    if (!_amount_read(t) || !t.balance || before + t.credit - t.debit != *t.balance || !_stands_above(*line_above, t))
      break;
    before = *t.balance;
    line_above = &t;
    found.lines.push_back(theirs[i]);
  }
  if (found.lines.empty()) return std::nullopt;
  std::size_t to = last + 1;
  while (to < mine.size() && (_same_place(*line_above, *mine[to]) || !_stands_above(*line_above, *mine[to]))) ++to;
  found.tail_to = to;
  if (dates_differ(found.lines, Lines(mine.begin() + std::ptrdiff_t(last) + 1, mine.end()))) return std::nullopt;
  return found;
}

// The one run the attempts offer, or none where they offer different ones.
template <typename OfferOf>
std::optional<Offer> agreed_offer(const std::vector<const Statement*>& others, OfferOf offer_of) {
  std::optional<Offer> agreed;
  for (const Statement* other : others) {
    std::optional<Offer> found = offer_of(*other);
    if (!found) continue;
    if (agreed && (!same_run(agreed->lines, found->lines) || agreed->opening != found->opening)) return std::nullopt;
    if (!agreed) agreed = std::move(found);
  }
  return agreed;
}

// Puts the offered lines, noted, in place of the kept lines [from, to).
void take(Statement& kept, std::size_t from, std::size_t to, const Offer& found) {
  Lines lines;
  for (const auto& t : found.lines) {
    auto copy = std::make_shared<StatementTxn>(*t);
    const QString& remark = t->source == QLatin1String("text") ? LAYER_REMARK : TAKEN_REMARK;
    copy->note = copy->note->isEmpty() ? remark.mid(2) : copy->note + remark;
    lines.push_back(std::move(copy));
  }
  kept.txns.erase(kept.txns.begin() + std::ptrdiff_t(from), kept.txns.begin() + std::ptrdiff_t(to));
  kept.txns.insert(kept.txns.begin() + std::ptrdiff_t(from), lines.begin(), lines.end());
  if (found.opening) kept.opening_balance = found.opening;
}

// One round over the kept lines; whether it took any.
bool take_round(Statement& kept, const std::vector<const Statement*>& others) {
  const std::vector<Run> runs = failing_runs(kept.txns);
  bool taken = false;
  // The tail first, then from the last run up, so that the runs above keep their places.
  if (const std::optional<std::size_t> last = last_standing(kept.txns)) {
    const std::optional<Offer> found =
        agreed_offer(others, [&](const Statement& other) { return tail_offer(kept, *last, other); });
    if (found) {
      take(kept, *last + 1, *found->tail_to, *found);
      taken = true;
    }
  }
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    const std::optional<Offer> found =
        agreed_offer(others, [&](const Statement& other) { return offer(kept, *run, other); });
    if (!found) continue;
    take(kept, run->from, run->to, *found);
    taken = true;
  }
  if (!taken) return false;
  for (std::size_t i = 0; i < kept.txns.size(); ++i) kept.txns[i]->idx = int(i) + 1;
  _forget_filled_rows(kept);
  _check_balances_again(kept);
  return true;
}

}  // namespace

bool _proven(const StatementTxn& t) {
  return t.balance_ok == true && !t.note->contains(QLatin1String(validate::AMOUNT_NOT_READ));
}

int _take_proven_runs(Statement& kept, const std::vector<const Statement*>& others) {
  for (int round = 0; round < MOST_ROUNDS; ++round)
    if (!take_round(kept, others)) break;
  // A line taken in one round may be taken again, better read, in the next.
  const auto count_noted = [&kept](const QString& remark) {
    return int(std::count_if(kept.txns.begin(), kept.txns.end(),
                             [&remark](const auto& t) { return t->note->contains(remark.mid(2)); }));
  };
  const int from_attempts = count_noted(TAKEN_REMARK), from_layer = count_noted(LAYER_REMARK);
  if (from_attempts > 0) kept.warnings << QString::number(from_attempts) + RESULT_WARNING;
  if (from_layer > 0) kept.warnings << QString::number(from_layer) + LAYER_WARNING;
  return from_attempts + from_layer;
}

}  // namespace zel::extractor
