/*
 * Turns the draft of one statement file into bytes and back, and translates between line ids,
 * which belong to one reading, and line keys, which are stored. Saving encodes the draft and hands
 * the bytes to write, which moves an unreadable file away before replacing it. On loading,
 * restore_lines changes the statement in place in a fixed order: corrections, added lines, then
 * dismissed placeholders, because keys are read over the lines present at that moment.
 */
#include "app/drafts/draft_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/review/corrections.h"
#include "zel/checks/gaps.h"
#include "zel/errors.h"
#include "zel/pycompat/pyjson.h"
#include "zel/system/file_io.h"

namespace app::drafts {

namespace {

// Stands for the placeholder whose id is GAP_BASE itself, with no line id added, so there is no
// line whose key could name it.
const QString OPENING = QStringLiteral("opening");

QString text_of(const Json& v) { return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString(); }

// The result points into `draft` and is good only while that object lives unchanged. It is null
// when the draft is not an object or lacks the member.
const Json* member(const Json& draft, const char* name) {
  if (!draft.is_object()) return nullptr;
  const auto it = draft.find(name);
  return it == draft.end() ? nullptr : &*it;
}

// The first line (not a placeholder) of the statement whose id is `idx`.
const zel::models::StatementTxn* read_line(const zel::models::Statement& st, int idx) {
  for (const auto& t : st.txns)
    if (t && t->idx == idx && !zel::gaps::is_gap(*t)) return t.get();
  return nullptr;
}

}  // namespace

// write compares these bytes with the file's, so changing an option here can make an unchanged
// draft count as different and be written again.
QByteArray encode(const Json& draft) {
  zel::pyjson::Options options;
  options.indent = 0;
  options.ensure_ascii = true;
  return QByteArray::fromStdString(zel::pyjson::dumps(draft, options));
}

std::optional<Json> read(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  // With exceptions turned off, a syntax error gives a discarded value instead of a throw, hence
  // the test that follows.
  Json draft = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
  if (draft.is_discarded() || !draft.is_object()) return std::nullopt;
  return draft;
}

// read serves only as the test here. It also gives none for a file that cannot be opened, so such
// a file is moved as well.
QString set_aside_damaged(const QString& path) {
  if (!QFileInfo::exists(path) || read(path)) return QString();
  return zel::file_io::set_aside(path, QStringLiteral("unreadable"));
}

Written write(const QString& path, const QByteArray& bytes) {
  const QFileInfo info(path);
  Written out;
  if (info.exists()) {
    QFile file(path);
    // Equal bytes leave the file untouched, its modification time included, and `written` stays
    // false.
    if (file.open(QIODevice::ReadOnly) && file.readAll() == bytes) return out;
    // Closed before the file may be moved, since Windows can refuse to rename a file that is held
    // open.
    file.close();
    // Someone else's bytes or a damaged draft: kept for the user, never overwritten.
    out.set_aside = set_aside_damaged(path);
  }
  if (!zel::file_io::make_private_path(info.absolutePath()))
    throw zel::OSError(QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(info.absolutePath())));
  zel::file_io::write_atomic(path, bytes);
  out.written = true;
  return out;
}

// Both members must be strings. Empty strings still make a context; a missing or wrongly typed
// member gives none.
std::optional<Context> context(const Json& draft) {
  const Json* company = member(draft, "company");
  const Json* ledger = member(draft, "ledger");
  if (!company || !ledger || !company->is_string() || !ledger->is_string()) return std::nullopt;
  return Context{text_of(*company), text_of(*ledger)};
}

// Walks the statement rather than the set, whose order is not fixed, so the same deletions are
// listed in the same order at each save.
Json deleted_keys(const zel::models::Statement& st, const QSet<int>& ids) {
  Json out = Json::array();
  const auto keys = zel::models::line_keys(st);
  for (const auto& t : st.txns)
    if (t && ids.contains(t->idx)) out.push_back(keys.value(t.get()).toStdString());
  return out;
}

QSet<int> deleted_ids(const zel::models::Statement& st, const Json& stored) {
  QSet<QString> wanted;
  if (stored.is_array())
    for (const auto& v : stored)
      if (v.is_string()) wanted.insert(text_of(v));
  QSet<int> out;
  if (wanted.isEmpty()) return out;
  const auto keys = zel::models::line_keys(st);
  for (const auto& t : st.txns)
    if (t && wanted.contains(keys.value(t.get()))) out.insert(t->idx);
  return out;
}

