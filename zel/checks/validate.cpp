#include "zel/checks/validate.h"

#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>

#include "zel/checks/gaps.h"
#include "zel/checks/ocr_dates.h"
#include "zel/checks/period_check.h"
#include "zel/checks/period_skips.h"
#include "zel/checks/printed_check.h"
#include "zel/checks/swapped_lines.h"
#include "zel/statement/parse_utils.h"

namespace zel::validate {

using models::Statement;
using models::StatementTxn;

const Decimal TOL = *Decimal::parse("0.02");

QString money(const Decimal& value) { return value.fixed(2, true); }

namespace {

QString day_text(const QDate& date) { return date.toString(QStringLiteral("dd-MM-yyyy")); }

bool note_has(const StatementTxn& t, const char* marker) {
  return t.note->contains(QLatin1String(marker));
}

bool date_not_read(const StatementTxn& t) {
  return note_has(t, DATE_NOT_READ) || note_has(t, DATE_NOT_READ_LOWER);
}

// Python's round() on a double: halves go to the even neighbour.
int round_even(double x) { return static_cast<int>(std::nearbyint(x)); }

// One run of the checks: the findings list and the one way a line is flagged.
// Callers name the code and the severity with QStringLiteral, so the findings
// of a statement flagged on every line share those words rather than each
// holding copies of its own.
struct Run {
  std::vector<Issue> findings;

