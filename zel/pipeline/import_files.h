#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "zel/pipeline/session.h"
#include "zel/statement/models.h"
#include "zel/tally/name_map.h"

namespace zel::pipeline {

// What the XML stage hands to posting: the import messages and the rows they belong to.
struct ImportPieces {
  QStringList alters;     // banker's-date alterations, one per voucher of the matched lines, statement order
  QStringList vouchers;   // one new-voucher message per row of to_post, same order
  tally::NameMap missing;  // ledgers to create -> their group
  std::vector<models::Match*> to_post;  // the session's own rows
  std::optional<QString> company;       // named in every import request; none when not configured
};

// Import file names, in the order they are to be imported.
inline const QString LEDGERS_FILE = QStringLiteral("01_new_ledgers.xml");
inline const QString VOUCHERS_FILE = QStringLiteral("02_new_vouchers.xml");
inline const QString BANK_DATES_FILE = QStringLiteral("03_set_bank_dates.xml");

// The "All Masters" import that creates the missing ledgers: the very text
// written to LEDGERS_FILE, so posting never has to read the file back.
QString ledgers_envelope(const ImportPieces& pieces);

// Builds the import messages from the session's current decisions and writes
// each non-empty kind into the run folder; `files` lists what this call wrote.
// Needs a matching result. Write failures reach the caller.
ImportPieces build_xml(Session& s);

}  // namespace zel::pipeline