Json dismissed_keys(const zel::models::Statement& st, const std::set<int>& ids) {
  Json out = Json::array();
  const auto keys = zel::models::line_keys(st);
  for (const int id : ids) {
    if (id == zel::gaps::GAP_BASE) {
      out.push_back(OPENING.toStdString());
      continue;
    }
    const auto* after = read_line(st, id - zel::gaps::GAP_BASE);
    if (after)
      out.push_back(keys.value(after).toStdString());
    else
      out.push_back(id);
  }
  return out;
}

// The reverse of dismissed_keys. If the line stored as 7 is numbered 9 in this reading, its key
// gives GAP_BASE + 9. Numbers are taken as they are, and a key that no read line has is dropped.
std::set<int> dismissed_ids(const zel::models::Statement& st, const Json& stored) {
  std::set<int> out;
  if (!stored.is_array()) return out;
  const auto keys = zel::models::line_keys(st);
  for (const auto& v : stored) {
    if (v.is_number_integer()) {
      out.insert(v.get<int>());
      continue;
    }
    if (!v.is_string()) continue;
    const QString key = text_of(v);
    if (key == OPENING) {
      out.insert(zel::gaps::GAP_BASE);
      continue;
    }
    for (const auto& t : st.txns)
      if (t && !zel::gaps::is_gap(*t) && keys.value(t.get()) == key) {
        out.insert(zel::gaps::GAP_BASE + t->idx);
        break;
      }
  }
  return out;
}

// Empty names are dropped as well, because Drafts::answered_ledger uses an empty result to mean
// that there is no answer.
Json answered_ledgers(const Json& draft) {
  Json out = Json::object();
  const Json* stored = member(draft, "answered_ledgers");
  if (!stored || !stored->is_object()) return out;
  for (const auto& [company, ledger] : stored->items())
    if (ledger.is_string() && !ledger.get<std::string>().empty()) out[company] = ledger;
  return out;
}

Json empty_books(const Json& draft) {
  Json out = Json::object();
  const Json* stored = member(draft, "empty_books");
  if (!stored || !stored->is_object()) return out;
  for (const auto& [company, ledgers] : stored->items()) {
    if (!ledgers.is_array()) continue;
    Json kept = Json::array();
    for (const Json& ledger : ledgers)
      if (ledger.is_string() && !ledger.get<std::string>().empty()) kept.push_back(ledger);
    // A company left without names gets no entry, so an empty result means that nothing usable was
    // stored.
    if (!kept.empty()) out[company] = kept;
  }
  return out;
}

LineChanges restore_lines(zel::models::Statement& st, const Json& draft) {
  LineChanges out;
  const Json* fixes = member(draft, "fixes");
  const Json* added = member(draft, "added");
  const Json* dismissed = member(draft, "dismissed");
  if (const Json* last = member(draft, "added_last"); last && last->is_number_integer())
    out.added_last = last->get<int>();
  const bool has_fixes = fixes && fixes->is_object() && !fixes->empty();
  const bool has_added = added && added->is_array() && !added->empty();
  const bool has_dismissed = dismissed && dismissed->is_array() && !dismissed->empty();

  // The corrections are kept as a whole when even one applied, so those that found no line this
  // time are kept too.
  if (has_fixes && review::reapply_corrections(st, *fixes) > 0) out.fixes = *fixes;
  if (has_added) {
    out.added = *added;
    zel::gaps::apply_added(st, *added);
  } else if (has_dismissed || has_fixes) {
    // Reached only without added lines. A draft with no corrections, added lines or dismissals
    // leaves the statement as it was read.
    zel::gaps::insert_gaps(st);
  }
  // Keys are read over the lines as they now stand, added lines included, so
  // twin lines are numbered as they were when the draft was written.
  if (has_dismissed) {
    out.dismissed = dismissed_ids(st, *dismissed);
    // The ids had to be worked out from the lines first; the placeholders are then placed a second
    // time with the dismissed ones named.
    if (!out.dismissed.empty()) zel::gaps::insert_gaps(st, out.dismissed);
  }
  return out;
}

}  // namespace app::drafts