  void flag(StatementTxn& t, const QString& code, const QString& severity, const QString& message, int cost) {
    // Most flagged lines carry one finding: its list is made to hold just
    // that, where appending to an empty one leaves room for more.
    if (t.issues->isEmpty())
      t.issues.edit() = QStringList{message};
    else
      t.issues.edit() << message;
    t.confidence = std::max(0, t.confidence - cost);
    findings.push_back(Issue{code, severity, message, t.idx, t.page});
  }
};

void lower(StatementTxn& t, int cost) { t.confidence = std::max(0, t.confidence - cost); }

// A date not read or in the future is what the reading says of itself;
// true when one of them was found. A value date standing in for a
// transaction date not read is no doubt where `value_date_stands`.
bool check_date(Run& run, StatementTxn& t, const QDate& tomorrow, bool value_date_stands) {
  const bool stand_in = value_date_stands && note_has(t, VALUE_DATE_USED);
  if (date_not_read(t) && !stand_in) {
    run.flag(t, QStringLiteral("date"), QStringLiteral("error"), QStringLiteral("Date not readable - check it"), 45);
  } else if (t.date > tomorrow) {
    run.flag(t, QStringLiteral("date"), QStringLiteral("error"),
             QStringLiteral("Date %1 is in the future").arg(day_text(t.date)), 45);
  } else {
    if (stand_in)
      run.flag(t, QStringLiteral("date"), QStringLiteral("warning"),
               QStringLiteral("Transaction date not read: the value date %1 is used, the same day as the transaction "
                              "date on this statement's other lines")
                   .arg(day_text(t.date)),
               0);
    return false;
  }
  return true;
}

// Both dates of a line were read: its own and the value date printed beside it.
bool both_dates_read(const StatementTxn& t) {
  return t.value_date && t.value_date->isValid() && !gaps::is_gap(t) && !date_not_read(t) &&
         !note_has(t, VALUE_DATE_TAKEN);
}

// The days from a line's date to its value date that the statement's lines
// print most (the median of the lines that print both); none when none does.
std::optional<qint64> usual_value_date_days(const std::vector<std::shared_ptr<StatementTxn>>& lines) {
  std::vector<qint64> days;
  for (const auto& t : lines)
    if (both_dates_read(*t)) days.push_back(t->date.daysTo(*t->value_date));
  if (days.empty()) return std::nullopt;
  const auto middle = days.begin() + std::ptrdiff_t(days.size() / 2);
  std::nth_element(days.begin(), middle, days.end());
  return *middle;
}

// A date OCR read may be a digit off when a date one digit from it fits where
// its line stands, unless the value date printed beside it, read alike and
// the usual days from it, vouches for it.
bool may_be_misread(const StatementTxn& t, const DateWindow& window, std::optional<qint64> usual_days) {
  if (t.source != QLatin1String("ocr") || note_has(t, CORRECTED_BY_YOU)) return false;
  if (both_dates_read(t) && usual_days && t.date.daysTo(*t.value_date) == *usual_days) return false;
  return digit_off_fits(t.date, window);
}

// A line dated outside the printed period may be misread (a year taken from
// the wrong text, the value date taken for the transaction date), and its
// balance may check out all the same. Yet banks print a year's last interest
// on the next day, or a line of the day before the period: a line a day or
// two past an edge, in the statement's date order, proven by its balance and
// not a digit off a date within the period, keeps a note. Any doubt, or a
// date further out, sends it to review.
void check_period(Run& run, StatementTxn& t, const models::Period& period, bool in_order, bool digit_off) {
  constexpr qint64 EDGE_DAYS = 2;
  const qint64 outside = days_outside(t.date, period);
  if (outside == 0) return;
  if (std::abs(outside) > EDGE_DAYS || !in_order || t.balance_ok != true || digit_off) {
    run.flag(t, QStringLiteral("date"), QStringLiteral("error"),
             QStringLiteral("Date %1 is outside the statement period").arg(day_text(t.date)), 25);
  } else if (outside > 0) {
    run.flag(t, QStringLiteral("date"), QStringLiteral("warning"),
             QStringLiteral("Date %1: dated after the printed period, which ends %2")
                 .arg(day_text(t.date), day_text(*period.to)),
             0);
  } else {
    run.flag(t, QStringLiteral("date"), QStringLiteral("warning"),
             QStringLiteral("Date %1: dated before the printed period, which starts %2")
                 .arg(day_text(t.date), day_text(*period.from)),
             0);
  }
}

void check_amount(Run& run, StatementTxn& t) {
  if (note_has(t, AMOUNT_NOT_READ)) {
    run.flag(t, QStringLiteral("amount"), QStringLiteral("error"),
             QStringLiteral("Amount not readable - taken from the balance change"), 40);
  } else if (note_has(t, AMOUNT_SIDE_UNKNOWN)) {
    run.flag(t, QStringLiteral("amount"), QStringLiteral("error"),
             QStringLiteral("Amount not read, and the balances cannot tell its side - check it"), 50);
  } else if (note_has(t, AMOUNT_NOT_READ_LOWER)) {
    run.flag(t, QStringLiteral("amount"), QStringLiteral("error"),
             QStringLiteral("Amount not read and balance unchanged"), 50);
  } else if (note_has(t, OCR_UNSURE_OF)) {
    lower(t, 20);
    const qsizetype start = t.note->indexOf(QLatin1String(OCR_UNSURE_OF));
    const qsizetype end = t.note->indexOf(u';', start);
    t.issues.edit() << (end < 0 ? t.note->mid(start) : t.note->mid(start, end - start));
  }
  if (note_has(t, LINES_JOINED))
    run.flag(t, QStringLiteral("amount"), QStringLiteral("error"),
             QStringLiteral("Read from two printed lines, each with its own amount and balance - check it against "
                            "the PDF"),
             45);
}

// The figures of a line's cells that a page drawn as shapes spelt wholly
// from shapes its readings confirm, as their texts read.
std::vector<std::pair<QString, Decimal>> confirmed_figures(const StatementTxn& t) {
  std::vector<std::pair<QString, Decimal>> out;
  const std::optional<QString> names = t.raw.text(CONFIRMED_CELLS);
  if (!names) return out;
  for (const QString& name : names->split(u',', Qt::SkipEmptyParts)) {
    const std::optional<QString> text = t.raw.text(name.toStdString());
    if (!text) continue;
    // As the reader took it: a point before the digits is the figure's own on such a page.
    if (const std::optional<Decimal> figure = parse_utils::parse_amount(*text).first)
      out.emplace_back(*text, *figure);
  }
  return out;
}

// Of a page drawn as shapes, each digit's shape reads as one character
// wherever it is drawn: the digits of the figures the balances prove on
// each page, where those figures were spelt from such shapes.
std::map<int, QSet<QChar>> proven_digits(const std::vector<std::shared_ptr<StatementTxn>>& lines,
                                         const std::vector<bool>& proven) {
  std::map<int, QSet<QChar>> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!proven[i]) continue;
    for (const auto& [text, figure] : confirmed_figures(*lines[i]))
      for (QChar c : text)
        if (c.isDigit()) out[lines[i]->page].insert(c);
  }
  return out;
}

// The line's amount was spelt from shapes its page's readings confirm, each
// of its digits a shape also drawn in figures the balances prove on the page:
// OCR's reading of it is proven as the page's other figures are.
bool amount_proven_by_shapes(const StatementTxn& t, const std::map<int, QSet<QChar>>& digits) {
  const auto page = digits.find(t.page);
  if (page == digits.end() || t.amount().is_zero()) return false;
  for (const auto& [text, figure] : confirmed_figures(t)) {
    if (figure != t.amount()) continue;
    if (std::all_of(text.begin(), text.end(), [&](QChar c) { return !c.isDigit() || page->second.contains(c); }))
      return true;
  }
  return false;
}

