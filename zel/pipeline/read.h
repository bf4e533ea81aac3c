#pragma once
#include <QString>

#include "zel/config/config.h"
#include "zel/pipeline/session.h"
#include "zel/statement/models.h"

namespace zel::pipeline {

// Reads one statement file (a spreadsheet where its bytes hold one, whatever
// its name, else a PDF) with the configuration's reading settings, inserts
// placeholders where the running balance shows missing lines and reports what
// it read. `events`
// (none when empty) receives the PDF reader's progress events. Reader failures
// pass to the caller unchanged.
models::Statement read_statement(const QString& pdf, const config::Map& cfg, const Progress& progress = print_line,
                                 const Progress& events = {});

}  // namespace zel::pipeline
