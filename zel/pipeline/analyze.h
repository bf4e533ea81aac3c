#pragma once
#include <QString>
#include <memory>
#include <optional>

#include "zel/config/config.h"
#include "zel/pipeline/session.h"
#include "zel/statement/models.h"

namespace zel::pipeline {

// The first stage: reads the statement (unless one is given), makes the run
// folder, reads the bank ledger's vouchers of the book window from Tally (or
// from a books file), Tally's ledgers and groups, and matches the lines. Never
// writes to Tally. When Tally cannot be used the session still shows its
// lines, marked so that nothing can be posted. `watch`, when given, sees every
// request to Tally and can stop them (a read-back the user stops waiting for).
Session analyze(const QString& pdf, const config::Map& cfg, const std::optional<QString>& books = std::nullopt,
                const std::optional<QString>& out_dir = std::nullopt, const Progress& progress = print_line,
                std::optional<models::Statement> statement = std::nullopt,
                std::shared_ptr<endpoint::RequestWatch> watch = nullptr);

// Matches the statement against no book entries and marks the session as
// shown only; a non-empty note goes first among the problems.
Session& _preview(Session& s, const config::Map& cfg, const QString& note);

// Blocks posting when no voucher was read although Tally's balance of the bank
// ledger moves over the book window: the duplicate check would be blind too.
void _check_blind_read(Session& s, const QString& bank_ledger);

}  // namespace zel::pipeline