// A placeholder's amount is what the balances show beyond the read line after
// it, so on a scan it may as well be that line's own amount misread: the line
// checks out only through the placeholder and goes to review with it, unless
// the page's drawn shapes prove its amount.
void check_after_gap(Run& run, const std::vector<std::shared_ptr<StatementTxn>>& lines, std::size_t i,
                     const std::map<int, QSet<QChar>>& digits) {
  StatementTxn& t = *lines[i];
  if (i == 0 || lines[i - 1]->origin != QLatin1String("gap") || t.source != QLatin1String("ocr") ||
      note_has(t, CORRECTED_BY_YOU) || amount_proven_by_shapes(t, digits))
    return;
  run.flag(t, QStringLiteral("amount"), QStringLiteral("error"),
           QStringLiteral("A line may be missing just before this one, or this line's amount was misread - the "
                          "balances show only the two together; check this line against the PDF"),
           30);
}

void check_balance(Run& run, std::vector<std::shared_ptr<StatementTxn>>& lines, std::size_t i,
                   const Decimal& running) {
  StatementTxn& t = *lines[i];
  const Decimal expected = running + t.credit - t.debit;
  const Decimal difference = *t.balance - expected;
  if (difference.abs() < TOL) {
    t.balance_ok = true;
    return;
  }
  t.balance_ok = false;
  bool next_chains = false;
  if (i + 1 < lines.size() && lines[i + 1]->balance) {
    const StatementTxn& next = *lines[i + 1];
    next_chains = (*t.balance + next.credit - next.debit - *next.balance).abs() < TOL;
  }
  if (next_chains && !note_has(t, OCR_UNSURE)) {
    run.flag(t, QStringLiteral("missing_row"), QStringLiteral("error"),
             QStringLiteral("Balance does not follow (difference %1): a line may be missing above this one, "
                            "or the amount was misread")
                 .arg(money(difference)),
             45);
  } else {
    run.flag(t, QStringLiteral("balance"), QStringLiteral("error"),
             QStringLiteral("Expected balance %1, statement shows %2 (difference %3)")
                 .arg(money(expected), money(*t.balance), money(difference)),
             45);
  }
}

// Two lines printed in swapped order: neither follows in the order printed,
// and each is flagged with the other.
void flag_swapped(Run& run, StatementTxn& t, const StatementTxn& other, bool printed_first) {
  t.balance_ok = false;
  run.flag(t, QStringLiteral("order"), QStringLiteral("error"),
           (printed_first ? QStringLiteral("Printed above line %1, yet the balances show line %1 booked first")
                          : QStringLiteral("Printed below line %1, yet the balances show this line booked first"))
                   .arg(other.idx) +
               QStringLiteral(": the two lines are printed in swapped order - check them against the statement"),
           45);
}

// Where the statement skips a stretch of time its balance starts again: the
// line after the skip is not checked against the one before, and the finding
// says so. Returns how far the balance moved over the skip.
Decimal note_skip(Run& run, std::vector<std::shared_ptr<StatementTxn>>& lines, std::size_t i, const Decimal& running) {
  StatementTxn& t = *lines[i];
  std::size_t before = i - 1;
  while (before > 0 && gaps::is_gap(*lines[before])) --before;
  const Decimal moved = *t.balance - (running + t.credit - t.debit);
  t.balance_ok.reset();
  run.flag(t, QStringLiteral("balance"), QStringLiteral("warning"),
           QStringLiteral("The statement skips from %1 to %2: no line is printed between them, and the balance does "
                          "not carry over (difference %3)")
               .arg(day_text(lines[before]->date), day_text(t.date), money(moved)),
           0);
  return moved;
}

// A payment, its reversal and the payment again return to one balance, so the
// two payments print alike; each balance following from the one before proves
// them separate. A line printed twice breaks the chain, and only such a line
// is flagged.
//
// A line's identity here is its values, whatever scale the amounts were read
// with, and its narration's start, looked at where the line holds it. The
// lines are sorted by it, positions rather than keys, so that copies lie side
// by side: a long statement's check holds no key of its own for each line.
void check_duplicates(Run& run, std::vector<std::shared_ptr<StatementTxn>>& lines) {
  using Key = std::tuple<const QDate&, const Decimal&, const Decimal&, const std::optional<Decimal>&, QStringView>;
  const auto key_of = [&lines](std::size_t i) {
    const StatementTxn& t = *lines[i];
    return Key(t.date, t.debit, t.credit, t.balance, QStringView(t.narration).left(40));
  };
  // Positions in four bytes each: a statement holds far fewer lines than that counts.
  std::vector<std::uint32_t> order;
  order.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i]->balance) order.push_back(static_cast<std::uint32_t>(i));
  // Stable, so each set of copies stays in the statement's order.
  const auto before = [&key_of](std::size_t a, std::size_t b) { return key_of(a) < key_of(b); };
  std::stable_sort(order.begin(), order.end(), before);
  // Each line with a copy, and the copy it is named with: the first of them,
  // or for the first itself the second; `none` for a line without one.
  const auto none = static_cast<std::uint32_t>(lines.size());
  std::vector<std::uint32_t> copy_of(lines.size(), none);
  for (std::size_t from = 0; from < order.size();) {
    std::size_t to = from + 1;
    while (to < order.size() && !before(order[from], order[to])) ++to;
    if (to - from >= 2)
      for (std::size_t k = from; k < to; ++k) copy_of[order[k]] = order[k == from ? from + 1 : from];
    from = to;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    StatementTxn& t = *lines[i];
    if (copy_of[i] == none || t.balance_ok == true) continue;
    run.flag(t, QStringLiteral("duplicate"), QStringLiteral("error"),
             QStringLiteral("Same line appears more than once (as line %1), and the running balance does not show "
                            "two separate transactions - check it was not read twice")
                 .arg(lines[copy_of[i]]->idx),
             40);
  }
}

