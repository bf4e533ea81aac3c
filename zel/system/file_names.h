#pragma once
#include <QString>

// Files named after what the user named (a company, a bank ledger), which may
// hold any character a file system refuses.
namespace zel::file_names {

// The name's letters and digits, each run of anything else as one "_" (none at
// either end), cut to `length`; empty when nothing is left.
QString readable_part(const QString& name, int length);

// Eight hex digits of the name's SHA-1: they keep apart names whose readable
// parts are the same ("Main Bank", "Main-Bank").
QString name_hash(const QString& name);

}  // namespace zel::file_names
