#include "zel/checks/gaps.h"

#include <algorithm>

#include "zel/checks/period_skips.h"
#include "zel/checks/swapped_lines.h"
#include "zel/checks/validate.h"
#include "zel/errors.h"

namespace zel::gaps {

using models::Statement;
using models::StatementTxn;

const Decimal TOL = *Decimal::parse("0.02");

bool is_gap(const StatementTxn& t) { return t.origin == QLatin1String("gap"); }

QString read_from(const Statement& st) {
  const bool sheet = std::any_of(st.txns.begin(), st.txns.end(),
                                 [](const Line& t) { return t->source == QLatin1String("sheet"); });
  return sheet ? QStringLiteral("the file") : QStringLiteral("the PDF");
}

bool unsure(const StatementTxn& t) {
  for (const char* marker : {"OCR unsure", "AMOUNT NOT READ", "amount not read", "direction unknown"})
    if (t.note->contains(QLatin1String(marker))) return true;
  return false;
}

namespace {

std::optional<int> as_int(const nlohmann::ordered_json& value) {
  if (value.is_number_integer()) {
    const auto v = value.get<long long>();
    if (v >= INT_MIN && v <= INT_MAX) return static_cast<int>(v);
    return std::nullopt;
  }
  if (value.is_string()) {
    const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
    bool ok = false;
    const int v = text.toInt(&ok);
    if (ok) return v;
  }
  return std::nullopt;
}

struct Found {
  std::size_t position;
  Line line;
};

// A line standing for what the balances show was not read, dated and placed
// on the page of `at`.
std::shared_ptr<StatementTxn> placeholder(const StatementTxn& at, const Decimal& difference, const Decimal& balance,
                                          int id) {
  auto gap = std::make_shared<StatementTxn>();
  gap->date = at.date;
  gap->narration = QString::fromLatin1(GAP_NARRATION);
  (difference.is_negative() ? gap->debit : gap->credit) = difference.abs();
  gap->balance = balance;
  gap->page = at.page;
  gap->source = QStringLiteral("gap");
  gap->idx = id;
  gap->origin = QStringLiteral("gap");
  return gap;
}

Line gap_line(const StatementTxn& following, const Decimal& difference, const Decimal& balance, int id,
              const StatementTxn* preceding, const QString& read_from) {
  auto gap = placeholder(following, difference, balance, id);
  if (preceding) gap->date = preceding->date;
  if (read_from != QLatin1String("the PDF")) gap->narration = QStringLiteral("MISSING LINE - not read from ") + read_from;
  const bool withdrawal = difference.is_negative();
  if (following.bbox) {
    const auto& f = *following.bbox;
    double top = f.top - 14;
    if (preceding && preceding->bbox && preceding->page == following.page) top = preceding->bbox->bottom;
    gap->bbox = models::Box{f.x0, top, f.x1, std::max(f.top, top + 8)};
  }
  gap->note = QStringLiteral("Balance shows a %1 of %2 here that was not read - add its details from %3")
                  .arg(withdrawal ? QStringLiteral("withdrawal") : QStringLiteral("deposit"),
                       validate::money(difference.abs()), read_from);
  return gap;
}

bool corrected(const StatementTxn& t) { return t.note->contains(QLatin1String(validate::CORRECTED_BY_YOU)); }

// How far the line as first read stood from the balance before it; none when
// that reading had no balance or does not read.
std::optional<Decimal> first_reading_difference(const StatementTxn& t, const Decimal& prev) {
  const std::optional<nlohmann::ordered_json> first = t.raw.get(FIRST_READING);
  if (!first || !first->is_object()) return std::nullopt;
  const auto amount = [&first](const char* key) -> std::optional<Decimal> {
    const auto it = first->find(key);
    if (it == first->end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
    return Decimal::parse(it->get<std::string>());
  };
  const auto debit = amount("debit"), credit = amount("credit"), balance = amount("balance");
  if (!debit || !credit || !balance) return std::nullopt;
  return *balance - (prev + *credit - *debit);
}

// A gap is what the printed balances show. Before a line the user corrected it
// stands only where the line's first reading shows the very same gap: a
// mistyped correction is the line's own fault, never a line the bank left out.
bool printed_gap(const StatementTxn& t, const Decimal& prev, const Decimal& difference) {
  if (!corrected(t)) return true;
  const auto first = first_reading_difference(t, prev);
  return first && (*first - difference).abs() < TOL;
}

// The placeholder for lines missing after the last line read, up to the
// printed closing balance.
Line end_gap_line(const StatementTxn& last, const Decimal& difference, const Decimal& closing, int id) {
  auto gap = placeholder(last, difference, closing, id);
  const bool withdrawal = difference.is_negative();
  if (last.bbox) {
    const auto& l = *last.bbox;
    gap->bbox = models::Box{l.x0, l.bottom, l.x1, l.bottom + 8};
  }
  gap->note = QStringLiteral("The printed closing balance shows a %1 of %2 after the last line read - add the "
                             "missing line(s) from the PDF")
                  .arg(withdrawal ? QStringLiteral("withdrawal") : QStringLiteral("deposit"),
                       validate::money(difference.abs()));
  return gap;
}

// The sums of the read lines' withdrawals and deposits.
std::pair<Decimal, Decimal> read_totals(const std::vector<Line>& lines) {
  Decimal debits, credits;
  for (const Line& t : lines) {
    debits += t->debit;
    credits += t->credit;
  }
  return {debits, credits};
}

// A scan's line whose printed balance repeats the one before it, though it
// carries an amount: a gap there would be an In and an Out of the same amount,
// together moving nothing. The balances prove no missing line then (the line
// is a misread or a line read twice); only printed totals still short of the
// gap's direction by its amount do.
bool cancels_own_line(const StatementTxn& t, const Decimal& difference, const models::PrintedFigures& printed,
                      const std::pair<Decimal, Decimal>& totals) {
  if (t.source != QLatin1String("ocr") || (t.credit - t.debit + difference).abs() >= TOL) return false;
  const bool deposit = !difference.is_negative();
  const std::optional<Decimal>& printed_total = deposit ? printed.credits : printed.debits;
  const Decimal& read_total = deposit ? totals.second : totals.first;
  return !(printed_total && read_total + difference.abs() <= *printed_total + TOL);
}

bool unread_after(const Statement& st, const StatementTxn& last) {
  return std::any_of(st.pages_unread.begin(), st.pages_unread.end(), [&last](int page) { return page > last.page; });
}

}  // namespace

std::set<int> dismissed_ids(const nlohmann::ordered_json& dismissed) {
  std::set<int> ids;
  if (dismissed.is_null()) return ids;
  if (!dismissed.is_array()) throw ValueError(QStringLiteral("dismissed ids must be a list"));
  for (const auto& value : dismissed) {
    const auto id = as_int(value);
    if (!id) throw ValueError(QStringLiteral("dismissed id is not a whole number: %1").arg(QString::fromStdString(value.dump())));
    ids.insert(*id);
  }
  return ids;
}

std::vector<Line> insert_gaps(Statement& st, const nlohmann::ordered_json& dismissed) {
  return insert_gaps(st, dismissed_ids(dismissed));
}

std::vector<Line> insert_gaps(Statement& st, const std::set<int>& dismissed) {
  // The lines are walked where they stand rather than from a copy, which
  // would be alive beside them while the checks add theirs.
  std::erase_if(st.txns, [](const Line& t) { return is_gap(*t); });
  const std::vector<Line>& lines = st.txns;
  const bool any_balance = std::any_of(lines.begin(), lines.end(), [](const Line& t) { return t->balance.has_value(); });
  if (!any_balance) {
    validate::validate(st);
    return {};
  }

  std::vector<Found> found;
  const QString source = read_from(st);
  const std::pair<Decimal, Decimal> totals = read_totals(lines);
  std::optional<Decimal> prev = st.printed_opening ? st.printed_opening : st.opening_balance;
  const StatementTxn& first = *lines.front();
  if (st.printed_opening && first.balance) {
    const Decimal implied = *first.balance - first.credit + first.debit;
    const Decimal difference = implied - *st.printed_opening;
    if (difference.abs() >= TOL) {
      if (!dismissed.count(GAP_BASE)) found.push_back({0, gap_line(first, difference, implied, GAP_BASE, nullptr, source)});
      prev = implied;
    }
  }
  // Where the statement itself skips a stretch of time, no line went unread.
  const std::set<const StatementTxn*> skipped = validate::skipped_to(lines, st.pages_unread);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const StatementTxn& t = *lines[k];
    if (!t.balance) {
      if (prev) prev = *prev + t.credit - t.debit;
      continue;
    }
    // Two lines printed in swapped order miss nothing: the balance runs on
    // from the first, the bank's later one.
    if (prev && validate::printed_swapped(*prev, lines, k)) {
      prev = t.balance;
      ++k;
      continue;
    }
    if (prev && !unsure(t) && t.origin != QLatin1String("added") && !skipped.count(&t)) {
      const Decimal difference = *t.balance - (*prev + t.credit - t.debit);
      if (difference.abs() >= TOL && printed_gap(t, *prev, difference) &&
          !cancels_own_line(t, difference, st.printed, totals)) {
        // The gap is there only when the next balance printed follows on from
        // this line's: otherwise this balance may be the misread one, and a
        // placeholder would make a wrong line check out.
        bool isolated = true;
        Decimal running = *t.balance;
        for (std::size_t j = k + 1; j < lines.size(); ++j) {
          const StatementTxn& next = *lines[j];
          running = running + next.credit - next.debit;
          if (!next.balance) continue;
          isolated = (running - *next.balance).abs() < TOL;
          break;
        }
        const int id = GAP_BASE + t.idx;
        if (isolated && !dismissed.count(id))
          found.push_back(
              {k, gap_line(t, difference, *prev + difference, id, k ? lines[k - 1].get() : nullptr, source)});
      }
    }
    prev = t.balance;
  }