// The statement's date order (newest first when most of its steps go back in
// time) and the lines that keep it: the longest run of lines, in list order,
// whose dates never step against it.
struct DateOrder {
  bool newest_first = false;
  std::vector<bool> kept;
};

DateOrder date_order(const std::vector<std::shared_ptr<StatementTxn>>& lines) {
  int forward = 0, backward = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const qint64 step = lines[i - 1]->date.daysTo(lines[i]->date);
    forward += step > 0;
    backward += step < 0;
  }
  const bool newest_first = backward > forward;
  const auto key = [&lines, newest_first](std::size_t i) {
    return newest_first ? -lines[i]->date.toJulianDay() : lines[i]->date.toJulianDay();
  };
  // Patience sorting: tails[k] ends the best run of length k + 1 found so
  // far. Positions in four bytes each, as a statement holds far fewer lines.
  const auto none = static_cast<std::uint32_t>(lines.size());
  std::vector<std::uint32_t> tails, before(lines.size(), none);
  tails.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const qint64 k = key(i);
    const auto at = std::upper_bound(tails.begin(), tails.end(), k,
                                     [&key](qint64 wanted, std::uint32_t j) { return wanted < key(j); });
    if (at != tails.begin()) before[i] = *(at - 1);
    if (at == tails.end())
      tails.push_back(static_cast<std::uint32_t>(i));
    else
      *at = static_cast<std::uint32_t>(i);
  }
  DateOrder order{newest_first, std::vector<bool>(lines.size(), false)};
  for (std::uint32_t i = tails.empty() ? none : tails.back(); i < none; i = before[i]) order.kept[i] = true;
  return order;
}

// The dates each line's date fits between: those of the nearest lines before
// and after it that keep the statement's date order, within the printed
// period. A long statement's check holds only where those lines stand, and
// makes a line's window when it is asked for.
class DateWindows {
public:
  DateWindows(const std::vector<std::shared_ptr<StatementTxn>>& lines, const DateOrder& order,
              const models::Period& period)
      : lines_(lines), newest_first_(order.newest_first), period_(period), before_(lines.size()), after_(lines.size()) {
    const auto none = static_cast<std::uint32_t>(lines.size());
    std::uint32_t kept = none;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      before_[i] = kept;
      if (order.kept[i]) kept = static_cast<std::uint32_t>(i);
    }
    kept = none;
    for (std::size_t i = lines.size(); i-- > 0;) {
      after_[i] = kept;
      if (order.kept[i]) kept = static_cast<std::uint32_t>(i);
    }
  }

  DateWindow operator[](std::size_t i) const {
    const auto date_at = [this](std::uint32_t k) {
      return k < lines_.size() ? std::optional<QDate>(lines_[k]->date) : std::nullopt;
    };
    DateWindow window;
    (newest_first_ ? window.to : window.from) = date_at(before_[i]);
    (newest_first_ ? window.from : window.to) = date_at(after_[i]);
    // Past the first or the last line that keeps the order, with no period
    // printed to bound it, a date lies within a month of that line's.
    constexpr qint64 OPEN_END_DAYS = 31;
    if (period_.from && (!window.from || *window.from < *period_.from)) window.from = period_.from;
    if (period_.to && (!window.to || *window.to > *period_.to)) window.to = period_.to;
    if (!window.from && window.to) window.from = window.to->addDays(-OPEN_END_DAYS);
    if (!window.to && window.from) window.to = window.from->addDays(OPEN_END_DAYS);
    return window;
  }

private:
  const std::vector<std::shared_ptr<StatementTxn>>& lines_;
  bool newest_first_;
  models::Period period_;
  // The nearest line before and after each that keeps the order; the count of lines for none.
  std::vector<std::uint32_t> before_;
  std::vector<std::uint32_t> after_;
};

