#pragma once
#include <QString>

#include "zel/statement/models.h"

// What a statement file that gives no line is, said in the user's words
// before anything is asked about it: an empty file, a PDF whose pages hold no
// text, or one with no table of transactions. The reader's own notes on it
// stay with the statement's notes.
namespace app::opening {

// The file is there and holds no byte.
bool empty_file(const QString& path);
// Why an empty file cannot be opened.
QString empty_file_text();

// Why a file whose bytes are another kind of document (a Word document, a
// picture) cannot be opened, whatever its name says; empty when it may be a
// statement.
QString not_a_statement(const QString& path);

// Why no line was read from `path`, whose reading `st` gave none; empty when
// the reading's own last note says it in the user's words already (a table
// whose rows hold no date, say). Looks into the file again: a worker's job.
QString nothing_read(const QString& path, const QString& password, const zel::models::Statement& st);

}  // namespace app::opening
