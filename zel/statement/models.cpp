/*
 * Derives what a statement's lines don't store: their amounts, keys, totals, equality and text
 * forms. A key starts as the text of key_text(), or that of the first reading for a corrected
 * line; keys_of_texts() numbers lines whose texts agree, and key_of() hashes the result. Since
 * nothing is cached, a change to a line's date, figures or narration can change its key at the
 * next call. Key maps hold plain addresses of lines, so they serve only while the statement's
 * lines are alive.
 */
#include "zel/statement/models.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>

#include "zel/statement/record_text.h"

namespace zel::models {
namespace {

// The narration part of the key is counted in characters (code points), so a
// rupee sign or a letter outside the basic plane counts once.
constexpr qsizetype KEY_NARRATION_CHARS = 60;

// Walks UTF-16 units but counts a surrogate pair as one, so the cut never falls inside a pair.
// With a count of 2, "a", a pair and "b" step units from 0 to 1 to 3, and left(3) keeps the "a"
// and the whole pair. A lone surrogate counts as one; a shorter text comes back whole.
QString first_chars(const QString& text, qsizetype count) {
  qsizetype units = 0;
  for (qsizetype chars = 0; units < text.size() && chars < count; ++chars) {
    const bool pair = text.at(units).isHighSurrogate() && units + 1 < text.size() &&
                      text.at(units + 1).isLowSurrogate();
    units += pair ? 2 : 1;
  }
  return text.left(units);
}

// Goes into the hashed key text, so its form must stay fixed: 5 March 2024 is "2024-03-05". An
// invalid date has zero parts and gives "0000-00-00".
QString iso_date(const QDate& date) {
  return QStringLiteral("%1-%2-%3")
      .arg(date.year(), 4, 10, QLatin1Char('0'))
      .arg(date.month(), 2, 10, QLatin1Char('0'))
      .arg(date.day(), 2, 10, QLatin1Char('0'));
}

template <typename T>
bool same_pointee(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) {
  // Covers the same object and also two nulls, which count as equal; past this line a single null
  // means different.
  if (a == b) return true;
  return a && b && *a == *b;
}

// The member pointer picks the column to add, so debits and credits share one loop. Null lines are
// skipped, and no lines give a default Decimal.
Decimal sum_over(const std::vector<std::shared_ptr<StatementTxn>>& txns, Decimal StatementTxn::*field) {
  Decimal total;
  for (const auto& txn : txns)
    if (txn) total += (*txn).*field;
  return total;
}

}  // namespace

// When a line carries both figures, the credit wins and the debit is ignored.
Decimal StatementTxn::amount() const { return credit.is_zero() ? debit : credit; }

// A line without figures is "out". So is one with a negative credit, although amount() still
// returns that credit.
QString StatementTxn::direction() const {
  return credit > Decimal() ? QStringLiteral("in") : QStringLiteral("out");
}

// Vouchers already posted carry keys made from this text, so changing its parts, their order or
// the "None" for a missing balance would cut them off from their lines. The reference, value date
// and page take no part and can change without touching the key.
QString StatementTxn::key_text() const {
  const QStringList parts{iso_date(date), direction(), amount().to_string(),
                          first_chars(narration, KEY_NARRATION_CHARS),
                          balance ? balance->to_string() : QStringLiteral("None")};
  return parts.join(u'|');
}

namespace {

// SHA-1 gives 40 hex digits, of which the first 10 (40 bits) are kept; toHex() writes lower case,
// hence toUpper().
QString key_of(const QString& text) {
  const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1);
  return QString::fromLatin1(digest.toHex().left(10)).toUpper();
}

}  // namespace

// Knows nothing of twins: two lines with the same text get the same key here. Where a whole
// statement is at hand, line_keys() tells them apart.
QString StatementTxn::key() const { return key_of(key_text()); }