// A line whose date falls out of the statement's date order, beyond the few
// days banks print a back-dated line out of place, was misread or belongs
// elsewhere; its balance may check out all the same, so it goes to review.
// Within those days, a date OCR read a digit off a date that fits is in doubt
// of its date alone: it goes to review, its figures keeping their confidence.
void check_order(Run& run, std::vector<std::shared_ptr<StatementTxn>>& lines, const DateOrder& order,
                 const DateWindows& windows, std::optional<qint64> usual_days) {
  constexpr qint64 SLACK_DAYS = 3;
  const std::vector<bool>& kept = order.kept;
  // Days from `a` to `b` in the statement's direction.
  const auto ahead = [&order](const QDate& a, const QDate& b) {
    return order.newest_first ? b.daysTo(a) : a.daysTo(b);
  };
  std::optional<std::size_t> previous;
  std::size_t next = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (kept[i]) {
      previous = i;
      continue;
    }
    if (next <= i)
      for (next = i + 1; next < lines.size() && !kept[next];) ++next;
    StatementTxn& t = *lines[i];
    const qint64 before = previous ? ahead(lines[*previous]->date, t.date) : 0;
    const qint64 after = next < lines.size() ? ahead(t.date, lines[next]->date) : 0;
    const qint64 back = -std::min(before, after);  // days stepped against the order
    const bool beyond_slack = back > SLACK_DAYS;
    if (beyond_slack || (back > 0 && may_be_misread(t, windows[i], usual_days)))
      run.flag(t, QStringLiteral("order"), QStringLiteral("error"),
               QStringLiteral("Date %1 is out of the statement's date order - check it").arg(day_text(t.date)),
               beyond_slack ? 10 : 0);
  }
}

// A value date printed beside a date OCR read lies as far from it as the
// statement's lines mostly print them, give or take a cheque's clearing days.
// One further off that fits where the line stands may be the date the line's
// date was misread from; one that fits nowhere near (a value date set back
// weeks, or itself misread) leaves the line's date to the order and period
// checks.
void check_value_dates(Run& run, std::vector<std::shared_ptr<StatementTxn>>& lines,
                       const DateWindows& windows, std::optional<qint64> usual_days) {
  constexpr qint64 SPREAD_DAYS = 4;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    StatementTxn& t = *lines[i];
    if (t.source != QLatin1String("ocr") || note_has(t, CORRECTED_BY_YOU) || !both_dates_read(t)) continue;
    const qint64 days = t.date.daysTo(*t.value_date);
    if (days == 0 || std::abs(days - *usual_days) <= SPREAD_DAYS || !windows[i].holds(*t.value_date)) continue;
    run.flag(t, QStringLiteral("date"), QStringLiteral("error"),
             QStringLiteral("Date %1 disagrees with the value date %2 printed beside it - check it")
                 .arg(day_text(t.date), day_text(*t.value_date)),
             25);
  }
}

// OCR may read a month's name as letters as near to two months ("mav": May
// or March), and the reading takes one of them. The dates around the line
// settle it where the month taken fits where the line stands and no other
// does; otherwise the line's date is a guess, and goes to review.
void check_month_ties(Run& run, std::vector<std::shared_ptr<StatementTxn>>& lines,
                      const DateWindows& windows) {
  const QLocale names = QLocale::c();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    StatementTxn& t = *lines[i];
    if (t.source != QLatin1String("ocr") || note_has(t, CORRECTED_BY_YOU) || date_not_read(t) ||
        note_has(t, VALUE_DATE_TAKEN))
      continue;
    const std::optional<QString> cell = t.raw.text("date");
    // Only a date read from the line's own date cell.
    if (!cell || parse_utils::parse_date(*cell, true) != t.date) continue;
    const std::vector<QDate> tied = parse_utils::tied_month_dates(*cell);
    const auto fits = [&](const QDate& date) { return windows[i].holds(date); };
    if (tied.empty() || (fits(t.date) && std::none_of(tied.begin(), tied.end(), fits))) continue;
    QStringList others;
    for (const QDate& date : tied) others << names.monthName(date.month());
    run.flag(t, QStringLiteral("date"), QStringLiteral("error"),
             QStringLiteral("Date %1: its month's name was read as near to %2 as to %3, and the dates around it do "
                            "not tell which - check it")
                 .arg(day_text(t.date), others.join(QStringLiteral(" or ")), names.monthName(t.date.month())),
             25);
  }
}