  // Lines after the last one read: the printed closing balance is not where
  // the lines end, and a page after the last line's gave no line. With every
  // page read, the printed figure is what disagrees, and its comparison says so.
  if (st.printed.closing && prev && unread_after(st, *lines.back())) {
    const Decimal difference = *st.printed.closing - *prev;
    const StatementTxn& last = *lines.back();
    const int id = GAP_BASE + last.idx + 1;
    if (difference.abs() >= TOL && !dismissed.count(id))
      found.push_back({lines.size(), end_gap_line(last, difference, *st.printed.closing, id)});
  }
  for (auto it = found.rbegin(); it != found.rend(); ++it)
    st.txns.insert(st.txns.begin() + static_cast<std::ptrdiff_t>(it->position), it->line);
  validate::validate(st);
  std::vector<Line> placed;
  for (const Found& f : found) placed.push_back(f.line);
  return placed;
}

Line add_line(Statement& st, std::optional<int> before_idx, const QDate& date, const QString& narration,
              const QString& ref, const Decimal& debit, const Decimal& credit, const std::optional<Decimal>& balance,
              int line_id) {
  auto line = std::make_shared<StatementTxn>();
  line->date = date;
  line->narration = narration;
  line->ref = ref;
  line->debit = debit;
  line->credit = credit;
  line->balance = balance;
  line->source = QStringLiteral("added");
  line->idx = line_id;
  line->origin = QStringLiteral("added");
  line->note = QString::fromLatin1(ADDED_NOTE);
  line->raw.set_text("narration", narration.toStdString());
  line->raw.set("_added", true);
  auto position = st.txns.end();
  if (before_idx) {
    position = std::find_if(st.txns.begin(), st.txns.end(),
                            [&](const Line& t) { return t->idx == *before_idx && !is_gap(*t); });
  }
  st.txns.insert(position, line);
  return line;
}

namespace {

std::optional<Decimal> decimal_of(const nlohmann::ordered_json& value) {
  if (value.is_number_integer()) return Decimal(value.get<long long>());
  if (value.is_string()) return Decimal::parse(value.get<std::string>());
  return std::nullopt;
}

// Reads one draft record; none when a required value is missing or unreadable.
bool apply_record(Statement& st, const nlohmann::ordered_json& r) {
  if (!r.is_object()) return false;
  const auto text = [&r](const char* key) -> std::optional<QString> {
    if (!r.contains(key) || !r[key].is_string()) return std::nullopt;
    return QString::fromStdString(r[key].get<std::string>());
  };
  const auto date_text = text("date");
  const auto narration = text("narration");
  if (!date_text || !narration || !r.contains("debit") || !r.contains("credit") || !r.contains("id")) return false;
  const QDate date = QDate::fromString(date_text->trimmed(), QStringLiteral("d-M-yyyy"));
  const auto debit = decimal_of(r["debit"]);
  const auto credit = decimal_of(r["credit"]);
  const auto id = as_int(r["id"]);
  if (!date.isValid() || !debit || !credit || !id) return false;
  std::optional<Decimal> balance;
  if (r.contains("balance") && !r["balance"].is_null() && r["balance"] != "") {
    balance = decimal_of(r["balance"]);
    if (!balance) return false;
  }
  std::optional<int> before;
  if (r.contains("before") && r["before"].is_number_integer()) before = as_int(r["before"]);
  add_line(st, before, date, *narration, text("ref").value_or(QString()), *debit, *credit, balance, *id);
  return true;
}

}  // namespace

int apply_added(Statement& st, const nlohmann::ordered_json& added, const nlohmann::ordered_json& dismissed) {
  const std::set<int> dismissed_set = dismissed_ids(dismissed);
  std::vector<Line> read_lines;
  for (const auto& t : st.txns)
    if (!is_gap(*t) && t->origin != QLatin1String("added")) read_lines.push_back(t);
  st.txns = read_lines;
  int count = 0;
  if (added.is_array())
    for (const auto& record : added)
      if (apply_record(st, record)) ++count;
  insert_gaps(st, dismissed_set);
  return count;
}

std::optional<int> next_pdf_idx(const Statement& st, const StatementTxn* t) {
  bool passed = false;
  for (const auto& line : st.txns) {
    if (passed && line->origin == QLatin1String("pdf")) return line->idx;
    if (line.get() == t) passed = true;
  }
  return std::nullopt;
}

std::pair<int, Decimal> summary(const Statement& st) {
  int count = 0;
  Decimal total;
  for (const auto& t : st.txns)
    if (is_gap(*t)) {
      ++count;
      total += t->amount();
    }
  return {count, total};
}

}  // namespace zel::gaps
