#pragma once
#include <QString>
#include <optional>

#include "app/diag/usage.h"
#include "zel/statement/models.h"

// Small services around one statement file: its content key (which names the
// user's draft, whatever the file is called), its size for diagnostics, and
// the record of a finished read.
namespace app::opening {

// 20 lower-case hex digits of the SHA-1 of the file's bytes; a file that
// cannot be read is keyed by its path text (after any bytes already read).
QString file_key(const QString& path);

// The file's size in KiB, halves to even; 0 when it cannot be read.
qint64 size_kb(const QString& path);

// Counts the read into `usage` (when given) and records its diagnostics
// events; the statement's text only at the detailed level.
void log_statement(const zel::models::Statement& st, const QString& path, double seconds, diag::Usage* usage = nullptr);

}  // namespace app::opening