void check_pages(Run& run, const std::vector<std::shared_ptr<StatementTxn>>& lines, const std::set<int>& unread) {
  // A spreadsheet's lines each have a page of their own (their row): a sorted
  // list holds them in a fraction of what a tree of them would take.
  std::vector<int> pages;
  pages.reserve(lines.size());
  for (const auto& t : lines) pages.push_back(t->page);
  std::sort(pages.begin(), pages.end());
  for (int page = pages.front() + 1; page < pages.back(); ++page)
    if (!std::binary_search(pages.begin(), pages.end(), page))
      run.findings.push_back(
          Issue{"page", "warning", QStringLiteral("Page %1: no transactions read (check this page)").arg(page), 0, page});
  // The reader names the pages outside that range that print a table or
  // something that is not text, yet gave no line.
  for (int page : unread)
    if (page < pages.front() || page > pages.back())
      run.findings.push_back(Issue{"page", "warning", QStringLiteral("page %1: no lines read (check this page)").arg(page),
                                   0, page});
}

// A statement that prints a balance only on the day's last line never prints
// one on a line followed by another of the same day whose balance follows on
// from it (a row misread as a line follows on from nothing).
bool day_end_balances(const std::vector<std::shared_ptr<StatementTxn>>& lines) {
  const StatementTxn* before = nullptr;
  for (const auto& line : lines) {
    const StatementTxn& t = *line;
    if (gaps::is_gap(t)) continue;
    if (before && before->balance && t.balance && before->date == t.date &&
        (*before->balance + t.credit - t.debit - *t.balance).abs() < TOL)
      return false;
    before = &t;
  }
  return true;
}

// Lines without their own balance followed by one with a printed balance:
// the group is checked as one (balance before + deposits - withdrawals =
// balance after), and its lines map to none when it holds, else to the
// difference. Banks print one balance for the lines of a day where the
// statement prints day-end balances, and some print one for the lines of a
// day posted together: a group of the closing line's day and page is such a
// group. Any other line without a balance had its balance not read: one
// printed beneath a page's footer is lost with its page, and only the next
// page's lines close its group.
std::unordered_map<const StatementTxn*, std::optional<Decimal>> balance_groups(
    const std::vector<std::shared_ptr<StatementTxn>>& lines, std::optional<Decimal> running) {
  std::unordered_map<const StatementTxn*, std::optional<Decimal>> out;
  const bool day_end = day_end_balances(lines);
  std::vector<const StatementTxn*> group;
  std::optional<Decimal> before = running;
  Decimal moved;
  for (const auto& line : lines) {
    const StatementTxn& t = *line;
    if (gaps::is_gap(t) || note_has(t, AMOUNT_NOT_READ)) {
      group.clear();
      before = t.balance;
      moved = Decimal();
      continue;
    }
    if (!t.balance) {
      if (before) group.push_back(&t);
      moved += t.credit - t.debit;
      continue;
    }
    const auto all = [&group](auto same) { return std::all_of(group.begin(), group.end(), same); };
    const bool same_day = all([&t](const StatementTxn* member) { return member->date == t.date; });
    const bool same_page = all([&t](const StatementTxn* member) { return member->page == t.page; });
    if (before && !group.empty() && same_day) {
      const Decimal difference = *t.balance - (*before + moved + t.credit - t.debit);
      const bool holds = difference.abs() < TOL;
      if (day_end || (holds && same_page))
        for (const StatementTxn* member : group)
          out[member] = holds ? std::nullopt : std::optional<Decimal>(difference);
    }
    group.clear();
    before = t.balance;
    moved = Decimal();
  }
  return out;
}

bool amount_read(const StatementTxn& t) { return !note_has(t, AMOUNT_NOT_READ) && !note_has(t, AMOUNT_NOT_READ_LOWER); }

bool side_read(const StatementTxn& t) { return amount_read(t) && !note_has(t, DIRECTION_UNKNOWN); }

// A line's amount and balance are proven when its printed balance follows
// from the printed balance before it (the printed opening for the first
// line) and the next printed balance follows from its own (the printed
// closing for the last line): figures read apart agree twice over, which a
// misread amount or balance does not.
std::vector<bool> money_proven(const Statement& st) {
  const auto& lines = st.txns;
  if (totals_prove_lines(st)) return std::vector<bool>(lines.size(), true);
  const auto follows = [](const std::optional<Decimal>& before, const StatementTxn& t) {
    return before && t.balance && !gaps::is_gap(t) && amount_read(t) &&
           (*before + t.credit - t.debit - *t.balance).abs() < TOL;
  };
  std::vector<bool> proven(lines.size(), false);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const StatementTxn& t = *lines[i];
    const bool after_gap = i > 0 && gaps::is_gap(*lines[i - 1]);
    if (after_gap || !follows(i == 0 ? st.printed.opening : lines[i - 1]->balance, t)) continue;
    proven[i] = i + 1 < lines.size() ? follows(t.balance, *lines[i + 1])
                                     : st.printed.closing && (*st.printed.closing - *t.balance).abs() < TOL;
  }
  return proven;
}

