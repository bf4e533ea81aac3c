#pragma once
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <vector>

#include "zel/statement/models.h"

// The lines this computer has posted to Tally, per company and bank ledger, so
// that a line is recognised as posted in any later download of the same
// account and is never offered for posting twice. Nothing is kept in memory:
// every call reads the file afresh, and every change is made under a lock on
// the register shared with every other process, so two writers at once never
// lose each other's lines.
namespace app::posted_register {

struct Loaded {
  // line key -> {"when", "file", "date", "amount"}, in the file's order.
  nlohmann::ordered_json entries = nlohmann::ordered_json::object();
  // The file could not be read whole: `entries` holds every record that could
  // still be read from it.
  bool damaged = false;
  // Where a damaged register was moved before anything could overwrite it;
  // empty when nothing was moved.
  QString set_aside;
  // A sentence for the user when a damaged register could not be moved aside
  // (it was left untouched) or what was read from it could not be saved.
  QString failure;
};

// What the user is told of a damaged or unreadable register: that marks may
// be missing, what was kept, and where the damaged file is. Empty when the
// register was read whole.
QString damage_text(const Loaded& loaded);

// The register of `company` and `ledger`. A missing file gives an empty
// register. A file that is not a readable JSON object of records is damaged
// (one record of another type is enough): every entry that is still a
// well-formed record is kept, the file is set aside
// ("<file>.unreadable-<time>") and the kept records are saved as the register.
// A leading byte-order mark is accepted. Never throws.
Loaded load(const QString& company, const QString& ledger);

// The register as load reads it, but never moved aside or written: what a
// damaged file still holds is read, and the file is left for load or add to
// set aside and tell of. Never throws.
Loaded peek(const QString& company, const QString& ledger);

// What a record says of a line sent to Tally that no reading of Tally has
// shown yet: Tally's import reply counted its voucher created, or the batch
// it went in was never answered. Such a line is not posted, and not offered
// for posting again either, until a reading of Tally settles it.
inline const QString ACKNOWLEDGED = QStringLiteral("acknowledged");
inline const QString UNANSWERED = QStringLiteral("unanswered");

// The record's "pending" text (ACKNOWLEDGED or UNANSWERED); empty for a line
// Tally was seen to hold.
QString pending_state(const nlohmann::ordered_json& record);

// Enters `lines`, which Tally has just accepted, under their keys (`keys[i]` is
// the key of `lines[i]`, as zel::models::line_keys gives it); `file` is the
// statement file's path. With `pending` (ACKNOWLEDGED or UNANSWERED) they are
// entered as lines Tally may hold, else as posted, in place of what the
// register held for them. Nothing happens when company, ledger or lines are
// empty. The file is replaced atomically. A damaged register met here is set
// aside, its readable records kept, and where it went is returned (empty when
// the register was sound). std::runtime_error with a sentence for the user
// when the register cannot be written, when a damaged register is in the
// way and cannot be moved aside, or when another program kept it locked for
// seconds.
QString add(const QString& company, const QString& ledger, const std::vector<zel::models::StatementTxn>& lines,
            const QStringList& keys, const QString& file, const QString& pending = {});

// Takes `keys` out of the register so those lines count as not posted again;
// keys that are not there are passed over. Nothing happens when company or
// ledger is empty. Returns and fails as add does.
QString remove(const QString& company, const QString& ledger, const QStringList& keys);

// Whether `value` is a record as the register writes them: an object whose
// "when", "file", "date" and "amount", each where present, are texts.
bool is_record(const nlohmann::ordered_json& value);

// The records of a register file that did not read as a whole: each member
// `"key": {...}` whose value is a complete JSON object and a record, in file
// order (a later one of the same key wins).
nlohmann::ordered_json recover(const QByteArray& bytes);

// data folder / "posted" / "<company part>__<ledger part>.json"; the folder is
// created when missing. A part is the name with every run of characters other
// than ASCII letters and digits turned into "_", trimmed of "_", cut to 60
// characters, "none" when empty. A name that this does not keep whole (it
// holds anything but single spaces between ASCII letters and digits, or is
// empty or too long) gets "-" and a short hash of its exact text after its
// part, so "Main Bank" and "Main-Bank", or two Devanagari names, never share
// a register.
QString path(const QString& company, const QString& ledger);

// The file-name part of one name (see path).
QString name_part(const QString& name);

// The register's bytes as they are written: members one to a line, no
// indentation, characters outside ASCII as \u escapes, no final line end.
QByteArray register_bytes(const nlohmann::ordered_json& entries);

}  // namespace app::posted_register
