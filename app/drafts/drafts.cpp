/*
 * Keeps one draft per statement file and splits its restoring in two. After begin has cleared the
 * state of the previous file, _restore_draft puts line changes into a fresh reading, and
 * _apply_draft lays the row decisions over the matches once the session has them. From then on
 * _save_draft writes the whole draft anew, gathering it from the line changes, the answers, the
 * match rows, the row model and the created ledgers. Line changes and answers go with the file,
 * while row decisions, posted marks and created ledgers count only under the company and bank
 * ledger they were made for.
 */
#include "app/drafts/drafts.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "app/document/document.h"
#include "app/installation/paths.h"
#include "app/rows/rows.h"
#include "app/services/clock.h"
#include "app/services/notices.h"
#include "app/services/prompts.h"
#include "app/tally_session/tally_session.h"
#include "zel/books/reconcile.h"
#include "zel/errors.h"
#include "zel/pipeline/session.h"

// Drafts: the user's unposted work on the open statement, saved after every
// change and laid back over the rows when the statement is shown again.
namespace app::drafts {

namespace {

namespace rc = zel::reconcile;

std::string utf8(const QString& text) { return text.toStdString(); }
QString text_of(const Json& v) { return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString(); }

// What a stored value counts as where a yes/no is read.
bool truth(const Json& v) {
  // A missing member is passed in as null and so counts as no: a stored row without "post" is not
  // marked for posting.
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0;
  if (v.is_string() || v.is_array() || v.is_object()) return !v.empty();
  return false;
}

// "bills" is written only when something is allocated. restore_row leaves the fresh row's
// allocation alone when that member is absent.
Json row_entry(const zel::models::Match& m) {
  Json e = Json::object();
  e["ledger"] = utf8(m.ledger);
  e["vch_type"] = utf8(m.vch_type);
  e["group"] = utf8(m.group);
  e["post"] = m.post;
  e["status"] = utf8(m.status);
  e["reason"] = utf8(m.reason);
  if (m.alloc && !m.alloc->items.empty()) e["bills"] = m.alloc->to_json();
  return e;
}

// Lays one stored row entry over a fresh match row; false when it does not apply.
bool restore_row(zel::models::Match& m, const Json& e) {
  // `e` must be an object, which _apply_draft checks beforehand; value() throws on other types.
  const QString stored_status = text_of(e.value("status", Json()));
  // What may be restored depends on the fresh status. An open row takes the stored choices, a
  // probable match can only be raised to matched, and a row of another status is left alone.
  if (m.status == rc::NEW_VOUCHER || m.status == rc::REVIEW) {
    // An empty stored ledger is laid over the row too, whereas an empty voucher type or group
    // leaves the fresh value in place.
    if (e.contains("ledger")) m.ledger = text_of(e["ledger"]);
    if (const QString v = text_of(e.value("vch_type", Json())); !v.isEmpty()) m.vch_type = v;
    if (const QString g = text_of(e.value("group", Json())); !g.isEmpty()) m.group = g;
    m.post = truth(e.value("post", Json()));
    if (const auto bills = e.find("bills"); bills != e.end() && truth(*bills)) {
      auto alloc = zel::bills::Allocation::from_json(*bills);
      // Must follow the ledger, because the allocation is kept only when its party is the ledger
      // the row now has. Bills stored for party A on a row that now names B are dropped.
      m.alloc = alloc && alloc->party == m.ledger ? alloc : std::nullopt;
    }
    // The status moves in one direction only: a stored NEW_VOUCHER lifts a REVIEW row, but a
    // stored REVIEW does not pull a NEW_VOUCHER row back.
    if (stored_status == rc::NEW_VOUCHER && m.status == rc::REVIEW) m.status = rc::NEW_VOUCHER;
  } else if (m.status == rc::PROBABLE && stored_status == rc::MATCHED) {
    m.status = rc::MATCHED;
  } else {
    return false;
  }
  if (const QString r = text_of(e.value("reason", Json())); !r.isEmpty()) m.reason = r;
  // _save_draft records only rows with this mark, so without it a restored decision would vanish
  // from the draft at the next save.
  m.user = true;
  return true;
}

}  // namespace

// The row model is asked for through `rows` at each use and may be null, so no pointer to it is
// kept between calls.
Drafts::Drafts(document::Document& document, tally_session::TallySession& tally, std::function<rows::Rows*()> rows,
               const services::Notices& notices, std::function<void()> saved)
    : _document(document), _tally(tally), _rows(std::move(rows)), _notices(notices), _saved(std::move(saved)) {}

// Run this before anything of a new file is restored: state left from the previous one would be
// saved into the new file's draft. An empty key turns both saving and restoring off.
void Drafts::begin(const QString& key) {
  _lines = LineChanges{};
  _answers = Json::object();
  _empty_books = Json::object();
  _saved_at.reset();
  _file_key = key;
}

QString Drafts::_draft_path() const {
  if (_file_key.isEmpty()) return {};
  return QDir(paths::data_dir()).filePath(QStringLiteral("drafts/") + _file_key + QStringLiteral(".json"));
}

// Saves at once, without delay or queue.
void Drafts::_schedule_draft() { _save_draft(); }

void Drafts::_save_draft() {
  const auto& session = _document.session();
  // Until the statement has been matched nothing is written. Changes made before that, such as an
  // answered ledger, wait in the members for the next save that gets past this test.
  if (_file_key.isEmpty() || !session || !session->recon || _draft_paused) return;
  try {
    const QString path = _draft_path();
    const auto& st = session->statement;
    const auto keys = zel::models::line_keys(st);
    const auto* model = _rows();
    const auto& [fixes, added, dismissed, added_last] = _lines;

    Json rows = Json::object();
    for (const auto& m : session->recon->matches)
      if (m.user) rows[utf8(keys.value(m.txn.get()))] = row_entry(m);
    Json made = Json::object();
    for (const auto& [name, group] : _tally.created()) made[utf8(name)] = utf8(group);
    Json posted = Json::object();
    if (model)
      for (const auto& [key, when] : model->posted_keys) posted[utf8(key)] = utf8(when);
    const Json deleted = deleted_keys(st, model ? model->deleted : QSet<int>());
    const Json gone = dismissed_keys(st, dismissed);

    const bool exists = QFileInfo::exists(path);
    // The draft's two kinds of work: what is tied to the present company and bank ledger, and what
    // is tied to the file alone. They are told apart because only the first can be carried over
    // from the stored draft below.
    const bool context_work = !rows.empty() || !made.empty() || !posted.empty();
    const bool file_work = (fixes.is_object() && !fixes.empty()) || (added.is_array() && !added.empty()) ||
                           !deleted.empty() || !gone.empty() || !_answers.empty() || !_empty_books.empty();
    // Merely opening a statement creates no draft. An existing file is still brought up to date,
    // so taking back the last change also removes it from the draft.
    if (!context_work && !file_work && !exists) return;

    Context here{_tally.company_name(), session->bank_ledger()};
    if (!context_work && exists) {
      // Only looking at the statement under another company or bank ledger
      // must not wipe the decisions made under the one it was worked in.
      if (const auto old = read(path)) {
        const auto then = context(*old);
        // Example: the draft was worked under company A and is now viewed under B with no
        // decisions there. A's rows, created ledgers and posted marks are carried over, while the
        // file's own work is written as it stands now. Once B has a decision of its own, this
        // branch is skipped and B's work is written under B's name.
        if (then && *then != here) {
          const auto keep = [&](const char* name) {
            const auto it = old->find(name);
            return it != old->end() && it->is_object() ? *it : Json::object();
          };
          rows = keep("rows");
          made = keep("created");
          posted = keep("posted");
          // The carried decisions keep their own context. Under the present names, _apply_draft
          // would lay them over books they were not made for.
          here = *then;
        }
      }
    }

    Json draft = Json::object();
    draft["rows"] = rows;
    draft["created"] = made;
    draft["fixes"] = fixes.is_object() ? fixes : Json::object();
    draft["posted"] = posted;
    draft["added"] = added.is_array() ? added : Json::array();
    // Ids of removed added lines are never given again, across reopening too.
    draft["added_last"] = added_last;
    draft["dismissed"] = gone;
    draft["deleted"] = deleted;
    draft["company"] = utf8(here.company);
    draft["ledger"] = utf8(here.ledger);
    draft["answered_ledgers"] = _answers;
    // Only where the user said so: drafts without it stay as they were written before.
    if (!_empty_books.empty()) draft["empty_books"] = _empty_books;

    const Written written = write(path, encode(draft));
    // When the file already held these bytes, a known save time stands; if none is known yet, the
    // file's modification time serves.
    if (written.written)
      _saved_at = services::app_clock().now();
    else if (!_saved_at)
      _saved_at = QFileInfo(path).lastModified();
    // Ends a run of failures, so the next one is announced again.
    _draft_failed = false;
    if (!written.set_aside.isEmpty())
      services::prompts().warning(_notices.window(), QStringLiteral("Korvane"),
                                  QStringLiteral("The draft file of this statement had been damaged; your work as it "
                                                 "stands now was saved in a new one.\n\nThe damaged file was kept as:\n") +
                                      QDir::toNativeSeparators(written.set_aside));
  } catch (const std::exception& e) {
    // Never shown as saved when it is not; one notice per run of failures.
    _saved_at.reset();
    if (!_draft_failed && _notices.has_toast()) {
      const auto* error = dynamic_cast<const zel::Error*>(&e);
      _notices.toast(QStringLiteral("Your changes could not be saved: ") +
                     (error ? error->message() : QString::fromUtf8(e.what())));
    }
    _draft_failed = true;
  }
}

void Drafts::_restore_draft(zel::models::Statement& st) {
  // A draft that cannot be read costs the restored work only: whatever was
  // restored before the fault stays, and the statement is still shown.
  try {
    Json draft = Json::object();
    const QString where = _draft_path();
    if (!where.isEmpty() && QFileInfo::exists(where)) {
      QFile f(where);
      if (!f.open(QIODevice::ReadOnly)) return;
      // This parse throws on damaged text and so ends in the silent catch below. Telling the user
      // and moving the file away is left to _apply_draft.
      draft = Json::parse(f.readAll().toStdString());
    }
    if (!draft.is_object()) return;
    // The answers are taken before the lines, so a fault while restoring lines does not cost them.
    _answers = answered_ledgers(draft);
    _empty_books = empty_books(draft);
    _lines = restore_lines(st, draft);
  } catch (...) {
  }
}

// An empty result means that the user has given no answer for this company.
QString Drafts::answered_ledger(const QString& company) const {
  const auto it = _answers.find(utf8(company));
  return it == _answers.end() ? QString() : text_of(*it);
}

void Drafts::answer_ledger(const QString& company, const QString& ledger) {
  if (ledger.isEmpty()) return;
  // One answer is held per company; a later one replaces it.
  _answers[utf8(company)] = utf8(ledger);
  _save_draft();
}

bool Drafts::books_empty(const QString& company, const QString& ledger) const {
  const auto it = _empty_books.find(utf8(company));
  if (it == _empty_books.end() || !it->is_array()) return false;
  // Names are compared exactly, case included.
  return std::any_of(it->begin(), it->end(), [&](const Json& name) { return text_of(name) == ledger; });
}

void Drafts::answer_books_empty(const QString& company, const QString& ledger) {
  if (ledger.isEmpty() || books_empty(company, ledger)) return;
  // For a company not seen before, operator[] adds a null entry, which the next line turns into a
  // list. The early return above keeps each ledger from being listed twice.
  Json& ledgers = _empty_books[utf8(company)];
  if (!ledgers.is_array()) ledgers = Json::array();
  ledgers.push_back(utf8(ledger));
  _save_draft();
}

// Needs a matched session, and returns how many restored decisions are on lines not yet posted.
// The steps go from what holds for the file to what holds for one company and bank ledger, with
// the context test between them.
int Drafts::_apply_draft() {
  if (_file_key.isEmpty() || !_document.session() || !_document.session()->recon) return 0;
  zel::pipeline::Session& s = *_document.session();
  auto* model = _rows();
  const QString path = _draft_path();
  if (!QFileInfo::exists(path)) return 0;
  const auto draft = read(path);
  // The file exists at this point, so no result means that it could not be opened or is not a JSON
  // object.
  if (!draft) {
    // Moved away at once: the next save must not write over the work it holds.
    try {
      _tell_draft_damaged(set_aside_damaged(path), QString());
    } catch (const zel::Error& e) {
      // The move failed and the file is still in place, so the user is told why and that saving is
      // blocked.
      _tell_draft_damaged(QString(), e.message());
    }
    return 0;
  }

  // Deleted lines belong to the file, whoever's books it is matched against.
  if (model) model->deleted = deleted_ids(s.statement, draft->value("deleted", Json::array()));

  // Decisions, posted marks and created ledgers belong to the company and
  // bank ledger they were made for.
  const Context here{_tally.company_name(), s.bank_ledger()};
  // A draft that records no context differs from every context, so its row decisions are not
  // applied either.
  if (context(*draft) != here) return 0;

  if (const auto it = draft->find("created"); it != draft->end() && it->is_object())
    for (const auto& [name, group] : it->items())
      _tally.restore_created(QString::fromStdString(name), text_of(group));
  // The posted marks go in before the rows, because the count below looks them up.
  if (const auto it = draft->find("posted"); it != draft->end() && it->is_object() && model)
    for (const auto& [key, when] : it->items()) model->posted_keys.insert(QString::fromStdString(key), text_of(when));

  const auto it = draft->find("rows");
  if (it == draft->end() || !it->is_object()) return 0;
  const Json& stored = *it;
  const auto keys = zel::models::line_keys(s.statement);
  // Only lines still open count: a posted line's decision is done with.
  int restored = 0;
  // Rows are found by line key, so a stored entry whose line is absent from this reading is passed
  // over.
  for (auto& m : s.recon->matches) {
    const QString key = keys.value(m.txn.get());
    const auto e = stored.find(utf8(key));
    if (e == stored.end() || !e->is_object() || e->empty()) continue;
    // A posted line still gets its decision back but is not counted: with five entries restored
    // and two of those lines posted, the result is 3.
    if (restore_row(m, *e) && !(model && model->posted_keys.contains(key))) ++restored;
  }
  return restored;
}

void Drafts::_tell_draft_damaged(const QString& set_aside, const QString& failure) {
  QString text = QStringLiteral("The saved work on this statement could not be restored: its draft file is damaged. "
                                "The statement is shown as read, without your earlier changes on it.");
  // An empty `set_aside` means that the file is still in the way; only then is `failure` shown.
  if (!set_aside.isEmpty())
    text += QStringLiteral("\n\nThe damaged file was kept as:\n") + QDir::toNativeSeparators(set_aside);
  else
    text += QStringLiteral("\n\nThe damaged file could not be moved aside (") + failure +
            QStringLiteral("), so your changes cannot be saved until it is moved or removed:\n") +
            QDir::toNativeSeparators(_draft_path());
  services::prompts().warning(_notices.window(), QStringLiteral("Korvane"), text);
}

// The draft is saved and `_saved` is called even when there is no row model or toast; only the
// progress message depends on those.
void Drafts::save_work() {
  if (!_document.session()) return;
  _save_draft();
  _saved();
  const auto* model = _rows();
  if (!model || !_notices.has_toast()) return;
  const auto pc = model->progress_counts();
  const rows::Done progress = rows::done_of(pc);
  _notices.toast(QStringLiteral("Saved · ") + QString::number(progress.done) + QStringLiteral(" of ") +
                     QString::number(progress.lines) + QStringLiteral(" done, ") +
                     QString::number(pc.value(QStringLiteral("mapped"))) +
                     QStringLiteral(" mapped not posted. Continue any time from Recent activity."),
                 6000);
}

}  // namespace app::drafts