// Each line's date lies between the dates of the lines read around it, in
// the statement's date order.
std::vector<bool> dates_between_neighbours(const std::vector<std::shared_ptr<StatementTxn>>& lines,
                                           const DateOrder& order) {
  const auto not_before = [&order](const QDate& a, const QDate& b) { return order.newest_first ? b <= a : a <= b; };
  std::vector<bool> between(lines.size(), false);
  const StatementTxn* previous = nullptr;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const StatementTxn& t = *lines[i];
    if (gaps::is_gap(t)) continue;
    std::size_t next = i + 1;
    while (next < lines.size() && gaps::is_gap(*lines[next])) ++next;
    between[i] = (!previous || not_before(previous->date, t.date)) &&
                 (next == lines.size() || not_before(t.date, lines[next]->date));
    previous = &t;
  }
  return between;
}

// The statement prints its value date on the transaction date's day: nine
// lines in ten, or more, of those whose both dates were read show one day.
bool value_date_is_transaction_date(const std::vector<std::shared_ptr<StatementTxn>>& lines) {
  constexpr int FEWEST = 5;
  int both = 0, same = 0;
  for (const auto& t : lines) {
    if (!both_dates_read(*t)) continue;
    ++both;
    same += *t->value_date == t->date;
  }
  return both >= FEWEST && same * 10 >= both * 9;
}

}  // namespace

bool totals_prove_lines(const Statement& st) {
  const models::PrintedFigures& p = st.printed;
  if (!p.opening || !p.closing || st.txns.empty()) return false;
  Decimal moved;
  for (const auto& t : st.txns) {
    if (gaps::is_gap(*t) || t->balance || !side_read(*t)) return false;
    moved += t->credit - t->debit;
  }
  return (*p.opening + moved - *p.closing).abs() < TOL;
}

