#include "zel/pipeline/post.h"

#include <QStringList>
#include <algorithm>
#include <initializer_list>
#include <variant>

#include "zel/pipeline/config_entries.h"
#include "zel/pipeline/guard.h"
#include "zel/pipeline/import_files.h"
#include "zel/pipeline/posting_lock.h"
#include "zel/pipeline/sent_record.h"
#include "zel/pipeline/settle.h"
#include "zel/pipeline/texts.h"
#include "zel/tally/daybook.h"
#include "zel/tally/imports.h"

namespace zel::pipeline {

namespace {

// Sends "§" + the fields joined by "|" to the events callback, when there is one.
class Emitter {
 public:
  explicit Emitter(const Progress& events) : events_(events) {}

  void operator()(std::initializer_list<std::variant<long long, QString>> fields) const {
    if (!events_) return;
    QStringList parts;
    for (const auto& f : fields)
      parts.append(std::holds_alternative<QString>(f) ? std::get<QString>(f)
                                                      : QString::number(std::get<long long>(f)));
    events_(u'§' + parts.join(u'|'));
  }

 private:
  const Progress& events_;
};

const QString STEP = QStringLiteral("step");
const QString BATCH = QStringLiteral("batch");

// One import phase: the new vouchers or the banker's dates.
struct Phase {
  long long step;
  QString label;
  QString word;
  const QStringList& items;
  const std::vector<models::Match*>* rows;  // the rows behind the items; only for new vouchers
  const models::LineKeys* keys;             // the statement's line keys; only for new vouchers
};

QString error_text(const std::exception& e) {
  if (const auto* z = dynamic_cast<const Error*>(&e)) return z->message();
  return QString::fromUtf8(e.what());
}

void append_texts(Session& s, const QString& prefix, const QStringList& texts) {
  for (const QString& text : texts) s.problems.append(prefix + text);
}

// Why a posting sends nothing more.
struct Stop {
  QString why;
  bool left = false;  // something was left unsent then
};

// Sends one phase in batches; returns the errors plus exceptions Tally
// reported. Each batch goes only while the company's lock is still held, and
// only once its lines are written down as sent (the computer's record of
// postings and the caller's own, `before_sending`): once the lock is lost,
// or the lines cannot be written down, `stop` says why and nothing more is
// sent. The lock is looked at again after each answer, so that a lock lost
// while Tally took the last batch is told too.
long long run_phase(Session& s, const Phase& p, const std::optional<QString>& company, const PostingLocks& locks,
                    Stop& stop, const Emitter& send_event) {
  send_event({STEP, p.step});
  long long created = 0, altered = 0, errors = 0;
  const long long n = p.items.size();
  if (n > 0) send_event({QStringLiteral("count"), 0LL, n, p.word});
  const long long batches = (n + BATCH_SIZE - 1) / BATCH_SIZE;
  for (long long k = 1; k <= batches; ++k) {
    const long long i = BATCH_SIZE * (k - 1);
    const long long end = std::min(i + BATCH_SIZE, n);
    send_event({BATCH, k, batches, QStringLiteral("run"), i, n, p.word});
    if (stop.why.isEmpty()) stop.why = lost_lock(s, locks);
    if (!stop.why.isEmpty()) {
      stop.left = true;
      send_event({BATCH, k, batches, QStringLiteral("fail"), i, n, p.word});
      break;
    }
    QStringList sent;
    if (p.rows)
      for (long long j = i; j < end; ++j) {
        const models::StatementTxn& t = *(*p.rows)[j]->txn;
        sent.append(p.keys->value(&t, t.key()));
      }
    try {
      sent_record::sending(s, locks, sent);
      if (s.before_sending && !sent.isEmpty()) s.before_sending(sent);
    } catch (const std::exception& e) {
      stop = {QStringLiteral("Korvane writes down what it sends to Tally before it sends it, and could not (") +
                  error_text(e) + u')',
              true};
      send_event({BATCH, k, batches, QStringLiteral("fail"), i, n, p.word});
      break;
    }
    s.unanswered.insert(sent.begin(), sent.end());
    const tally::ImportResult reply = s.client->import_xml(tally::wrap_messages(company, p.items.mid(i, end - i)));
    for (const QString& key : sent) s.unanswered.erase(key);
    // An envelope that says the import failed acknowledges nothing, whatever
    // it counts as created.
    const bool refused = reply.refused();
    created += refused ? 0 : reply.created;
    altered += refused ? 0 : reply.altered;
    const long long bad = std::max(reply.errors + reply.exceptions, refused ? 1LL : 0LL);
    errors += bad;
    if (refused && reply.messages.isEmpty())
      s.problems.append(p.label + QStringLiteral(": Tally answered with an error (status ") + reply.status +
                        QStringLiteral(") although it counted ") + QString::number(reply.created) +
                        QStringLiteral(" created; the batch is not taken as posted"));
    const bool taken = bad == 0 && reply.created >= end - i;
    if (p.rows && taken) s.acknowledged.insert(sent.begin(), sent.end());
    // Refused whole, the batch left nothing in Tally; refused in part, which
    // of its lines Tally took is for a reading to tell.
    const bool none_taken = refused || (bad > 0 && reply.created == 0);
    try {
      sent_record::answered(s, locks, taken ? sent : QStringList(), none_taken ? sent : QStringList());
    } catch (const std::exception& e) {
      s.problems.append(p.label + QStringLiteral(": Tally's answer could not be written down (") + error_text(e) +
                        QStringLiteral("); the lines stay recorded as sent"));
    }
    append_texts(s, p.label + QStringLiteral(": "), reply.messages);
    if (stop.why.isEmpty()) stop.why = lost_lock(s, locks);
    send_event({BATCH, k, batches, bad != 0 ? QStringLiteral("fail") : QStringLiteral("ok"), end, n, p.word});
  }
  if (n > 0)
    s.actions.emplace_back(p.label, QString::number(created != 0 ? created : altered) + QStringLiteral(" of ") +
                                        QString::number(n) + QStringLiteral(" (errors ") + QString::number(errors) +
                                        u')');
  return errors;
}

// Leaves out the rows the checks hold back, rebuilding their voucher messages.
void hold_back(Session& s, ImportPieces& pieces, const HoldBacks& held, qsizetype bill_held,
               const Progress& progress) {
  std::vector<models::Match*> kept;
  QStringList vouchers;
  const QString bank = entry_text(entry(s.cfg, "tally"), "bank_ledger");
  const models::LineKeys keys = models::line_keys(s.statement);
  for (models::Match* row : pieces.to_post) {
    if (held.count(row)) continue;
    kept.push_back(row);
    vouchers.append(tally::new_voucher_xml(*row->txn, bank, row->ledger, row->vch_type, true, row->alloc,
                                           keys.value(row->txn.get())));
  }
  pieces.to_post = std::move(kept);
  pieces.vouchers = std::move(vouchers);

  const qsizetype n = static_cast<qsizetype>(held.size()) - bill_held;
  qsizetype earlier = 0;
  for (const auto& [row, reason] : held)
    if (reason.startsWith(QStringLiteral("already posted"))) ++earlier;
  if (n > 0)
    s.actions.emplace_back(QStringLiteral("Not posted - already in Tally"),
                           QString::number(n) + QStringLiteral(" line(s) (") + QString::number(earlier) +
                               QStringLiteral(" posted earlier by Korvane, ") + QString::number(n - earlier) +
                               QStringLiteral(" possible duplicates)"));
  for (models::Match& row : s.recon->matches) {
    const auto it = held.find(&row);
    if (it != held.end()) row.reason = QStringLiteral("NOT POSTED - ") + it->second;
  }
  if (n > 0) progress(QStringLiteral("  ") + QString::number(n) + QStringLiteral(" line(s) held back: already in Tally"));
}

void create_ledgers(Session& s, const ImportPieces& pieces) {
  if (pieces.missing.empty()) return;
  const config::Map& flag = entry(entry(s.cfg, "new_vouchers"), "create_missing_ledgers");
  if (!flag.is_null() && !config::truth(flag)) {
    QStringList names;
    for (const auto& [name, group] : pieces.missing) names.append(name);
    s.problems.append(QStringLiteral("Missing ledgers (create them or enable create_missing_ledgers): ") +
                      names.join(QStringLiteral(", ")));
    return;
  }
  const tally::ImportResult reply = s.client->import_xml(ledgers_envelope(pieces));
  s.actions.emplace_back(QStringLiteral("Ledgers created"), QString::number(reply.created) + QStringLiteral(" (errors ") +
                                                                 QString::number(reply.errors) + u')');
  append_texts(s, QStringLiteral("Ledger import: "), reply.messages);
}

// What Tally shows after the imports.
struct ReadBack {
  long long dated = 0;   // bank entries of the window carrying a banker's date within the statement
  TallyReading reading;  // the markers of every entry in the window
  QHash<QString, QSet<QString>> vouchers_of;  // each marker's line key to the vouchers carrying it
};

ReadBack read_back(Session& s, const QString& bank) {
  const QDate first = s.statement.txns.front()->date;
  const QDate lo = s.lo.value_or(first);
  const QDate hi = s.hi.value_or(s.statement.txns.back()->date);
  ReadBack back;
  const auto entries = s.client->fetch_bank_entries(lo, hi, bank);
  for (const auto& e : entries) {
    if (e->bankers_date && *e->bankers_date >= first && *e->bankers_date <= hi) ++back.dated;
    const QString voucher = e->guid.isEmpty() ? e->master_id + u'|' + e->vch_type + u'|' + e->vch_no : e->guid;
    for (const QString& key : tally::marked_keys(e->narration)) back.vouchers_of[key].insert(voucher);
  }
  back.reading = reading_of(entries, lo, hi);
  return back;
}

// Tally's import reply alone proves nothing: it may count a voucher as created
// that it then does not hold. A line is confirmed only when the read-back
// shows its marker. The read-back is believed only when it shows every
// voucher Korvane knows is in Tally, those just acknowledged included, so it
// never frees a line it does not show: the line stays acknowledged, not
// confirmed, and is not posted again until a reading of Tally shows it, or
// the user, having found it missing from Tally's Day Book, lets it go.
// Returns how many lines are left unconfirmed.
long long confirm_read_back(Session& s, const std::vector<models::Match*>& rows, const models::LineKeys& keys,
                            const TallyReading& found) {
  long long unsure = 0;
  for (models::Match* row : rows) {
    const QString key = keys.value(row->txn.get(), row->txn->key());
    if (!s.acknowledged.count(key)) continue;
    if (found.marks.contains(key))
      s.confirmed.insert(key);
    else
      ++unsure;
  }
  if (unsure > 0)
    s.actions.emplace_back(QStringLiteral("Not confirmed - Tally's reading after posting was not believed"),
                           QString::number(unsure) +
                               QStringLiteral(" line(s): reported created by Tally, but not shown by its books read "
                                              "back - not marked posted, and not posted again until a reading of "
                                              "Tally shows them (") +
                               unbelievable(found, knowledge_of(s), s.statement) + u')');
  return unsure;
}

// What became of the lines of `rows` that were sent once the lock was lost,
// as the read-back shows them: a line whose marker is on more than one
// voucher was sent by another posting as well. A lock lost while Tally took
// the last batch is told whatever the read-back shows; one lost before a
// batch is told already (nothing more was sent), and only doubled lines add
// to that.
void tell_lost_lock(Session& s, const Stop& stop, const std::vector<models::Match*>& rows, const models::LineKeys& keys,
                    const ReadBack& back, const Progress& progress) {
  QStringList twice;
  for (const models::Match* row : rows) {
    const QString key = keys.value(row->txn.get(), row->txn->key());
    if (back.vouchers_of.value(key).size() > 1)
      twice << day(row->txn->date) + QStringLiteral(" for ") + amount_text(row->txn->amount());
  }
  if (stop.left && twice.isEmpty()) return;
  const QString found =
      twice.isEmpty()
          ? QStringLiteral("it shows no line of this posting in more than one voucher")
          : QStringLiteral("it shows %1 line(s) of this posting in more than one voucher (%2): delete the extra "
                           "vouchers in TallyPrime")
                .arg(twice.size())
                .arg(twice.mid(0, 5).join(QStringLiteral(", ")) + (twice.size() > 5 ? QStringLiteral(", ...") : QString()));
  s.problems.append(QStringLiteral("Posting lock lost: ") + stop.why +
                    (stop.left ? QString() : QStringLiteral(", while Tally took the last batch")) +
                    QStringLiteral(". Another posting may have sent lines of this one meanwhile; Korvane read Tally "
                                   "back and ") +
                    found + u'.');
  progress(QStringLiteral("  ! ") + s.problems.last());
}

}  // namespace

Session& post(Session& s, const Progress& progress, const Progress& events) {
  const Emitter send_event(events);
  ImportPieces pieces = build_xml(s);
  const auto [ok, why] = can_post(s);
  if (!ok) {
    s.problems.append(QStringLiteral("NOT POSTED: ") + why);
    progress(QStringLiteral("  ! ") + s.problems.last());
    return s;
  }
  // Held from the duplicate check to the read-back, released however the run ends.
  PostingLocks company_lock;
  if (const QString busy = lock_company(s, company_lock, progress); !busy.isEmpty()) {
    s.problems.append(QStringLiteral("NOT POSTED: ") + busy);
    progress(QStringLiteral("  ! ") + s.problems.last());
    return s;
  }
  const QString bank = s.bank_ledger();
  send_event({STEP, 1LL});

  HoldBacks held = already_in_tally(s, pieces.to_post);
  std::vector<models::Match*> unheld;
  for (models::Match* row : pieces.to_post)
    if (!held.count(row)) unheld.push_back(row);
  const HoldBacks bill_held = bills_on_hold(s, unheld);
  if (!bill_held.empty()) {
    const QString n = QString::number(bill_held.size());
    s.actions.emplace_back(QStringLiteral("Not posted - bills to check"),
                           n + QStringLiteral(" line(s): the bills chosen no longer match Tally - choose them again"));
    progress(QStringLiteral("  ") + n + QStringLiteral(" line(s) held back: bills changed in Tally"));
    held.insert(bill_held.begin(), bill_held.end());
  }
  if (!held.empty()) hold_back(s, pieces, held, static_cast<qsizetype>(bill_held.size()), progress);

  create_ledgers(s, pieces);

  const models::LineKeys keys = models::line_keys(s.statement);
  long long errors = 0;
  Stop stop;
  errors += run_phase(s, {2, QStringLiteral("New vouchers created"), QStringLiteral("Posting vouchers"),
                          pieces.vouchers, &pieces.to_post, &keys},
                      pieces.company, company_lock, stop, send_event);
  errors += run_phase(s, {3, QStringLiteral("Bank dates set (vouchers altered)"), QStringLiteral("Setting bank dates"),
                          pieces.alters, nullptr, nullptr},
                      pieces.company, company_lock, stop, send_event);
  if (stop.left) {
    s.problems.append(QStringLiteral("NOT POSTED: ") + stop.why +
                      QStringLiteral(". Korvane sent nothing more; the lines it had not sent are not posted. Post "
                                     "again once no other posting runs: the lines Tally holds by then are held back."));
    progress(QStringLiteral("  ! ") + s.problems.last());
  }
  send_event({STEP, 4LL});

  const ReadBack back = read_back(s, bank);
  // Another posting may have sent lines of this one while it held no lock:
  // what Tally now shows of them is told before anything is reported posted.
  if (!stop.why.isEmpty()) tell_lost_lock(s, stop, pieces.to_post, keys, back, progress);
  s.actions.emplace_back(QStringLiteral("Verified: entries now carrying a bank date in this period"),
                         QString::number(back.dated));
  errors += confirm_read_back(s, pieces.to_post, keys, back.reading);
  s.meta.book_balance_after = s.client->ledger_closing_balance(bank, s.statement.txns.back()->date);
  s.posted = true;
  s.meta.post_summary = PostSummary{pieces.vouchers.size(), pieces.alters.size(), errors};

  QStringList done;
  for (const auto& [label, value] : s.actions) done.append(label + QStringLiteral(": ") + value);
  progress(QStringLiteral("  posted to Tally: ") + done.join(QStringLiteral("; ")));
  return s;
}

}  // namespace zel::pipeline
