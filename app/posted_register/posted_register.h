#pragma once
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <vector>

#include "zel/models.h"

// The lines this computer has posted to Tally, per company and bank ledger, so
// that a line is recognised as posted in any later download of the same
// account and is never offered for posting twice. Nothing is kept in memory:
// every call reads the file afresh.
namespace app::posted_register {

struct Loaded {
  // line key -> {"when", "file", "date", "amount"}, in the file's order.
  nlohmann::ordered_json entries = nlohmann::ordered_json::object();
  // Where a register that could not be read was moved before anything could
  // overwrite it; empty when nothing was moved.
  QString set_aside;
};

// The register of `company` and `ledger`. A missing file gives an empty
// register; a file that is not a readable JSON object is set aside
// ("<file>.unreadable-<time>") and gives an empty register. A leading
// byte-order mark is accepted. Never throws.
Loaded load(const QString& company, const QString& ledger);

// Enters `lines`, which Tally has just accepted, under their keys (`keys[i]` is
// the key of `lines[i]`, as zel::models::line_keys gives it); `file` is the
// statement file's path. Nothing happens when company, ledger or lines are
// empty. The file is replaced atomically. std::runtime_error with a sentence
// for the user when the register cannot be written, or when an unreadable
// register is in the way and cannot be moved aside.
void add(const QString& company, const QString& ledger, const std::vector<zel::models::StatementTxn>& lines,
         const QStringList& keys, const QString& file);

// Takes `keys` out of the register so those lines count as not posted again;
// keys that are not there are passed over. Nothing happens when company or
// ledger is empty. Fails as add does.
void remove(const QString& company, const QString& ledger, const QStringList& keys);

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
