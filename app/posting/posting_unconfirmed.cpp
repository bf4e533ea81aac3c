/*
 * Carries what earlier readings of Tally showed in _seen and uses it to judge whether a new
 * reading may settle the unconfirmed lines. _settle_unconfirmed passes a fresh session through
 * _take_reading, hands the earlier knowledge to zel::pipeline::settle, and then either leaves the
 * lines waiting with a message or updates the table model and the posting register.
 * release_unconfirmed takes chosen lines out of the evidence that holds a reading back, then calls
 * _rematch. Errors while writing the register are caught here and become messages to the user.
 */
#include <QComboBox>
#include <algorithm>

#include "app/document/document.h"
#include "app/posted_register/posted_register.h"
#include "app/posting/posting.h"
#include "app/posting/posting_texts.h"
#include "app/rows/rows.h"
#include "app/services/notices.h"
#include "app/statement_page/line_table.h"
#include "zel/pipeline/sent_record.h"
#include "zel/pipeline/session.h"
#include "zel/pipeline/settle.h"
#include "zel/pipeline/texts.h"

// Lines Tally may or may not hold (sent in a batch it never answered, or
// acknowledged without a read-back that showed them) are settled by the next
// reading of Tally that can be believed: those whose marker it shows are
// marked posted and recorded, the rest are free to post again. Until then the
// posting register keeps them, so that neither a new start nor another file
// of the same account offers them again.
namespace app::posting {

namespace {

// The books a session read: readings of other books say nothing of these.
QString books_of(const zel::pipeline::Session& s) { return texts::session_company(s) + u'\n' + s.bank_ledger(); }

// The lines of `s` that the posting register holds as posted or acknowledged
// now: another window or program may have posted some since they were shown.
QSet<QString> registered_lines(const zel::pipeline::Session& s) {
  QSet<QString> out;
  const posted_register::Loaded loaded = posted_register::peek(texts::session_company(s), s.bank_ledger());
  // A register without entries adds nothing to what is known, and the line keys need not be worked
  // out.
  if (!loaded.entries.is_object() || loaded.entries.empty()) return out;
  const zel::models::LineKeys keys = zel::models::line_keys(s.statement);
  for (const auto& t : s.statement.txns) {
    const QString key = keys.value(t.get());
    const auto entry = loaded.entries.find(key.toStdString());
    // An entry still UNANSWERED is no proof that Tally holds the line, so it is left out; an entry
    // in another state counts as held.
    if (entry != loaded.entries.end() && posted_register::pending_state(*entry) != posted_register::UNANSWERED)
      out.insert(key);
  }
  return out;
}

}  // namespace

// Joins what readings showed with what the table says now. Say A is acknowledged, B was never
// answered and C was released, all three unconfirmed: A goes into in_tally, B sets maybe, and C
// does neither. Lines already marked posted join in_tally as well.
zel::pipeline::Knowledge Posting::_knowledge() const {
  zel::pipeline::Knowledge known = _seen;
  // Worked out anew on each call, since lines are settled or released between readings.
  known.maybe = false;
  if (const rows::Rows* model = _line_table.model()) {
    for (const QString& key : model->unconfirmed) {
      if (model->acknowledged.contains(key))
        known.in_tally.insert(key);
      else if (!_released.contains(key))
        known.maybe = true;
    }
    for (const auto& [key, when] : model->posted_keys) known.in_tally.insert(key);
  }
  return known;
}

// Widens _knowledge() with the posting register and the sent record for the books of `s`, which
// may know of lines this window's table does not.
zel::pipeline::Knowledge Posting::_knowledge_for(const zel::pipeline::Session& s) const {
  zel::pipeline::Knowledge known = _knowledge();
  known.in_tally.unite(registered_lines(s));
  zel::pipeline::sent_record::add_known(s, known);
  return known;
}

// Returns what was known before this reading. The order matters: the knowledge is taken first and
// _seen learns from the reading last, so a reading is measured against earlier evidence and not
// against itself. The session also gets a copy of the known lines and vouchers.
zel::pipeline::Knowledge Posting::_take_reading(zel::pipeline::Session& fresh) {
  // Another company or bank ledger starts from nothing, or the lines of the former books would
  // count as lacking from this reading.
  if (books_of(fresh) != _seen_in) {
    _seen = {};
    _seen_in = books_of(fresh);
  }
  const zel::pipeline::Knowledge known = _knowledge_for(fresh);
  fresh.known_in_tally = known.in_tally;
  fresh.known_vouchers = known.vouchers;
  if (fresh.tally_read) zel::pipeline::learn(_seen, *fresh.tally_read);
  return known;
}

// Takes the keys out of what readings showed, so that a later reading without them is not held
// against _seen. Marks in the table and entries in the register stay and still count in
// _knowledge_for().
void Posting::forget_shown(const QStringList& keys) {
  for (const QString& key : keys) _seen.in_tally.remove(key);
}

void Posting::forget_readings() {
  _seen = {};
  // Cleared along with _seen, so the next session's books count as new.
  _seen_in.clear();
  _released.clear();
  _unseen_reads = 0;
}

// Marks the lines posted in the table first and writes the register after, so a failed write still
// leaves them marked in this window. Returns the message for the user, empty when the write went
// through or there was nothing to mark.
QString Posting::_mark_in_tally(const zel::pipeline::Session& s, const QStringList& keys) {
  rows::Rows* model = _line_table.model();
  if (keys.isEmpty() || !model) return QString();
  const QString now = services::app_clock().now().toString(QStringLiteral("dd-MM-yyyy HH:mm"));
  // Keys that no line of this statement has drop out here, so the count in the message is of lines
  // found, not of keys asked for.
  const auto [lines, found] = texts::lines_keyed(s.statement, keys);
  for (const QString& key : found) model->posted_keys[key] = now;
  try {
    posted_register::add(texts::session_company(s), s.bank_ledger(), lines, found, s.pdf);
  } catch (const std::exception& e) {
    return QStringLiteral("Tally holds %1 line(s) that were not confirmed; they are marked posted, but the posting "
                          "register could not be written (")
               .arg(found.size()) +
           QString::fromUtf8(e.what()) + QStringLiteral("). Open the statement again before posting anything more.");
  }
  return QString();
}

// Writes the lines into the register in the state `pending` and leaves the table alone. Returns an
// empty text on success, otherwise a warning that only this window now holds them back.
QString Posting::_record_pending(const zel::pipeline::Session& s, const QStringList& keys, const QString& pending) {
  if (keys.isEmpty()) return QString();
  const auto [lines, found] = texts::lines_keyed(s.statement, keys);
  try {
    posted_register::add(texts::session_company(s), s.bank_ledger(), lines, found, s.pdf, pending);
  } catch (const std::exception& e) {
    return QStringLiteral("The %1 line(s) Tally may hold could not be written to the posting register (")
               .arg(found.size()) +
           QString::fromUtf8(e.what()) +
           QStringLiteral("). They wait in this window, but should Korvane be closed before Tally shows them, check "
                          "Tally's Day Book before posting them again.");
  }
  return QString();
}

// True when the reading lacks nothing but lines that Tally acknowledged. Three lacking lines, all
// acknowledged, give true; one unanswered line among them, or a lacking voucher, gives false.
bool Posting::_only_unstored(const zel::pipeline::Lacking& lacking, const QSet<QString>& acknowledged) const {
  // The test for empty lines is needed because all_of over an empty list is true.
  if (lacking.nothing || !lacking.vouchers.empty() || lacking.lines.isEmpty()) return false;
  return std::all_of(lacking.lines.begin(), lacking.lines.end(),
                     [&](const QString& key) { return acknowledged.contains(key); });
}

QString Posting::_unstored_step(const zel::pipeline::Lacking& lacking, const zel::pipeline::Session& reading) const {
  const QString company = texts::session_company(reading);
  const QString period = reading.tally_read ? zel::pipeline::day(reading.tally_read->from) + QStringLiteral(" to ") +
                                                  zel::pipeline::day(reading.tally_read->to)
                                            : QStringLiteral("the statement's period");
  return QStringLiteral("Tally reported the vouchers of these %1 line(s) created, but none of the %2 reading(s) of "
                        "Tally since shows them. Look for them in TallyPrime's Day Book (")
             .arg(lacking.lines.size())
             .arg(std::max(_unseen_reads, 1)) +
         (company.isEmpty() ? QStringLiteral("the company open in Tally") : company) + QStringLiteral(", ") + period +
         QStringLiteral("). If it shows them, Tally is not showing its books to Korvane: check that the company is "
                        "open, then click the Tally status. If it does not, Tally did not store them: select them, "
                        "right-click and choose \"Not in Tally after all - allow posting again\"; Korvane then reads "
                        "Tally once more and offers them for posting when that reading shows them absent.");
}

// Lets go of the acknowledgement of the given lines that are still unconfirmed; other keys are
// ignored. The lines stay in `unconfirmed`, so this alone does not free them for posting: a
// settled reading does.
void Posting::release_unconfirmed(const QStringList& keys) {
  rows::Rows* model = _line_table.model();
  const std::shared_ptr<zel::pipeline::Session> s = _document.session();
  if (!model || !s) return;
  QStringList waiting;
  for (const QString& key : keys)
    if (model->unconfirmed.contains(key)) waiting << key;
  // While the register holds them as acknowledged, every reading that does
  // not show them stays unbelieved.
  try {
    posted_register::remove(texts::session_company(*s), s->bank_ledger(), waiting);
  } catch (const std::exception& e) {
    _notices.error(QStringLiteral("The %1 line(s) could not be let go: the posting register could not be written (")
                       .arg(waiting.size()) +
                   QString::fromUtf8(e.what()) + QStringLiteral("). They stay not confirmed."));
    // Nothing in the window has changed yet, so table and register still agree after a failed
    // write.
    return;
  }
  for (const QString& key : waiting) {
    model->acknowledged.remove(key);
    // Without this, a line no longer acknowledged would count as unanswered in _knowledge() and
    // set maybe again.
    _released.insert(key);
  }
  _rematch();
}

// Returns false just when the reading could not be used for the check. True also covers a reading
// that was not believed, where the lines keep waiting, so callers must not take true to mean
// settled.
bool Posting::_settle_unconfirmed(zel::pipeline::Session& fresh) {
  rows::Rows* model = _line_table.model();
  // Runs ahead of the early return, so that a reading is learned from even when no line is
  // waiting.
  const zel::pipeline::Knowledge known = _take_reading(fresh);
  if (!model || model->unconfirmed.isEmpty()) return true;
  QStringList pending(model->unconfirmed.begin(), model->unconfirmed.end());
  // The set gives its keys in no fixed order; sorting makes the order the same from one reading to
  // the next.
  std::sort(pending.begin(), pending.end());
  const zel::pipeline::Settling settled = zel::pipeline::settle(fresh, pending, known);
  const QString again = QStringLiteral(
      " They stay not confirmed: none is posted again, and they are checked at the next reading of Tally (click the "
      "Tally status).");
  if (!settled.read) {
    _notices.toast(QStringLiteral("Korvane could not check the %1 unconfirmed line(s) with Tally (")
                                 .arg(pending.size()) +
                             settled.why_not + QStringLiteral(").") + again,
                         8000);
    return false;
  }
  if (!settled.why_not.isEmpty()) {
    const bool unstored = _only_unstored(settled.lacking, model->acknowledged);
    // Counts the readings that lacked acknowledged lines and nothing else, for the number in
    // _unstored_step(). Other failed checks leave it as it is.
    if (unstored) ++_unseen_reads;
    _notices.error(QStringLiteral("The %1 unconfirmed line(s) were not settled: ").arg(pending.size()) + settled.why_not +
                   QStringLiteral(". Check in TallyPrime that the company is open and shows its vouchers.") + again +
                   u' ' +
                   (unstored ? _unstored_step(settled.lacking, fresh)
                             : QStringLiteral("Should Tally's Day Book show that it holds none of them, right-click "
                                              "them and choose \"Not in Tally after all - allow posting again\".")));
    return true;
  }
  // The reading is believed from here on. `pending` and `settled` hold their own lists, so the
  // table's sets can be emptied before the lines are marked.
  model->unconfirmed.clear();
  model->acknowledged.clear();
  _released.clear();
  _unseen_reads = 0;
  // A failed write does not end the work: the lines not taken must still leave the register, and
  // both messages are joined into one.
  QString failure = _mark_in_tally(fresh, settled.in_tally);
  // Lines Tally did not take leave the register, which kept them from being offered.
  try {
    if (!settled.not_taken.isEmpty())
      posted_register::remove(texts::session_company(fresh), fresh.bank_ledger(), settled.not_taken);
  } catch (const std::exception& e) {
    failure += (failure.isEmpty() ? QString() : QStringLiteral("\n\n")) +
               QStringLiteral("The lines Tally did not take could not be taken out of the posting register (") +
               QString::fromUtf8(e.what()) + QStringLiteral("); they can be posted from this window.");
  }
  if (!failure.isEmpty()) _notices.error(failure);
  _notices.toast(QStringLiteral("Checked with Tally: %1 unconfirmed line(s) are in Tally and marked posted, %2 were "
                                      "not taken and can be posted.")
                           .arg(settled.in_tally.size())
                           .arg(settled.not_taken.size()),
                       6000);
  return true;
}

}  // namespace app::posting