const std::vector<Issue>& validate(Statement& st, const QDate& today) {
  auto& lines = st.txns;
  for (auto& t : lines) {
    // Emptied in place: a check run again flags most of the lines it flagged
    // before, and their lists are then made where these stood.
    if (!t->issues->isEmpty()) t->issues.edit().clear();
    t->confidence = 100;
    t->status = QStringLiteral("ok");
  }
  const bool has_balances = std::any_of(lines.begin(), lines.end(), [](const auto& t) { return t->balance.has_value(); });
  std::optional<Decimal> running = st.opening_balance;
  const QDate tomorrow = today.addDays(1);

  const auto groups = balance_groups(lines, st.opening_balance);
  const models::Period period = lines_period(st);
  const DateOrder order = date_order(lines);
  const std::vector<bool> proven = money_proven(st);
  const std::map<int, QSet<QChar>> digits = proven_digits(lines, proven);
  const std::vector<bool> dates_hold = dates_between_neighbours(lines, order);
  const DateWindows windows(lines, order, period);
  const std::optional<qint64> usual_days = usual_value_date_days(lines);
  const bool value_dates_stand = value_date_is_transaction_date(lines);
  const std::set<const StatementTxn*> skipped = skipped_to(lines, st.pages_unread);
  Decimal moved_over_skips;
  const StatementTxn* swapped_first = nullptr;  // the first of two lines printed in swapped order
  // The findings of the run before are let go first, or a long statement
  // flagged on most lines would hold both runs' findings at once; their list
  // is kept for this run's, which are as many again when little changed.
  Run run{std::move(st.issues)};
  run.findings.clear();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    StatementTxn& t = *lines[i];
    if (gaps::is_gap(t)) {
      const QString side = t.debit.is_zero() ? QStringLiteral("deposit") : QStringLiteral("withdrawal");
      // A spreadsheet has no pages to point at, only its own lines around the gap.
      const bool sheet = i + 1 < lines.size() && lines[i + 1]->source == QLatin1String("sheet");
      run.flag(t, QStringLiteral("gap"), QStringLiteral("error"),
               sheet ? QStringLiteral("Missing line: a %1 of %2 was not read from the file - add its details")
                           .arg(side, money(t.amount()))
                     : QStringLiteral("Missing line: a %1 of %2 was not read from the PDF (page %3) - add its details")
                           .arg(side, money(t.amount()))
                           .arg(t.page),
               100);
      running = t.balance;
      continue;
    }
    // OCR's confidence in the words is the line's while its figures are
    // unproven. Once the balances prove the amount and balance and the date
    // keeps the order of the lines around it, what the words' confidence
    // still speaks of is the narration, and the narration is no money.
    const bool figures_hold = proven[i] && dates_hold[i];
    if (t.source == QLatin1String("ocr") && t.ocr_conf < 100 && !note_has(t, CORRECTED_BY_YOU) && !figures_hold)
      t.confidence = std::min(t.confidence, round_even(t.ocr_conf) + 15);
    const bool date_in_doubt = check_date(run, t, tomorrow, value_dates_stand && dates_hold[i]);
    check_amount(run, t);
    check_after_gap(run, lines, i, digits);
    if (!t.debit.is_zero() && !t.credit.is_zero())
      run.flag(t, QStringLiteral("amount"), QStringLiteral("error"),
               QStringLiteral("Both debit and credit on one line"), 40);
    const bool swapped_second = i > 0 && swapped_first == lines[i - 1].get();
    if (t.balance && running && skipped.count(&t)) {
      moved_over_skips += note_skip(run, lines, i, *running);
    } else if (swapped_second) {
      flag_swapped(run, t, *lines[i - 1], false);
    } else if (t.balance && running && !note_has(t, AMOUNT_NOT_READ)) {
      if (printed_swapped(*running, lines, i)) {
        swapped_first = &t;
        flag_swapped(run, t, *lines[i + 1], true);
      } else {
        check_balance(run, lines, i, *running);
      }
    }
    if (!t.balance && has_balances && groups.count(&t)) {
      const std::optional<Decimal> difference = groups.at(&t);
      if (!difference) {
        t.balance_ok = true;
      } else {
        t.balance_ok = false;
        run.flag(t, QStringLiteral("balance"), QStringLiteral("error"),
                 QStringLiteral("This line and the others without a balance before the next printed balance do not "
                                "add up to it (difference %1)")
                     .arg(money(*difference)),
                 45);
      }
    } else if (!t.balance && has_balances) {
      std::optional<Decimal> calculated = t.calc_balance;
      if (!calculated && running) calculated = *running + t.credit - t.debit;
      QString message = QStringLiteral("Balance not shown for this line on the statement");
      if (calculated)
        message += QStringLiteral(" (calculated %1, not taken as the statement's value)").arg(money(*calculated));
      // Nothing on the statement proves a line whose balance was not read.
      const bool added = t.origin == QLatin1String("added");
      run.flag(t, QStringLiteral("missing_balance"), added ? QStringLiteral("warning") : QStringLiteral("error"),
               message, 20);
    }
    if (!date_in_doubt) check_period(run, t, period, order.kept[i], may_be_misread(t, windows[i], usual_days));
    if (swapped_second)
      running = lines[i - 1]->balance;
    else if (t.balance)
      running = t.balance;
    else if (running)
      running = *running + t.credit - t.debit;
  }

  if (!lines.empty() && !has_balances && !totals_prove_lines(st)) {
    for (auto& t : lines) lower(*t, 15);
    run.findings.push_back(
        Issue{"balance", "warning", QStringLiteral("No balance column - amounts could not be cross-checked"), 0, 0});
  }
  check_duplicates(run, lines);
  check_order(run, lines, order, windows, usual_days);
  check_value_dates(run, lines, windows, usual_days);
  check_month_ties(run, lines, windows);
  if (!lines.empty() && st.opening_balance && lines.back()->balance) {
    const Decimal closing = *st.opening_balance + st.total_credit() - st.total_debit() + moved_over_skips;
    const QString sum = moved_over_skips.is_zero()
                            ? QStringLiteral("Opening %1 + credits - debits = %2, but closing balance is %3")
                            : QStringLiteral("Opening %1 + credits - debits + the balance's moves where the statement "
                                             "skips = %2, but closing balance is %3");
    if ((closing - *lines.back()->balance).abs() >= TOL)
      run.findings.push_back(Issue{
          "totals", "error", sum.arg(money(*st.opening_balance), money(closing), money(*lines.back()->balance)), 0, 0});
  }
  if (!lines.empty()) check_pages(run, lines, st.pages_unread);
  for (const FigureComparison& c : compare_printed(st))
    if (!c.agrees) run.findings.push_back(Issue{"printed", "error", disagreement(c, st), 0, 0});
  for (const auto& [page, percent] : st.ocr_confidence)
    if (percent < REVIEW_BELOW)
      run.findings.push_back(
          Issue{"ocr", "warning", QStringLiteral("Page %1: OCR confidence %2%").arg(page).arg(percent), 0, page});

  std::vector<int> error_rows;
  for (const Issue& issue : run.findings)
    if (issue.severity == QLatin1String("error")) error_rows.push_back(issue.row);
  std::sort(error_rows.begin(), error_rows.end());
  for (auto& t : lines) {
    if (t->confidence >= REVIEW_BELOW && !std::binary_search(error_rows.begin(), error_rows.end(), t->idx)) continue;
    t->status = QStringLiteral("review");
    // A review flag always says why.
    if (t->issues->isEmpty())
      t->issues.edit()
          << QStringLiteral("Read with low confidence (%1%) - check it against the PDF").arg(t->confidence);
  }

  st.issues = std::move(run.findings);
  st.quality = summary(st);
  return st.issues;
}

}  // namespace zel::validate