// All or nothing: one missing or unreadable part gives none, so no key is ever made from half a
// reading. The line returned has its date, narration, debit, credit and balance set; the other
// members keep their defaults, which is enough for key_text().
std::optional<StatementTxn> first_reading(const StatementTxn& t) {
  const std::optional<nlohmann::ordered_json> first = t.raw.get(FIRST_READING);
  if (!first || !first->is_object()) return std::nullopt;
  const auto text = [&first](const char* name) -> std::optional<QString> {
    const auto it = first->find(name);
    // A number or null under the name counts as missing, since get<std::string>() would throw on
    // it.
    if (it == first->end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
  };
  const auto date = text("date"), narration = text("narration"), debit = text("debit"), credit = text("credit"),
             balance = text("balance");
  // An empty balance text passes here, as it is present; it is told apart below.
  if (!date || !narration || !debit || !credit || !balance) return std::nullopt;
  StatementTxn was;
  was.date = QDate::fromString(*date, QStringLiteral("dd-MM-yyyy"));
  const auto dr = Decimal::parse(*debit), cr = Decimal::parse(*credit);
  if (!was.date.isValid() || !dr || !cr) return std::nullopt;
  was.narration = *narration;
  was.debit = *dr;
  was.credit = *cr;
  // Empty means the line was read without a balance, while a text that doesn't parse rejects the
  // whole reading. Taking the second for the first would put "None" into the key text and yield a
  // key the line never had.
  if (!balance->isEmpty()) {
    was.balance = Decimal::parse(*balance);
    if (!was.balance) return std::nullopt;
  }
  return was;
}

namespace {

// The key of every line from the text `text_of` gives it, twins numbered in
// statement order.
template <typename TextOf>
LineKeys keys_of_texts(const Statement& statement, TextOf text_of) {
  LineKeys keys;
  QHash<QString, int> seen;
  for (const auto& t : statement.txns) {
    // A line listed twice is counted once; otherwise it would become its own twin and its key
    // would be overwritten with the numbered one.
    if (!t || keys.contains(t.get())) continue;
    const QString text = text_of(*t);
    // A new text starts at 0 in the hash, so its first line gets n = 1.
    const int n = ++seen[text];
    // The first line hashes the bare text, which under line_keys() equals its own key(). Three
    // lines with text T hash T, T|#2 and T|#3, so putting a further T ahead of them shifts the
    // numbers of all three.
    keys.insert(t.get(), n == 1 ? key_of(text) : key_of(text + QStringLiteral("|#") + QString::number(n)));
  }
  return keys;
}

}  // namespace

LineKeys line_keys(const Statement& statement) {
  return keys_of_texts(statement, [](const StatementTxn& t) { return t.key_text(); });
}

// The text function does two jobs: it gives each line's text as first read, falling back to the
// present text, and notes which lines were corrected. The set is therefore complete only after
// keys_of_texts() has run.
LineKeys first_reading_keys(const Statement& statement) {
  QSet<const StatementTxn*> corrected;
  const auto texts = [&corrected](const StatementTxn& t) {
    const std::optional<StatementTxn> was = first_reading(t);
    if (!was) return t.key_text();
    corrected.insert(&t);
    return was->key_text();
  };
  // Say an untouched line has text T and a later line read T before it was corrected. The
  // corrected one must get the key of T|#2, as it did before the correction; numbering the
  // corrected lines alone would give it the key of T, which belongs to the other.
  LineKeys keys = keys_of_texts(statement, texts);
  // Twins are numbered among all the lines as they were first read; only the
  // corrected ones carry a key of their own here.
  keys.removeIf([&corrected](const LineKeys::iterator& it) { return !corrected.contains(it.key()); });
  return keys;
}

QString Statement::method() const {
  if (ocr_pages.empty()) return QStringLiteral("text");
  // An unset page count of 0 is taken as one page, so a single OCR page then gives "ocr". Three
  // OCR pages out of five give "mixed".
  if (static_cast<int>(ocr_pages.size()) >= std::max(1, pages)) return QStringLiteral("ocr");
  return QStringLiteral("mixed");
}

Decimal Statement::total_debit() const { return sum_over(txns, &StatementTxn::debit); }

Decimal Statement::total_credit() const { return sum_over(txns, &StatementTxn::credit); }

bool Statement::operator==(const Statement& other) const {
  // Equal sizes let the loop index both lists with one counter. Lines are compared by position, so
  // the same lines in another order are not equal.
  if (txns.size() != other.txns.size()) return false;
  for (std::size_t i = 0; i < txns.size(); ++i)
    if (!same_pointee(txns[i], other.txns[i])) return false;
  // Written out by hand because a defaulted comparison would compare the line pointers by address.
  // A new member that should count must be added here; until then a difference in it goes
  // unnoticed.
  return bank == other.bank && account_no == other.account_no && period_from == other.period_from &&
         period_to == other.period_to && other_periods == other.other_periods &&
         opening_balance == other.opening_balance && closing_balance == other.closing_balance &&
         warnings == other.warnings && file == other.file &&
         ocr_pages == other.ocr_pages && pages == other.pages && ocr_confidence == other.ocr_confidence &&
         kind == other.kind && schedule == other.schedule && issues == other.issues &&
         quality == other.quality && printed_opening == other.printed_opening && printed == other.printed &&
         pages_unread == other.pages_unread && page_turns == other.page_turns && page_bends == other.page_bends;
}

bool Match::operator==(const Match& other) const {
  // Two rows that both lack a line, or both lack an entry, agree on that part.
  return same_pointee(txn, other.txn) && same_pointee(entry, other.entry) && status == other.status &&
         score == other.score && reason == other.reason && ledger == other.ledger &&
         vch_type == other.vch_type && group == other.group && post == other.post && alloc == other.alloc;
}

namespace rt = zel::record_text;

QString to_string(const StatementTxn& t) {
  const QString box = t.bbox ? QStringLiteral("(%1, %2, %3, %4)")
                                   .arg(rt::value(t.bbox->x0), rt::value(t.bbox->top), rt::value(t.bbox->x1),
                                        rt::value(t.bbox->bottom))
                             : QStringLiteral("None");
  // The raw cells are shown whole, so a corrected line prints its first reading there beside its
  // present values.
  return rt::record("StatementTxn", {{"date", rt::value(t.date)},
                                     {"narration", rt::value(t.narration)},
                                     {"debit", rt::value(t.debit)},
                                     {"credit", rt::value(t.credit)},
                                     {"balance", rt::value(t.balance)},
                                     {"ref", rt::value(t.ref)},
                                     {"value_date", rt::value(t.value_date)},
                                     {"page", rt::value(t.page)},
                                     {"source", rt::value(t.source)},
                                     {"balance_ok", rt::value(t.balance_ok)},
                                     {"note", rt::value(t.note.get())},
                                     {"idx", rt::value(t.idx)},
                                     {"bbox", box},
                                     {"ocr_conf", rt::value(t.ocr_conf)},
                                     {"raw", rt::value(t.raw.json())},
                                     {"confidence", rt::value(t.confidence)},
                                     {"status", rt::value(t.status)},
                                     {"issues", rt::value(t.issues.get())},
                                     {"calc_balance", rt::value(t.calc_balance)},
                                     {"origin", rt::value(t.origin)}});
}

// A statement's lines and findings are counted rather than listed: a log line
// should stay one line.
QString to_string(const Statement& s) {
  // The printed figures, other periods, page turns and page bends are among the members left out,
  // so two unequal statements can print the same text.
  QStringList pages;
  for (int page : s.ocr_pages) pages << QString::number(page);
  return rt::record("Statement", {{"bank", rt::value(s.bank)},
                                  {"account_no", rt::value(s.account_no)},
                                  {"period_from", rt::value(s.period_from)},
                                  {"period_to", rt::value(s.period_to)},
                                  {"opening_balance", rt::value(s.opening_balance)},
                                  {"closing_balance", rt::value(s.closing_balance)},
                                  {"txns", QStringLiteral("<%1 lines>").arg(s.txns.size())},
                                  {"warnings", QStringLiteral("<%1>").arg(s.warnings.size())},
                                  {"file", rt::value(s.file)},
                                  {"ocr_pages", u'[' + pages.join(QStringLiteral(", ")) + u']'},
                                  {"pages", rt::value(s.pages)},
                                  {"kind", rt::value(s.kind)},
                                  {"schedule", QStringLiteral("<%1 rows>").arg(s.schedule.size())},
                                  {"issues", QStringLiteral("<%1>").arg(s.issues.size())},
                                  {"quality", rt::value(s.quality)},
                                  {"printed_opening", rt::value(s.printed_opening)}});
}

QString to_string(const BookEntry& e) {
  // The voucher's XML is given by its length alone, in UTF-16 units rather than bytes.
  return rt::record("BookEntry", {{"date", rt::value(e.date)},
                                  {"vch_type", rt::value(e.vch_type)},
                                  {"vch_no", rt::value(e.vch_no)},
                                  {"amount", rt::value(e.amount)},
                                  {"direction", rt::value(e.direction)},
                                  {"party", rt::value(e.party)},
                                  {"narration", rt::value(e.narration)},
                                  {"instrument_no", rt::value(e.instrument_no)},
                                  {"bankers_date", rt::value(e.bankers_date)},
                                  {"guid", rt::value(e.guid)},
                                  {"master_id", rt::value(e.master_id)},
                                  {"raw_xml", QStringLiteral("<%1 chars>").arg(e.raw_xml.size())}});
}

QString to_string(const Match& m) {
  // Line and entry are written out in full inside the row, with "None" for a null one. The user
  // flag is not shown.
  return rt::record("Match", {{"txn", m.txn ? to_string(*m.txn) : QStringLiteral("None")},
                              {"entry", m.entry ? to_string(*m.entry) : QStringLiteral("None")},
                              {"status", rt::value(m.status)},
                              {"score", rt::value(m.score)},
                              {"reason", rt::value(m.reason)},
                              {"ledger", rt::value(m.ledger)},
                              {"vch_type", rt::value(m.vch_type)},
                              {"group", rt::value(m.group)},
                              {"post", rt::value(m.post)},
                              {"alloc", m.alloc ? bills::to_string(*m.alloc) : QStringLiteral("None")}});
}

}  // namespace zel::models
