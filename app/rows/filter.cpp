/*
 * Decides which register lines are shown, in what order, and what figures the status chips carry.
 * set stores the new criteria and has the proxy test its rows again through filterAcceptsRow,
 * which checks the status and leaves the rest to passes_other. visible_counts uses that same
 * passes_other without the status test, so the chips agree with the other criteria whichever chip
 * is chosen. Typed search text is split once and cached, with the amount form of each word beside
 * it. Row numbers are positions in the source model's matches(), and deletions are looked up by
 * the transaction's idx.
 */
#include "app/rows/filter.h"

#include <QRegularExpression>
#include <algorithm>

#include "app/rows/columns.h"
#include "app/rows/modes.h"
#include "app/rows/rows.h"
#include "app/theme/theme.h"

namespace app::rows {

using zel::models::Match;

// The position here is the sort key of the status column, so moving an entry changes the order on
// screen.
const std::vector<QString> SORT_STATUS = {
    QStringLiteral("missing"), QStringLiteral("review"), QStringLiteral("needs"),
    QStringLiteral("probable"), QStringLiteral("ready"), QStringLiteral("skipped"),
    QStringLiteral("posted"), QStringLiteral("matched"), QStringLiteral("reconciled"),
};

// Each group key stands for several statuses, and no status is in two groups, so a line is never
// counted in more than one of them. "skipped" belongs to none.
const std::vector<std::pair<QString, QSet<QString>>> GROUPS = {
    {QStringLiteral("topost"), {QStringLiteral("needs"), QStringLiteral("ready")}},
    {QStringLiteral("intally"), {QStringLiteral("matched"), QStringLiteral("reconciled"), QStringLiteral("posted")}},
    {QStringLiteral("attention"), {QStringLiteral("review"), QStringLiteral("missing"), QStringLiteral("probable"),
                                                QStringLiteral("unconfirmed")}},
};

// Null means the key is not a group, which status_passes takes as the sign to compare it as a
// plain status. The pointer leads into GROUPS, which never changes, so it stays valid.
const QSet<QString>* group(const QString& key) {
  for (const auto& [name, members] : GROUPS)
    if (name == key) return &members;
  return nullptr;
}

namespace {

// Every status key, "all" and every group key at zero, in the chips' order.
Counts zero_counts() {
  Counts out;
  for (const auto& [key, look] : theme::STATUS) out[key] = 0;
  out[QStringLiteral("all")] = 0;
  for (const auto& [key, members] : GROUPS) out[key] = 0;
  return out;
}

// Must run after the single statuses are counted, as it adds up their figures: 3 "needs" and 2
// "ready" make 5 for "topost".
void sum_groups(Counts& out) {
  for (const auto& [key, members] : GROUPS) {
    int sum = 0;
    for (const QString& member : members) sum += out.value(member);
    out[key] = sum;
  }
}

// A balance that was not read sorts below every real one.
const zel::Decimal NO_BALANCE = zel::Decimal::from_text(u"-1000000000000000");

// A search word written as the register shows an amount ("10,000.00",
// "₹10,000", "10000.5"): its rupees without separators and the paise digits
// typed; none for any other word.
std::optional<std::pair<QString, QString>> typed_amount(const QString& word) {
  // Plain digits are found in the amount's own text already.
  if (!word.contains(u',') && !word.contains(u'.') && !word.startsWith(QChar(0x20b9))) return std::nullopt;
  // The whole word must fit: an optional rupee sign, digits and commas that begin and end with a
  // digit, then at most two paise digits. "₹10,000.5" gives "10000" and "5"; "10,000" gives
  // "10000" and no paise. Commas may stand in any grouping, but two in a row are refused below.
  static const QRegularExpression form(QStringLiteral(R"(^\x{20b9}?(\d(?:[\d,]*\d)?)(?:\.(\d{0,2}))?$)"),
                                       QRegularExpression::UseUnicodePropertiesOption);
  const auto m = form.match(word);
  if (!m.hasMatch() || m.captured(1).contains(QStringLiteral(",,"))) return std::nullopt;
  // Leading zeros are dropped after the commas, down to a last digit, so "0.50" keeps its "0" and
  // can equal the rupees shown.
  QString rupees = m.captured(1).remove(u',');
  while (rupees.size() > 1 && rupees.front() == u'0') rupees.remove(0, 1);
  return std::pair{rupees, m.captured(2)};
}

// The amount shown with these rupees, and paise that begin with the digits typed.
bool amount_hits(const std::pair<QString, QString>& typed, const zel::Decimal& amount) {
  // Rupees must be equal, paise need only begin alike: "10,000.5" finds 10000.50 but neither
  // 10000.05 nor 110000.50. With no paise typed, any paise pass.
  const QString shown = amount.fixed(2);
  const qsizetype point = shown.indexOf(u'.');
  return shown.left(point) == typed.first && shown.mid(point + 1).startsWith(typed.second);
}

// A status that isn't listed gets the list's size and so sorts after all the listed ones.
int sort_position(const QString& status) {
  const auto it = std::find(SORT_STATUS.begin(), SORT_STATUS.end(), status);
  return static_cast<int>(it - SORT_STATUS.begin());
}

}  // namespace

Filter::Filter(QObject* parent) : QSortFilterProxyModel(parent) {}

// Null when the source is unset or is not a Rows; filterAcceptsRow and visible_counts check for
// that, while the other methods count on a model.
const Rows* Filter::rows() const { return qobject_cast<const Rows*>(sourceModel()); }

// Fields absent from the change keep their value. The rows are tested again once, after all fields
// are stored, so no half-applied filter is seen.
void Filter::set(const FilterChange& c) {
  if (c.status) status = *c.status;
  if (c.dir) dir = *c.dir;
  if (c.text) text = *c.text;
  if (c.amin) amin = *c.amin;
  if (c.amax) amax = *c.amax;
  if (c.amax_strict) amax_strict = *c.amax_strict;
  if (c.exact) exact = *c.exact;
  if (c.dfrom) dfrom = *c.dfrom;
  if (c.dto) dto = *c.dto;
  if (c.ledger) ledger = *c.ledger;
  if (c.prog) prog = *c.prog;
  if (c.show_deleted) show_deleted = *c.show_deleted;
  invalidateFilter();
}

// Counts criteria, not fields: a minimum and a maximum amount are one, and so are the two dates.
// With amin, amax and dfrom set the result is 2. show_deleted is not counted, here or in active.
int Filter::advanced() const {
  return int(amin || amax) + int(exact.has_value()) + int(dfrom || dto) + int(ledger != u"any") + int(prog != u"any");
}

bool Filter::active() const { return status != u"all" || dir != u"all" || !text.isEmpty() || advanced() > 0; }

bool Filter::status_passes(const QString& key) const {
  if (const auto* members = group(status)) return members->contains(key);
  return status == u"all" || status == key;
}

// Called for every row tested, so it splits again only when text has changed. words_ and amounts_
// are filled together and share their indexes; passes_other relies on that, and must call this
// before it reads amounts_.
const QStringList& Filter::search_words() const {
  static const QRegularExpression blanks(QStringLiteral(R"(\s+)"), QRegularExpression::UseUnicodePropertiesOption);
  if (words_of_ != text) {
    words_of_ = text;
    words_ = text.toLower().split(blanks, Qt::SkipEmptyParts);
    amounts_.clear();
    for (const QString& w : words_) amounts_.push_back(typed_amount(w));
  }
  return words_;
}

// Lowercased like the search words. The parts are joined by a blank and no word contains one, so a
// word can't match across two parts.
QString Filter::search_text(const Match& m) const {
  const auto& t = *m.txn;
  const QStringList parts = {t.narration, t.ref, m.ledger, rows()->note(m), t.amount().to_string(), txn_mode(t.narration)};
  return parts.join(u' ').toLower();
}

// Every criterion but the status. Cheap tests come first, and the search text is built only for
// lines that passed them. with_progress false leaves out the progress test, which visible_counts
// needs.
bool Filter::passes_other(const Match& m, bool with_progress) const {
  const Rows* model = rows();
  const auto& t = *m.txn;
  // With show_deleted on, only the deleted lines pass; they are not mixed with the others.
  if (model->deleted.contains(t.idx) != show_deleted) return false;
  if (dir == u"in" && t.credit.is_zero()) return false;
  if (dir == u"out" && t.debit.is_zero()) return false;
  if (with_progress && prog != u"any") {
    const QString p = model->progress(m);
    // A missing line is work still to do: it stays in view until it is added.
    if (prog == u"notdone" ? (p != u"unmapped" && p != u"mapped" && p != u"missing") : p != prog) return false;
  }
  const zel::Decimal a = t.amount();
  if (exact && a != *exact) return false;
  if (amin && a < *amin) return false;
  // With a maximum of 10000, a line of exactly 10000 is kept, or dropped when amax_strict is set.
  if (amax && (amax_strict ? a >= *amax : a > *amax)) return false;
  if (dfrom && t.date < *dfrom) return false;
  if (dto && t.date > *dto) return false;
  // "set" asks for a line with a real ledger; any value other than "set" and "any" asks for one
  // without.
  if (ledger != u"any" && model->has_real_ledger(m) != (ledger == u"set")) return false;
  if (!text.isEmpty()) {
    const QStringList& words = search_words();
    if (!words.isEmpty()) {
      const QString haystack = search_text(m);
      // All words must be found, in any order, each either in the text or as the amount: "rent
      // 10,000" needs both on the same line.
      for (qsizetype i = 0; i < words.size(); ++i) {
        if (haystack.contains(words[i])) continue;
        const auto& typed = amounts_[static_cast<std::size_t>(i)];
        if (!typed || !amount_hits(*typed, a)) return false;
      }
    }
  }
  return true;
}

bool Filter::filterAcceptsRow(int source_row, const QModelIndex&) const {
  const Rows* model = rows();
  if (!model) return true;
  const auto all = model->matches();
  // A row outside the current matches is refused rather than read past the end.
  if (source_row < 0 || static_cast<std::size_t>(source_row) >= all.size()) return false;
  const Match& m = all[static_cast<std::size_t>(source_row)];
  if (status != u"all" && !status_passes(model->status(m))) return false;
  return passes_other(m);
}

bool Filter::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const Rows* model = rows();
  const auto all = model->matches();
  const int lr = left.row();
  const int rr = right.row();
  const Match& ma = all[static_cast<std::size_t>(lr)];
  const Match& mb = all[static_cast<std::size_t>(rr)];
  const auto& ta = *ma.txn;
  const auto& tb = *mb.txn;
  switch (left.column()) {
    // Lines of the same date are ordered by source row, so a day's lines keep the order they have
    // in the model.
    case C_DATE: return std::pair(ta.date, lr) < std::pair(tb.date, rr);
    case C_OUT: return ta.debit < tb.debit;
    case C_IN: return ta.credit < tb.credit;
    case C_BAL: return ta.balance.value_or(NO_BALANCE) < tb.balance.value_or(NO_BALANCE);
    case C_STATUS: return sort_position(model->status(ma)) < sort_position(model->status(mb));
    case C_NARR:
    case C_MODE:
    case C_LEDGER:
    case C_VTYPE:
      return QString::compare(model->data(left, Qt::DisplayRole).toString(), model->data(right, Qt::DisplayRole).toString(),
                              Qt::CaseInsensitive) < 0;
    default: return lr < rr;
  }
}

// Counts the whole model apart from deleted lines, whatever the filter is set to; visible_counts
// is the one that follows the filter.
Counts line_counts(const Rows& model) {
  Counts out = zero_counts();
  for (const auto& m : model.matches()) {
    if (model.deleted.contains(m.txn->idx)) continue;
    ++out[model.status(m)];
    ++out[QStringLiteral("all")];
  }
  sum_groups(out);
  return out;
}

Counts Filter::visible_counts() const {
  Counts out = zero_counts();
  if (const Rows* model = rows()) {
    for (const auto& m : model->matches()) {
      const QString status = model->status(m);
      // The "not done" view hides lines a status chip still counts: a press
      // on it leaves that view and shows them. The first chip lists that
      // view itself, so it counts the lines the view shows.
      if (passes_other(m)) ++out[QStringLiteral("all")];
      // In the "not done" view a line hidden only by its progress still adds to its status chip
      // but not to "all", so the status figures can add up to more than "all".
      if (passes_other(m) || (prog == u"notdone" && passes_other(m, false))) ++out[status];
    }
  }
  sum_groups(out);
  return out;
}

}  // namespace app::rows
