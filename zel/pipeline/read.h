#pragma once
#include <QString>
#include <atomic>

#include "zel/config/config.h"
#include "zel/pipeline/session.h"
#include "zel/statement/models.h"

namespace zel::pipeline {

// Reads one statement file (a spreadsheet where its bytes hold one, whatever
// its name, else a PDF) with the configuration's reading settings, inserts
// placeholders where the running balance shows missing lines and reports what
// it read. `events`
// (none when empty) receives the PDF reader's progress events; `stop` (none:
// the reading cannot be stopped) ends the reading soon after it is set, with
// extractor::Stopped. A spreadsheet larger than 'pdf' 'max_sheet_mb' is
// refused before it is read (ValueError saying both sizes). Reader failures
// pass to the caller unchanged.
models::Statement read_statement(const QString& pdf, const config::Map& cfg, const Progress& progress = print_line,
                                 const Progress& events = {}, const std::atomic<bool>* stop = nullptr);

// The largest spreadsheet statement read, in MB ('pdf' 'max_sheet_mb'): the
// default when missing or below 1.
int sheet_limit_mb(const config::Map& cfg);

}  // namespace zel::pipeline
